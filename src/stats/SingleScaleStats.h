#pragma once
#include <cstdint>

#include "geometry/Point3DFloat.h"

namespace korvale {

class BoundingBox;
class Calculator;
class HoleSet;
class SideSet;
struct Stats;

// Helpers of the single-scale statistics that the later stages (quadrat and
// random-point tests, correlation functions) use as well. Every random draw
// comes from calc.rng; Monte Carlo estimates use the `MCReps` setting.

// The shape in which crystals are counted for the intensity: the region's own
// shape when it is a rectangular prism, else its inscribed companion (the
// region itself when it has none).
const SideSet& IntensityCountingShape(const BoundingBox& region);
// The shape from which intensity volumes are sampled: the region's own shape
// when it is a rectangular prism, else its exscribed companion. A cylinder
// fitted without a hull has no such companion; it is then sampled itself.
const SideSet& IntensitySamplingShape(const BoundingBox& region);

// Crystals per unit volume (see the counting and sampling shapes above).
double FindIntensity(Calculator& calc, Stats& stats, BoundingBox& region, const HoleSet* holes);
// Monte Carlo volume of the region less the holes.
double FindSwissVolume(Calculator& calc, BoundingBox& region, const HoleSet* holes);
// A point uniform in the axis-aligned box from low to high (x, then y, then z).
Point3DFloat RandPtNearBox(Calculator& calc, const Point3DFloat& low, const Point3DFloat& high);
// Inside the region (zero tolerance) and in no hole.
bool InBoxNotHole(const BoundingBox& region, const HoleSet* holes, const Point3DFloat& p);
// A point of the region's shape that lies in no hole.
Point3DFloat Get3DRandPt(BoundingBox& region, const HoleSet* holes);

}  // namespace korvale
