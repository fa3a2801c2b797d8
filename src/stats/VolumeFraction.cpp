#include "stats/VolumeFraction.h"

#include <vector>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/Errors.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"

namespace korvale {

namespace {

constexpr std::int32_t kPointsPerBatch = 20;

// Whether p lies strictly inside one of the candidate crystals. The
// candidate list of an empty array names index 0, which does not exist.
bool Covered(const CrystalArray& xls, const Point3DFloat& p, double searchDist) {
    for (std::int32_t idx : xls.NearbyXls(p, searchDist)) {
        if (idx < 0 || static_cast<std::size_t>(idx) >= xls.size()) continue;
        const Crystal& xl = xls.xls[static_cast<std::size_t>(idx)];
        if (xl.r > p.Distance(xl.center)) return true;
    }
    return false;
}

}  // namespace

double GetVolumeFraction(BoundingBox& region, double searchDist, std::int32_t count,
                         const HoleSet* holes) {
    Calculator& calc = *region.calc;
    const std::int32_t reps = calc.getPrefs()->MCReps;
    std::int32_t c = count;
    if (c == -2)
        c = reps / BoundingBox::kRoughMCReductionFactor;
    else if (c == -1)
        c = reps;
    if (c >= kPointsPerBatch) c -= c % kPointsPerBatch;
    const std::int32_t batches = c / kPointsPerBatch;

    calc.log("Calculating Volume Fraction\n");
    calc.setupProgress("Determining volume fraction using monte carlo method.", nullptr, nullptr,
                       "Reducing", -1, 1, batches, 1, false);

    const CrystalArray& xls = *region.crystals;
    if (!xls.VerifyList()) throw MessageError("Unable to verify crystal list in GetVolumeFraction");

    std::int32_t covered = 0;
    Point3DFloat p;
    if (c >= kPointsPerBatch) {
        for (std::int32_t b = 1; b <= batches; ++b) {
            calc.progress(b);
            calc.StopCheck();
            for (std::int32_t k = 0; k < kPointsPerBatch; ++k) {
                region.RandPtInPrimitiveNotHole(p, holes);
                if (Covered(xls, p, searchDist)) ++covered;
            }
        }
    } else {
        calc.postError(
            "The monte carlo repetitions should be a large number, at least 1000.  Your value was "
            "too small to give good results.",
            "Bad Monte Caro Value", nullptr, -1, 5);
        for (std::int32_t k = 1; k <= c; ++k) {
            region.RandPtInPrimitiveNotHole(p, holes);
            if (Covered(xls, p, searchDist)) ++covered;
            calc.progress(k);
            calc.StopCheck();
        }
    }
    return static_cast<double>(covered) / static_cast<double>(c);
}

}  // namespace korvale
