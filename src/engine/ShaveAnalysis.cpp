// Placeholder: this stage is not built yet and leaves the record unchanged.
#include "engine/Calculator.h"

namespace korvale {

bool Calculator::shaveAndReduceData(const std::string&) { return true; }

}  // namespace korvale
