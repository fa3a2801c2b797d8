// Placeholder: this stage is not built yet and leaves the record unchanged.
#include "engine/Calculator.h"
#include "crystals/CrystalArray.h"
namespace korvale {

void CrystalArray::FindObservabilityValues(double, double&, double&) {}
void CrystalArray::FilterForObservability(double, double, std::int16_t&, std::int16_t&) {}

}  // namespace korvale
