#pragma once
#include <cstdint>
#include <exception>

#include "core/Point3DFloat.h"

namespace korvale {

class BoundingBox;
struct PrefStruct;
class Rand48;
struct RunContext;
class HoleSet;
struct Stats;

// Thrown by the quadrat test after its own alert when the sample cannot hold
// its spheres; it ends that test only.
struct QuadratFailed : std::exception {
    const char* what() const noexcept override { return "the quadrat test failed"; }
};

// Draws for one quadrat sphere before the test gives up on the sample: a
// region that passes the size check may still have no place where the
// sphere fits (a thin tilted hull, holes filling the middle).
inline constexpr long kMaxSphereDraws = 1000000;
// Consecutive rejected random points before the random-point test gives up
// (every point nearer to the border than to any crystal centre).
inline constexpr long kMaxRandomPtRejects = 100000;

// What the quadrat test reads of the record: the sample volume and the box
// of its extents (the region's extreme points), in which the spheres'
// centres are drawn.
struct QuadratSample {
    double volume = 0;
    Point3DFloat low, high;
};
QuadratSample QuadratSampleOf(const Stats& stats);

// A centre for a quadrat sphere of radius rho that lies wholly in the sample:
// drawn in the box low .. high until it is inside the region at least rho
// from its sides and from every hole (holes may be null). False when no such
// centre turned up within maxDraws draws.
bool Get3DRandSphere(Rand48& rng, const Point3DFloat& low, const Point3DFloat& high,
                     const BoundingBox& region, const HoleSet* holes, double rho,
                     Point3DFloat& centre, long maxDraws = kMaxSphereDraws);

// How many tests are made, of how many spheres or points each.
struct QuadratOptions {
    int reps = 0;
    int placings = 0;
};
QuadratOptions QuadratOptionsFrom(const PrefStruct& prefs);
struct RandomPointOptions {
    int reps = 0;
    int placings = 0;
};
RandomPointOptions RandomPointOptionsFrom(const PrefStruct& prefs);

// The mean and SD of the chi-squares and their degrees of freedom; all 0
// when the test failed.
struct QuadratFigures {
    double mean = 0;
    double sd = 0;
    std::int16_t dof = 0;
};
// The spherical quadrat test: chi-square of the centre counts in random
// spheres holding two centres on average, in the sample's volume and
// extents. Throws QuadratFailed after its alert.
QuadratFigures SphericalQuadratTest(RunContext& ctx, const QuadratOptions& options,
                                    const QuadratSample& sample, const BoundingBox& region,
                                    const HoleSet* holes);
void StoreQuadrat(const QuadratFigures& figures, Stats& stats);
// The test of the record's sample, its figures stored in the record (all 0
// when it fails; QuadratFailed passes on).
void ComputeQuadrat(RunContext& ctx, const QuadratOptions& options, Stats& stats,
                    const BoundingBox& region, const HoleSet* holes);

// The random-point test's mean and SD (scaled by the intensity).
struct RandomPointFigures {
    double mean = 0;
    double sd = 0;
};
// The random-point test: distances from random points to their nearest
// centre, for a pattern of the given intensity.
RandomPointFigures RandomPointTest(RunContext& ctx, const RandomPointOptions& options,
                                   double intensity, BoundingBox& region, const HoleSet* holes);
void StoreRandomPoints(const RandomPointFigures& figures, Stats& stats);
// The test at the record's intensity, its figures stored in the record.
void ComputeRandomPt(RunContext& ctx, const RandomPointOptions& options, Stats& stats,
                     BoundingBox& region, const HoleSet* holes);

}  // namespace korvale
