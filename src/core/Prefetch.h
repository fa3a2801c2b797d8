#pragma once
#include <cstdint>

namespace korvale {

// Asks the memory for every cache line of the bytes from .. to - 1, so that
// they arrive while the caller is still busy with something else. Only a
// hint: nothing is read, and nothing changes.
inline void PrefetchBytes(const void* from, const void* to) {
    constexpr std::uintptr_t kLine = 64;
    const auto end = reinterpret_cast<std::uintptr_t>(to);
    for (auto at = reinterpret_cast<std::uintptr_t>(from) & ~(kLine - 1); at < end; at += kLine)
        __builtin_prefetch(reinterpret_cast<const void*>(at));
}

}  // namespace korvale
