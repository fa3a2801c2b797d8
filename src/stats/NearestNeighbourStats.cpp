// Placeholder: this stage is not built yet and leaves the record unchanged.
#include "engine/Calculator.h"

namespace korvale {

void Calculator::ComputeNeighbors(Stats*, BoundingBox*, HoleSet*) {}
void Calculator::ComputeNNStats(Stats*, BoundingBox*, HoleSet*) {}

}  // namespace korvale
