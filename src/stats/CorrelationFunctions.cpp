// Placeholder: this stage is not built yet and leaves the record unchanged.
#include "engine/Calculator.h"

namespace korvale {

void Calculator::ComputeCFs_Both(Stats*, BoundingBox*, HoleSet*) {}

}  // namespace korvale
