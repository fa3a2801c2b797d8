#pragma once
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>

#include "core/Point3DFloat.h"
#include "geometry/BoundingBox.h"
#include "geometry/SideSet.h"

namespace korvale {

class HoleSet;
struct RunContext;

// The Epanechnikov kernel of half-width c at offset x: 0.75 / c * (1 - x^2/c^2)
// inside the window, 0 outside it.
double Epanecnikov(double c, double x);

// The closed forms of the translation correction below for the offset f
// between two points, given as |f.x|, |f.y|, |f.z|.
inline double CubeOverlap(const Cube& k, double fx, double fy, double fz) {
    const double a = k.sideLen;
    if (a - fx < 0 || a - fy < 0 || a - fz < 0) return 0;
    return (a - fx) * (a - fy) * (a - fz);
}
inline double PrismOverlap(const RectPrism& k, double fx, double fy, double fz) {
    const Point3DFloat& d = k.dimensions;
    if (d.x - fx < 0 || d.y - fy < 0 || d.z - fz < 0) return 0;
    return (d.x - fx) * (d.y - fy) * (d.z - fz);
}
inline double CylinderOverlap(const Cylinder& k, double fx, double fy, double fz) {
    // Two discs of radius R whose centres are s apart share the lens
    // 2R^2 acos(s/2R) - s/2 sqrt(4R^2 - s^2); the heights share H - |fz|.
    const double R = k.rad, H = k.ht;
    const double s = std::sqrt(fx * fx + fy * fy);
    if (H - fz < 0 || s > 2 * R) return 0;
    return (2 * R * R * std::acos(s / (2 * R)) - 0.5 * s * std::sqrt(4 * R * R - s * s)) * (H - fz);
}

// The translation edge correction of the correlation functions: the volume
// common to a region and its translate by p - q. Cubes, prisms and cylinders
// have closed forms; a facet set (hull) is estimated by Monte Carlo with
// `pointsPerPair` points (the settings' `numCFOffsetVolPts`) drawn from the
// run's generator.
//
// One object serves one computation over one region. The facet-set estimate
// needs a translated copy of the region's shape and a sampling cube; both
// are made from the region given here on first use, so every dataset and
// every simulation is corrected against its own shape and never against one
// remembered from an earlier region.
class TranslationCorrection {
  public:
    TranslationCorrection(RunContext& ctx, const BoundingBox& region, std::int32_t pointsPerPair);
    ~TranslationCorrection();
    TranslationCorrection(const TranslationCorrection&) = delete;
    TranslationCorrection& operator=(const TranslationCorrection&) = delete;

    // Throws the message "Problem in OffsetIntersectVolume" for a facet set
    // without its enclosing cube.
    double OffsetIntersectVol(const Point3DFloat& p, const Point3DFloat& q);

  private:
    double SidesBoxOverlap(const Point3DFloat& f);

    RunContext& ctx_;
    const BoundingBox& region_;
    std::int32_t pointsPerPair_;
    std::unique_ptr<BoundingBox> translated_;  // facet sets only, made on first use
    SideSet cube_;                             // the sampling cube of the facet-set estimate
};

// A one-off translation correction of the region (a fresh object per call).
double OffsetIntersectVol(RunContext& ctx, const BoundingBox& region, std::int32_t pointsPerPair,
                          const Point3DFloat& p, const Point3DFloat& q);

// The volume of the region's points that lie farther than h from its border
// and (with holes) from every hole surface, the normaliser of the guard-area
// estimators. Closed forms for the simple shapes without holes; otherwise a
// Monte Carlo estimate with `points` points (the settings' `MCReps`) from the
// run's generator.
double VolumeMinusGuard(RunContext& ctx, const BoundingBox& region, const HoleSet* holes, double h,
                        std::int32_t points);
// The closed form of the same volume for a prism, cylinder or cube without
// holes; none for a facet set. Draws nothing.
std::optional<double> ClosedFormVolumeMinusGuard(const BoundingBox& region, double h);

}  // namespace korvale
