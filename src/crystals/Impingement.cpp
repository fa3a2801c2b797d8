// Placeholder: this stage is not built yet and leaves the record unchanged.
#include "engine/Calculator.h"
#include "crystals/CrystalArray.h"
namespace korvale {

int CrystalArray::CrystalIntersects(const Crystal&, bool, double, double) { return 0; }
double CrystalArray::CorrectedCrystalVolume(const Crystal&) { return 0; }
void CrystalArray::CorrectForImpingement() {}

}  // namespace korvale
