#pragma once

// Whether the vector code written for AVX2 beside its plain form may run:
// the compiler can build it (x86-64 with GCC or Clang, not turned off by
// KORVALE_NO_WIDE_VECTORS, which tests the plain forms on any processor) and
// the processor has it (asked once). Both forms give the same values.
#if defined(__SSE2__) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(KORVALE_NO_WIDE_VECTORS)
#define KORVALE_AVX2_KERNELS 1
#endif

namespace korvale {

inline bool Avx2Kernels() {
#if defined(KORVALE_AVX2_KERNELS)
    static const bool wide = __builtin_cpu_supports("avx2");
    return wide;
#else
    return false;
#endif
}

}  // namespace korvale
