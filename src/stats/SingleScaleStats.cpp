// The first statistics stages of a reduction: counts, volumes, intensity,
// radius and volume moments, the size-distribution shape and the Avrami test.
#include "stats/SingleScaleStats.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/PrefStruct.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "crystals/DatasetKinds.h"
#include "crystals/OverlapIndex.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "stats/Stats.h"
#include "stats/VolumeFraction.h"

namespace korvale {

// ---- Helpers shared with the later stages ------------------------------

const SideSet& IntensityCountingShape(const BoundingBox& region) {
    // The result refers to the region itself or to the shape its inscribedBox points at. Nothing
    // is copied, so the region must outlive the reference.
    if (region.is<RectPrism>() || !region.inscribedBox) return region;
    return *region.inscribedBox;
}

const SideSet& IntensitySamplingShape(const BoundingBox& region) {
    if (region.is<RectPrism>() || !region.exscribedBox) return region;
    return *region.exscribedBox;
}

bool CountsOwnIntensity(const RunContext& ctx, const Stats& stats, const BoundingBox& region) {
    return stats.isMeasured || (ctx.keepBoundaryCrystals && region.is<FacetSet>());
}

// Without holes nothing is drawn from rng. With holes `reps` points are drawn whatever `countsOwn`
// says, so the choice of count leaves the generator in the same state.
double FindIntensity(Rand48& rng, std::int32_t reps, bool countsOwn, int crystalsUsed,
                     const BoundingBox& region, const HoleSet* holes) {
    const CrystalArray& xls = *region.crystals;
    const SideSet& C = IntensityCountingShape(region);
    if (!holes) {
        if (countsOwn) return C.NumPointsInBox(xls) / C.Volume();
        return crystalsUsed / region.Volume();
    }
    const double a = C.NumPointsInBox(xls);
    // S has to cover C: a part of C outside S would get no points and be missing from the volume.
    const SideSet& S = IntensitySamplingShape(region);
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < reps; ++k) {
        const Point3DFloat p = S.RandPtInPrimitive(rng);
        // The hits measure the counting shape less its holes, and that volume divides the count in
        // both cases. If S has volume 1000 and 2500 of 10000 points hit, the volume is 250, and 50
        // crystals give an intensity of 0.2.
        if (C.RawPointInBox(p, 0) && !holes->PointInHole(p)) ++n;
    }
    const double volume = S.Volume() * n / reps;
    return (countsOwn ? a : crystalsUsed) / volume;
}

Point3DFloat RandPtNearBox(Rand48& rng, const Point3DFloat& low, const Point3DFloat& high) {
    // Separate statements fix the order of the draws. As arguments of one constructor call they
    // could be evaluated in any order, and the same seed could give other points.
    Point3DFloat p;
    p.x = RandomDbl(rng, low.x, high.x);
    p.y = RandomDbl(rng, low.y, high.y);
    p.z = RandomDbl(rng, low.z, high.z);
    return p;
}

bool InBoxNotHole(const BoundingBox& region, const HoleSet* holes, const Point3DFloat& p) {
    // Null holes count as no holes, and the hole test runs only for points already found inside
    // the region.
    return region.PointInBox(p, 0) && !(holes && holes->PointInHole(p));
}

double FindSwissVolume(Rand48& rng, std::int32_t reps, const BoundingBox& region,
                       const HoleSet* holes) {
    // Each corner takes one coordinate from each of three extreme points, so it bounds the region
    // but need not be a point of it.
    const Point3DFloat low(region.xMin.point.x, region.yMin.point.y, region.zMin.point.z);
    const Point3DFloat high(region.xMax.point.x, region.yMax.point.y, region.zMax.point.z);
    std::int32_t n = 0;
    for (std::int32_t k = 0; k < reps; ++k)
        if (InBoxNotHole(region, holes, RandPtNearBox(rng, low, high))) ++n;
    const double boxVolume = (high.x - low.x) * (high.y - low.y) * (high.z - low.z);
    // Multiplying by the double first keeps the division in floating point; n / reps alone is an
    // integer division and gives 0 whenever n is below reps. A box of 200 with 300 hits in 1000
    // gives 60.
    return boxVolume * n / reps;
}

Point3DFloat Get3DRandPt(Rand48& rng, const BoundingBox& region, const HoleSet* holes) {
    Point3DFloat p;
    region.RandPtInPrimitiveNotHole(rng, p, holes);
    return p;
}

// ---- Stages ------------------------------------------------------------

InitialOptions InitialOptionsFrom(const PrefStruct& prefs) {
    InitialOptions o;
    o.monteCarloPoints = prefs.MCReps;
    return o;
}

// Reads the region, whose crystals must be set, and leaves the record to StoreInitialFigures. The
// swiss volume, the intensity and the volume fraction draw from ctx.rng one after the other, so
// reordering these steps or adding a draw changes the later estimates.
InitialFigures InitialFiguresOf(RunContext& ctx, const InitialOptions& options, BoundingBox& region,
                                const HoleSet* holes, const IntensityBasis& basis) {
    const CrystalArray& xls = *region.crystals;
    const std::int32_t reps = options.monteCarloPoints;
    InitialFigures f;
    if (holes) {
        f.totalVolume = FindSwissVolume(ctx.rng, reps, region, holes);
        f.surfaceArea = -1;
        f.surfaceToVolume = -1;
    } else {
        f.totalVolume = region.Volume();
        f.surfaceArea = region.SurfaceArea();
        f.surfaceToVolume = f.surfaceArea / f.totalVolume;
    }
    f.numCrystals = xls.GetCount();
    ctx.reporter.Log("Finding Intensity\n");
    f.intensity = FindIntensity(ctx.rng, reps, basis.countsOwn, basis.crystalsUsed, region, holes);
    // This comes before the volume fraction, which takes the result. Radii are compared with their
    // sign from a start of 0, so a negative one never raises the maximum.
    for (const Crystal& xl : xls.xls) f.maxRadius = std::max(f.maxRadius, xl.r);
    ctx.reporter.Log("Getting Volume Fraction\n");
    // The Monte Carlo fraction is taken over the whole region, holes included.
    if (basis.measured)
        f.volumeFractionMC = GetVolumeFraction(ctx, region, f.maxRadius, reps, nullptr);
    else
        SkipVolumeFraction(ctx, region, reps, nullptr);
    f.xMin = region.xMin.point.x;
    f.xMax = region.xMax.point.x;
    f.yMin = region.yMin.point.y;
    f.yMax = region.yMax.point.y;
    f.zMin = region.zMin.point.z;
    f.zMax = region.zMax.point.z;
    f.growthType = xls.growthType;
    return f;
}

void StoreInitialFigures(const InitialFigures& f, Stats& stats) {
    stats.totalVolume = f.totalVolume;
    stats.surfaceArea = f.surfaceArea;
    stats.surfaceToVolume = f.surfaceToVolume;
    stats.numCrystals = f.numCrystals;
    stats.intensity = f.intensity;
    // StoreRadiusFigures writes maxRadius and volumeFraction later, and there the radius is the
    // largest absolute one.
    stats.maxRadius = f.maxRadius;
    stats.numXlsUsed = f.numCrystals;
    if (stats.isMeasured) stats.volumeFractionMC = f.volumeFractionMC;
    stats.numSizedCrystals = f.numCrystals;
    stats.xMin = f.xMin;
    stats.xMax = f.xMax;
    stats.yMin = f.yMin;
    stats.yMax = f.yMax;
    stats.zMin = f.zMin;
    stats.zMax = f.zMax;
    stats.growthType = f.growthType;
}

CrystalVolumes CrystalVolumesOf(RunContext& ctx, const CrystalArray& xls, std::int32_t growthType) {
    const std::size_t n = xls.size();
    ctx.reporter.setupProgress(Phase("Computing volumes...", 0, static_cast<double>(n), 0));
    // Three ways to a cut volume: diffusion growth copies the whole volume, a straightforward run
    // corrects crystal by crystal against the full array, and any other run leaves `cut` to
    // IndexedCutVolumes after the loop.
    const bool indexed = !ctx.straightforward && growthType != kGrowthDiffusion;
    CrystalVolumes v;
    // Both vectors get their full length first because they are filled by index, and
    // IndexedCutVolumes receives `cut` already sized.
    v.extended.resize(n);
    v.cut.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        ctx.reporter.progress(static_cast<double>(i));
        const Crystal& xl = xls.xls[i];
        // A radius may carry a sign; -2 and 2 give the same whole volume.
        const double a = std::fabs(xl.r);
        v.extended[i] = kFourThirdsPi * a * a * a;
        if (growthType == kGrowthDiffusion)
            v.cut[i] = v.extended[i];
        else if (!indexed)
            v.cut[i] = CorrectedXlVol(v.engulfed, xls, i, xl);
    }
    // The same cut volumes, each from the neighbours near enough to cut it.
    if (indexed) IndexedCutVolumes(v.engulfed, xls.xls, v.cut, WorkersOf(ctx));
    return v;
}

// The volumes must come from this same array in the same order, as the loop indexes them by
// crystal without a check. Run it before RadiusFiguresOf and AvramiTest, which read vext and vact
// from the crystals.
void StoreCrystalVolumes(const CrystalVolumes& volumes, CrystalArray& xls, Stats& stats) {
    for (std::size_t i = 0; i < xls.size(); ++i) {
        xls.xls[i].vext = volumes.extended[i];
        xls.xls[i].vact = volumes.cut[i];
    }
    stats.numEngulfed = volumes.engulfed;
}

namespace {

// Minimum, maximum, sum and sum of squares of one quantity.
struct Moments {
    double min = DBL_MAX;
    double max = DBL_MIN;
    double sum = 0;
    double sumSq = 0;
    void Add(double q) {
        min = std::min(min, q);
        max = std::max(max, q);
        sum += q;
        sumSq += q * q;
    }
    double SD(double N, double n) const {
        // The values 1, 2 and 3 with N = n = 3 have sum 6 and sum of squares 14, so (42 - 36) / 6
        // gives a variance of 1.
        const double variance = (N * sumSq - sum * sum) / (n * (n - 1));
        // A single value gives 0 / 0, which is not a number and fails the comparison, so its
        // deviation is 0. A variance rounded slightly below zero ends the same way.
        return variance > 0 ? std::sqrt(variance) : 0;
    }
};

}  // namespace

// The sums run over all of `xls` but are divided by the counts passed in, so the means hold only
// if those counts match the array.
RadiusFigures RadiusFiguresOf(RunContext& ctx, const CrystalArray& xls, double numCrystals,
                              double numSizedCrystals, double totalVolume) {
    const std::size_t count = xls.size();
    ctx.reporter.setupProgress(
        Phase("Calculating radius and volume stats...", 0, static_cast<double>(count), 0));
    Moments radius, ext, act;
    for (std::size_t i = 0; i < count; ++i) {
        ctx.reporter.progress(static_cast<double>(i));
        const Crystal& xl = xls.xls[i];
        radius.Add(std::fabs(xl.r));
        ext.Add(xl.vext);
        act.Add(xl.vact);
    }
    const double N = numCrystals;
    const double n = numSizedCrystals;
    RadiusFigures f;
    f.minRadius = radius.min;
    f.maxRadius = radius.max;
    f.meanRadius = radius.sum / N;
    f.radiusSD = radius.SD(N, n);

    f.minExtVol = ext.min;
    f.maxExtVol = ext.max;
    f.meanExtVol = ext.sum / N;
    f.extVolSD = ext.SD(N, n);

    f.minActVol = act.min;
    f.maxActVol = act.max;
    f.meanActVol = act.sum / N;
    f.actVolSD = act.SD(N, n);

    f.volumeFraction = act.sum / totalVolume;
    f.density = N / totalVolume;
    return f;
}

void StoreRadiusFigures(const RadiusFigures& f, Stats& stats) {
    stats.minRadius = f.minRadius;
    stats.maxRadius = f.maxRadius;
    stats.meanRadius = f.meanRadius;
    // Clear sets meanRadiusCF to 0, which here means not given yet. Once it is set, storing again
    // leaves it alone.
    if (stats.meanRadiusCF == 0) stats.meanRadiusCF = stats.meanRadius;
    stats.radiusSD = f.radiusSD;
    stats.minExtVol = f.minExtVol;
    stats.maxExtVol = f.maxExtVol;
    stats.meanExtVol = f.meanExtVol;
    stats.extVolSD = f.extVolSD;
    stats.minActVol = f.minActVol;
    stats.maxActVol = f.maxActVol;
    stats.meanActVol = f.meanActVol;
    stats.actVolSD = f.actVolSD;
    stats.volumeFraction = f.volumeFraction;
    stats.density = f.density;
}

AvramiFigures AvramiTest(const CrystalArray& xls, double totalVolume) {
    double act = 0, ext = 0;
    for (const Crystal& xl : xls.xls) {
        act += std::fabs(xl.vact);
        ext += std::fabs(xl.vext);
    }
    AvramiFigures figures;
    // A must lie above 0 and below 1 for the logarithm and the ratio to be finite. With A = 0.2
    // and E = 0.25 the random volume is ln(1 / 0.8), about 0.223, and the ratio about 1.12.
    const double A = act / totalVolume;
    const double E = ext / totalVolume;
    figures.actualVolume = A;
    figures.extendedVolume = E;
    figures.extendedVolumeRandom = std::log(1 / (1 - A));
    figures.ratio = E / std::log(1 / (1 - A));
    return figures;
}

SizeDistributionFigures SizeDistributionOf(const CrystalArray& xls) {
    SizeDistributionFigures figures;
    std::vector<double> R;
    for (const Crystal& xl : xls.xls)
        if (xl.r > 0) R.push_back(xl.r);
    if (R.empty()) return figures;
    figures.hasRadii = true;

    const double m = static_cast<double>(R.size());
    double mean = 0;
    for (double r : R) mean += r;
    mean /= m;
    double m2 = 0, m3 = 0, m4 = 0;
    for (double r : R) {
        const double dev = r - mean;
        m2 += dev * dev;
        m3 += dev * dev * dev;
        m4 += dev * dev * dev * dev;
    }
    // The moments are divided by m, not m - 1, and m2 must be above 0, which takes at least two
    // different radii. Radii 1, 1 and 4 have mean 2, m2 = 2, m3 = 2 and m4 = 6, hence skewness 2 /
    // 2^1.5, about 0.71, and excess kurtosis 6 / 4 - 3 = -1.5.
    m2 /= m;
    m3 /= m;
    m4 /= m;
    figures.skewness = m3 / std::exp(1.5 * std::log(m2));
    figures.excessKurtosis = m4 / (m2 * m2) - 3;

    // The quantiles below are read by index, so the radii must be in ascending order first.
    std::sort(R.begin(), R.end());
    // For few radii the rounded index of a high quantile can fall one past
    // the last radius; such a quantile is the largest radius.
    auto at = [&R](double position) {
        // The rounded position is a zero-based index. With 10 radii the fifth decile is R[5], the
        // sixth smallest, while Q(0.9772) rounds 9.772 to 10 and is held to R[9].
        const auto k = static_cast<std::int16_t>(std::round(position));
        const std::size_t last = R.size() - 1;
        if (k < 0) return R.front();
        return R[std::min(static_cast<std::size_t>(k), last)];
    };
    auto Q = [&](double q) { return at(m * q); };
    // The index is the decile's own number, so deciles[0] stays 0.
    for (int j = 1; j <= 9; ++j) figures.deciles[j] = at((m / 10) * j);

    const double P02 = Q(0.0228), P98 = Q(0.9772), P16 = Q(0.1587), P84 = Q(0.8413);
    const double median = figures.deciles[5];
    // Both statistics are scaled by the span from P02 to P98, which must not be zero. The skew is
    // 0 when the median lies midway and negative when it is nearer P02: with P02 = 1, P98 = 9 and
    // median 3 it is 2 * 2 / 8 - 1 = -0.5. The flatness is 0 when P16 to P84 covers half the span.
    figures.csdShapeSkew = 2 * (median - P02) / (P98 - P02) - 1;
    figures.csdShapeFlat = 2 * (P84 - P16) / (P98 - P02) - 1;
    return figures;
}

}  // namespace korvale
