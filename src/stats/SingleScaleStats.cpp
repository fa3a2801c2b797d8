// Placeholder: this stage is not built yet and leaves the record unchanged.
#include "engine/Calculator.h"

namespace korvale {

void Calculator::DoInitialStats(Stats*, BoundingBox*, HoleSet*) {}
void Calculator::ComputeVolumes(Stats*, BoundingBox*, HoleSet*) {}
void Calculator::ComputeRadiusStats(Stats*, BoundingBox*, HoleSet*) {}
void Calculator::ComputeAvramiTest(Stats*, BoundingBox*, HoleSet*) {}
void Calculator::ComputeCSDStats(Stats*, BoundingBox*, HoleSet*) {}

}  // namespace korvale
