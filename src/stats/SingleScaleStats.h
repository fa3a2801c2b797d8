#pragma once
#include <cstdint>
#include <vector>

#include "core/Point3DFloat.h"

namespace korvale {

class BoundingBox;
class CrystalArray;
class Rand48;
struct PrefStruct;
struct RunContext;
class HoleSet;
class SideSet;
struct Stats;

// Helpers of the single-scale statistics that the later stages (quadrat and
// random-point tests, correlation functions) use as well. Every random draw
// comes from the run's generator; Monte Carlo estimates take `reps` points
// (the `MCReps` setting).

// The shape in which crystals are counted for the intensity: the region's own
// shape when it is a rectangular prism, else its inscribed companion (the
// region itself when it has none).
const SideSet& IntensityCountingShape(const BoundingBox& region);
// The shape from which intensity volumes are sampled: the region's own shape
// when it is a rectangular prism, else its exscribed companion. A cylinder
// fitted without a hull has no such companion; it is then sampled itself.
const SideSet& IntensitySamplingShape(const BoundingBox& region);
// Whether the record's intensity is counted from its own crystals in the
// counting shape, as the measured record's always is. A simulation in a
// convex hull whose boundary crystals stay in place counts like the data (its
// hull vertices lie outside the counting shape as the data's do); any other
// simulation takes the measured count over the region's volume.
bool CountsOwnIntensity(const RunContext& ctx, const Stats& stats, const BoundingBox& region);

// Crystals per unit volume (see the counting and sampling shapes above):
// the crystals in the counting shape when `countsOwn`, else `crystalsUsed`
// (the measured record's count), over the region's volume (less the holes,
// by Monte Carlo, when there are holes).
double FindIntensity(Rand48& rng, std::int32_t reps, bool countsOwn, int crystalsUsed,
                     const BoundingBox& region, const HoleSet* holes);
// Monte Carlo volume of the region less the holes.
double FindSwissVolume(Rand48& rng, std::int32_t reps, const BoundingBox& region,
                       const HoleSet* holes);
// A point uniform in the axis-aligned box from low to high (x, then y, then z).
Point3DFloat RandPtNearBox(Rand48& rng, const Point3DFloat& low, const Point3DFloat& high);
// The draws RandPtNearBox takes: one per axis, whatever the box.
inline constexpr std::uint64_t kDrawsPerBoxPoint = 3;
// Inside the region (zero tolerance) and in no hole.
bool InBoxNotHole(const BoundingBox& region, const HoleSet* holes, const Point3DFloat& p);
// A point of the region's shape that lies in no hole.
Point3DFloat Get3DRandPt(Rand48& rng, const BoundingBox& region, const HoleSet* holes);

// ---- Stages, in the order of a reduction -------------------------------

// What the first figures and the cut volumes read of the settings.
struct InitialOptions {
    std::int32_t monteCarloPoints = 0;  // `MCReps`: the volume, intensity and volume fraction
};
InitialOptions InitialOptionsFrom(const PrefStruct& prefs);
// Sample volume and surface (-1 with holes), counts, intensity, largest
// radius, the Monte Carlo volume fraction and the extents of the extreme
// points. Only a measured record's volume fraction is estimated (`measured`);
// a simulation makes the same draws and gets 0, so that the generator goes on
// as it would. `countsOwn` and `crystalsUsed` as for FindIntensity.
struct InitialFigures {
    double totalVolume = 0, surfaceArea = 0, surfaceToVolume = 0;
    int numCrystals = 0;
    double intensity = 0;
    double maxRadius = 0;
    double volumeFractionMC = 0;
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0, zMin = 0, zMax = 0;
    std::int32_t growthType = 0;
};
struct IntensityBasis {
    bool measured = false;
    bool countsOwn = false;
    int crystalsUsed = 0;
};
InitialFigures InitialFiguresOf(RunContext& ctx, const InitialOptions& options, BoundingBox& region,
                                const HoleSet* holes, const IntensityBasis& basis);
// Stores them; every crystal is counted as used and sized, and a
// simulation's volume fraction is left as it is.
void StoreInitialFigures(const InitialFigures& figures, Stats& stats);
// Every crystal's whole (extended) and cut (actual) volume, in the crystals'
// order, and how many crystals a neighbour engulfs. A diffusion-grown
// dataset's crystals keep their whole volume and are not counted.
struct CrystalVolumes {
    std::vector<double> extended, cut;
    int engulfed = 0;
};
CrystalVolumes CrystalVolumesOf(RunContext& ctx, const CrystalArray& xls, std::int32_t growthType);
// Gives the crystals their volumes and the record its count of the engulfed.
void StoreCrystalVolumes(const CrystalVolumes& volumes, CrystalArray& xls, Stats& stats);
// Radius and volume moments (over the record's crystal counts), volume
// fraction and density in the sample volume.
struct RadiusFigures {
    double minRadius = 0, maxRadius = 0, meanRadius = 0, radiusSD = 0;
    double minExtVol = 0, maxExtVol = 0, meanExtVol = 0, extVolSD = 0;
    double minActVol = 0, maxActVol = 0, meanActVol = 0, actVolSD = 0;
    double volumeFraction = 0, density = 0;
};
RadiusFigures RadiusFiguresOf(RunContext& ctx, const CrystalArray& xls, double numCrystals,
                              double numSizedCrystals, double totalVolume);
// Stores them; the correlation functions' mean radius is the mean radius
// unless the region's crystals gave it already.
void StoreRadiusFigures(const RadiusFigures& figures, Stats& stats);
// The Avrami test: the crystals' summed cut and whole volumes as fractions of
// the sample volume, the whole volume a random arrangement would give for
// that cut one, and the ratio of the two whole volumes.
struct AvramiFigures {
    double actualVolume = 0;
    double extendedVolume = 0;
    double extendedVolumeRandom = 0;
    double ratio = 0;
};
AvramiFigures AvramiTest(const CrystalArray& xls, double totalVolume);
// Skewness, excess kurtosis, deciles (1 to 9) and the two shape statistics
// of the positive radii. Without one only the moments are given (as 0).
struct SizeDistributionFigures {
    bool hasRadii = false;
    double skewness = 0;
    double excessKurtosis = 0;
    double deciles[10] = {};
    double csdShapeSkew = 0;
    double csdShapeFlat = 0;
};
SizeDistributionFigures SizeDistributionOf(const CrystalArray& xls);

}  // namespace korvale
