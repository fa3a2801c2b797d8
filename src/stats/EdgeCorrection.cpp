/*
 * Measures how much of a region overlaps its own shifted copy, and how much of it lies deeper than
 * a guard distance. Both dispatch on the region's shape: simple shapes are answered by formula,
 * facet sets by random points whose share of hits is scaled to a volume. Holes force the guard
 * volume to sampling as well. Sampling draws from the run context's generator, so the order of
 * calls affects the results.
 */
#include "stats/EdgeCorrection.h"

#include <cmath>
#include <optional>

#include "core/Errors.h"
#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "geometry/HoleSet.h"
#include "stats/HullEdgeCorrection.h"

namespace korvale {

double Epanecnikov(double c, double x) {
    if (c < std::fabs(x)) return 0;
    return 0.75 / c * (1 - x * x / (c * c));
}

TranslationCorrection::TranslationCorrection(RunContext& ctx, const BoundingBox& region,
                                             std::int32_t pointsPerPair)
    : ctx_(ctx), region_(region), pointsPerPair_(pointsPerPair) {
    cube_.become<Cube>();
}

TranslationCorrection::~TranslationCorrection() = default;

double TranslationCorrection::OffsetIntersectVol(const Point3DFloat& p, const Point3DFloat& q) {
    const Point3DFloat f = p - q;
    const double fx = std::fabs(f.x), fy = std::fabs(f.y), fz = std::fabs(f.z);
    // The closed forms are mirror-symmetric and take absolute offsets; a facet set need not be, so
    // it gets f with its signs.
    return region_.visit(PerKind{
        [&](const Cube& k) { return CubeOverlap(k, fx, fy, fz); },
        [&](const RectPrism& k) { return PrismOverlap(k, fx, fy, fz); },
        [&](const Cylinder& k) { return CylinderOverlap(k, fx, fy, fz); },
        [&](const FacetSet&) { return SidesBoxOverlap(f); },
    });
}

// Points drawn in a cube that holds both the region and its translate (the
// cube of the hull's exscribed edge, centred halfway between them) count
// when they lie in both.
double TranslationCorrection::SidesBoxOverlap(const Point3DFloat& f) {
    if (!region_.exscribedBox) throw MessageError("Problem in OffsetIntersectVolume");
    if (!translated_) {
        translated_ = std::make_unique<BoundingBox>();
        translated_->SideSet::Copy(region_);
    }
    // The offset is overwritten, not added to, so one copy serves successive pairs; its inscribed
    // and exscribed boxes carry offsets of their own and must move with it.
    translated_->offset = f;
    if (translated_->inscribedBox) translated_->inscribedBox->offset = f;
    if (translated_->exscribedBox) translated_->exscribedBox->offset = f;

    const double edge = region_.exscribedBox->as<Cube>().sideLen;
    cube_.as<Cube>().sideLen = edge;
    // Half the shift suffices because only the common part must be covered: with edge 10 and f.x =
    // 4 the cubes span -5..5 and -1..9, share -1..5, and the sampling cube spans -3..7.
    cube_.center = region_.center.point + f / 2;

    Rand48& rng = ctx_.rng;
    const int numPts = pointsPerPair_;
    int w = 0;
    for (int i = 0; i < numPts; ++i) {
        const Point3DFloat pt = cube_.RandPtInPrimitive(rng);
        if (translated_->PointInBox(pt, 0) && region_.PointInBox(pt, 0)) ++w;
    }
    return edge * edge * edge * w / numPts;
}

double OffsetIntersectVol(RunContext& ctx, const BoundingBox& region, std::int32_t pointsPerPair,
                          const Point3DFloat& p, const Point3DFloat& q) {
    TranslationCorrection correction(ctx, region, pointsPerPair);
    return correction.OffsetIntersectVol(p, q);
}

std::optional<double> ClosedFormVolumeMinusGuard(const BoundingBox& region, double h) {
    return region.visit(PerKind{
        [&](const RectPrism& k) -> std::optional<double> {
            const Point3DFloat& d = k.dimensions;
            // Each side is tested by itself because two negative factors would multiply to a
            // positive volume: 10 x 4 x 4 with h = 3 would give 4 * -2 * -2 = 16.
            if (d.x - 2 * h < 0 || d.y - 2 * h < 0 || d.z - 2 * h < 0) return 0.0;
            return (d.x - 2 * h) * (d.y - 2 * h) * (d.z - 2 * h);
        },
        [&](const Cylinder& k) -> std::optional<double> {
            if (k.ht - 2 * h < 0 || k.rad - h < 0) return 0.0;
            return (k.ht - 2 * h) * kPi * (k.rad - h) * (k.rad - h);
        },
        [&](const Cube& k) -> std::optional<double> {
            const double a = k.sideLen - 2 * h;
            return a > 0 ? a * a * a : 0.0;
        },
        [](const FacetSet&) -> std::optional<double> {
            return std::nullopt;  // a facet set has no closed form
        },
    });
}

double VolumeMinusGuard(RunContext& ctx, const BoundingBox& region, const HoleSet* holes, double h,
                        std::int32_t points) {
    // The optional is tested for presence, not value, so a closed-form 0 is returned here and only
    // a facet set goes on to sampling.
    if (!holes)
        if (const std::optional<double> v = ClosedFormVolumeMinusGuard(region, h)) return *v;
    // Points of a facet set come from its exscribed cube and are kept when
    // inside; points of the simple shapes come from the shape itself.
    const bool sides = region.is<FacetSet>();
    if (sides && !region.exscribedBox) throw MessageError("Problem in VolumeMinusGuard");
    const SideSet& sampler = sides ? *region.exscribedBox : static_cast<const SideSet&>(region);
    Rand48& rng = ctx.rng;
    const std::int32_t reps = points;
    if (sides && !ctx.straightforward && HullEstimatesApply(region))
        return HullVolumeMinusGuard(region, holes, h, reps, rng, WorkersOf(ctx));
    long inside = 0, farEnough = 0;
    for (std::int32_t i = 0; i < reps; ++i) {
        const Point3DFloat p = sampler.RandPtInPrimitive(rng);
        if (sides && !region.RawPointInBox(p, 0)) continue;
        ++inside;
        if (region.NearestSideDist(p) > h && (!holes || holes->NearestHoleDist(p) > h)) ++farEnough;
    }
    // Dividing by the accepted points, not by reps, keeps the exscribed cube's volume out of the
    // result: 500 inside, 200 far enough and a volume of 80 give 32.
    return farEnough * region.Volume() / inside;
}

}  // namespace korvale
