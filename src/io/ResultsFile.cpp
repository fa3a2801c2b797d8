// Placeholder: this stage is not built yet and leaves the record unchanged.
#include "engine/Calculator.h"

namespace korvale {

void Calculator::saveResults(Stats*, BoundingBox*, HoleSet*, short) {}

}  // namespace korvale
