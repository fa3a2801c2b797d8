#pragma once
#include "geometry/Point3DFloat.h"

namespace korvale {

class BoundingBox;
class Calculator;
class HoleSet;
struct Stats;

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
bool Get3DRandSphere(Calculator& calc, const Stats& stats, const BoundingBox& region,
                     const HoleSet* holes, double rho, Point3DFloat& centre,
                     long maxDraws = kMaxSphereDraws);

}  // namespace korvale
