#pragma once
#include <cstdint>

#include "core/Point3DFloat.h"
#include "core/Rand48.h"

namespace korvale {

// The generator's draws three at a time: the three states after a point's
// x, y and z draws, each computed from the state before the point, so that
// only one multiplication lies between one point's draws and the next's.
// The numbers are those of three calls of Rand48::Next.
class ThreeDraws {
  public:
    explicit ThreeDraws(const Rand48& from) : state_(from.State()) {}
    // From a state of the generator (the one before the first draw).
    explicit ThreeDraws(std::uint64_t state) : state_(state) {}
    // The three states themselves; a draw is the state over 2^48.
    void NextStates(std::uint64_t& x, std::uint64_t& y, std::uint64_t& z) {
        const std::uint64_t s = state_;
        x = (kA1 * s + kC1) & kMask;
        y = (kA2 * s + kC2) & kMask;
        z = state_ = (kA3 * s + kC3) & kMask;
    }
    void Next(double& x, double& y, double& z) {
        const std::uint64_t s = state_;
        const std::uint64_t s1 = (kA1 * s + kC1) & kMask;
        const std::uint64_t s2 = (kA2 * s + kC2) & kMask;
        state_ = (kA3 * s + kC3) & kMask;
        // The states hold 48 bits, so the signed conversion gives the same
        // doubles in one instruction.
        x = static_cast<double>(static_cast<std::int64_t>(s1)) / 281474976710656.0;  // 2^48
        y = static_cast<double>(static_cast<std::int64_t>(s2)) / 281474976710656.0;
        z = static_cast<double>(static_cast<std::int64_t>(state_)) / 281474976710656.0;
    }

  private:
    // X' = (0x5DEECE66D X + 0xB) mod 2^48, applied once, twice and three times.
    static constexpr std::uint64_t kMask = (std::uint64_t{1} << 48) - 1;
    static constexpr std::uint64_t kA1 = 0x5DEECE66Dull, kC1 = 0xBull;
    static constexpr std::uint64_t kA2 = (kA1 * kA1) & kMask, kC2 = (kA1 * kC1 + kC1) & kMask;
    static constexpr std::uint64_t kA3 = (kA2 * kA1) & kMask, kC3 = (kA1 * kC2 + kC1) & kMask;
    std::uint64_t state_;
};

// The uniform points of an axis-aligned cube drawn from the generator, as
// SideSet::RandPtInPrimitive draws a cube's (the same operations in the same
// order, three draws a point), without the call and its checks.
class CubeDraws {
  public:
    CubeDraws(const Point3DFloat& centre, double sideLen, const Rand48& from)
        : draws_(from),
          half_(Point3DFloat(sideLen, sideLen, sideLen) / 2),
          low_(centre - half_),
          width_(centre.x + half_.x - low_.x, centre.y + half_.y - low_.y,
                 centre.z + half_.z - low_.z) {}
    Point3DFloat Next() {
        double rx, ry, rz;
        draws_.Next(rx, ry, rz);
        Point3DFloat p;
        p.x = low_.x + width_.x * rx;
        p.y = low_.y + width_.y * ry;
        p.z = low_.z + width_.z * rz;
        return p;
    }

  private:
    ThreeDraws draws_;
    Point3DFloat half_, low_, width_;
};

}  // namespace korvale
