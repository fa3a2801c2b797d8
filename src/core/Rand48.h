#pragma once
#include <cstdint>

namespace korvale {

// The 48-bit linear congruential generator of srand48/drand48, as a value
// type: X' = (0x5DEECE66D * X + 0xB) mod 2^48, a draw is X / 2^48. Every
// random draw of the engine comes from an instance owned by the run context,
// so results depend only on the seed, never on global state.
class Rand48 {
  public:
    explicit Rand48(std::int32_t seed = 0) { Seed(seed); }

    // srand48: the high 32 bits of the state are the seed, the low 16 0x330E.
    void Seed(std::int32_t seed) {
        state_ = ((static_cast<std::uint64_t>(static_cast<std::uint32_t>(seed)) << 16) | 0x330Eu) &
                 kMask;
    }

    // drand48: a double uniform in [0, 1).
    double Next() {
        state_ = (kA * state_ + kC) & kMask;
        return static_cast<double>(state_) / 281474976710656.0;  // 2^48
    }

    std::uint64_t State() const { return state_; }

    // Moves the generator on by `draws` draws at once, to exactly where that
    // many calls of Next() would leave it (the affine step composed by
    // squaring), so that work drawn in a known amount can start on another
    // thread where the one-by-one sequence would be.
    void Skip(std::uint64_t draws) {
        std::uint64_t a = kA, c = kC;      // the step X -> a X + c, squared as we go
        std::uint64_t mulA = 1, mulC = 0;  // the composed map so far
        for (; draws; draws >>= 1) {
            if (draws & 1) {
                mulA = (mulA * a) & kMask;
                mulC = (mulC * a + c) & kMask;
            }
            c = ((a + 1) * c) & kMask;
            a = (a * a) & kMask;
        }
        state_ = (mulA * state_ + mulC) & kMask;
    }

  private:
    static constexpr std::uint64_t kA = 0x5DEECE66Dull;
    static constexpr std::uint64_t kC = 0xBull;
    static constexpr std::uint64_t kMask = (1ull << 48) - 1;
    std::uint64_t state_ = 0;
};

}  // namespace korvale
