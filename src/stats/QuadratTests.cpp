// Placeholder: this stage is not built yet and leaves the record unchanged.
#include "engine/Calculator.h"

namespace korvale {

void Calculator::ComputeQuadrat(Stats*, BoundingBox*, HoleSet*) {}
void Calculator::ComputeRandomPt(Stats*, BoundingBox*, HoleSet*) {}

}  // namespace korvale
