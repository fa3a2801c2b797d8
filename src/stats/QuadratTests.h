#pragma once
#include <exception>

#include "core/Point3DFloat.h"

namespace korvale {

class BoundingBox;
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

// A centre for a quadrat sphere of radius rho that lies wholly in the sample:
// drawn in the box of the record's extents until it is inside the region at
// least rho from its sides and from every hole (holes may be null). False
// when no such centre turned up within maxDraws draws.
bool Get3DRandSphere(Rand48& rng, const Stats& stats, const BoundingBox& region,
                     const HoleSet* holes, double rho, Point3DFloat& centre,
                     long maxDraws = kMaxSphereDraws);

// The spherical quadrat test: chi-square of the centre counts in random
// spheres holding two centres on average. Throws QuadratFailed.
void ComputeQuadrat(RunContext& ctx, Stats& stats, const BoundingBox& region, const HoleSet* holes);
// The random-point test: distances from random points to their nearest centre.
void ComputeRandomPt(RunContext& ctx, Stats& stats, BoundingBox& region, const HoleSet* holes);

}  // namespace korvale
