// Sphere-overlap rules: the cut volume of a crystal, the impingement
// correction of diffusion-grown datasets and the placement test of the
// random simulations.
//
// Two cut-volume rules live here on purpose. CorrectedXlVol (the volume stage)
// works on signed radii, subtracts the smaller cap when the cutting plane lies
// behind the centre, counts engulfed crystals and skips the crystal by index.
// CorrectedCrystalVolume (the impingement correction) works on absolute radii,
// subtracts nothing in that case, counts nothing and skips the crystal by
// identity. Results depend on each difference, so neither is written in terms
// of the other.
#include <cmath>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "geometry/NumericHelpers.h"
#include "io/Format.h"
#include "stats/Stats.h"

namespace korvale {

namespace {

// Volume of a cap of height h cut from a sphere of radius r.
double CapVolume(double h, double r) { return kPi * h * h * (3 * r - h) / 3; }

// Passes after which the impingement correction gives up: the loop ends on
// its own when the mean deficit stops shrinking, but a mean that settles at
// one value above the tolerance would otherwise repeat for ever.
constexpr int kMaxImpingementPasses = 1000;

}  // namespace

double Calculator::CorrectedXlVol(Stats* stats, CrystalArray* xls, std::int16_t i, const Crystal& xl) {
    const double r = xl.r;
    double V = kFourThirdsPi * r * r * r;
    const std::size_t count = xls->size();
    for (std::size_t n = 0; n < count && V > 0; ++n) {
        if (n == static_cast<std::size_t>(i)) continue;
        const Crystal& other = xls->xls[n];
        const double rn = other.r;
        const double d = xl.center.Distance(other.center);
        if (!(rn + r > d)) continue;
        if (rn > d + r) {
            // The neighbour engulfs this crystal.
            ++stats->numEngulfed;
            V = 0;
            break;
        }
        if (r < d + rn) {
            const double c = (d * d + r * r - rn * rn) / (2 * d * r);
            if (c > 0) {
                V -= CapVolume((1 - c) * r, r);
            } else if (c == 0) {
                V -= 2 * kPi * r * r * r / 3;
            } else {
                // The plane lies behind the centre: take the cap on the
                // neighbour's side of the centre, of height (1 + c) r.
                const double h = (1 - std::cos(kPi - std::acos(c))) * r;
                V -= CapVolume(h, r);
            }
        }
    }
    return V < 0 ? 0 : V;
}

double CrystalArray::CorrectedCrystalVolume(const Crystal& xl) {
    const double r = std::fabs(xl.r);
    double V = kFourPi * r * r * r / 3;
    for (const Crystal& other : xls) {
        if (&other == &xl) continue;
        const double rn = std::fabs(other.r);
        const double d = xl.center.Distance(other.center);
        if (!(r + rn > d)) continue;
        if (rn > r + d) return 0;  // engulfed
        if (rn + d > r) {
            const double c = (d * d + r * r - rn * rn) / (2 * d * r);
            if (c > 0)
                V -= CapVolume((1 - c) * r, r);
            else if (c == 0)
                V -= 2 * kPi * r * r * r / 3;
            // c < 0: nothing is subtracted.
        }
    }
    return V < 0 ? 0 : V;
}

void CrystalArray::CorrectForImpingement() {
    if (xls.empty()) return;
    const double maxErr = settings->impingementMaxErr / 100;
    const double meanErr = settings->impingementMeanErr / 100;
    const double N = static_cast<double>(xls.size());
    double previous = 0;
    for (int pass = 1;; ++pass) {
        double sum = 0;
        bool allWithin = true;
        // Every cut volume of a pass sees the radii of the previous pass.
        for (Crystal& xl : xls) {
            const double V = CorrectedCrystalVolume(xl);
            if (V > 0) {
                const double deficit = xl.vact - V;
                xl.vext += deficit;
                const double rel = deficit / xl.vact;
                sum += rel;
                if (rel > maxErr) allWithin = false;
            }
        }
        for (Crystal& xl : xls) {
            const double s = xl.r < 0 ? -1.0 : 1.0;
            xl.r = s * CubeRoot(3 * xl.vext / kFourPi);
        }
        const double mean = sum / N;
        if (pass > 1 && mean > previous) return;  // getting worse
        previous = mean;
        if (allWithin && mean <= meanErr) return;
        if (pass >= kMaxImpingementPasses) {
            if (engine)
                engine->log(FormatC("Impingement correction stopped after %d passes; mean error %g\n",
                                    pass, mean));
            return;
        }
    }
}

int CrystalArray::CrystalIntersects(const Crystal& candidate, bool placement, double F, double beta) {
    const double r = candidate.r;
    const bool dc = settings->makeDCEnv;
    // The diffusion-controlled spacing limit scales the radius difference.
    auto dcLimit = [&](double rn) { return std::pow(F, -0.3333333333333333) * std::fabs(rn - r) * beta; };

    if (!settings->observabilityFilter || !placement) {
        for (const Crystal& other : xls) {
            const double rn = other.r;
            const double d = candidate.center.Distance(other.center);
            const double limit = dc ? dcLimit(rn) : std::fabs(rn - r);
            if (d <= limit) return 3;
        }
        return 0;
    }

    const double a1 = settings->crit1Factor;
    const double a2 = settings->crit2Factor;
    for (const Crystal& other : xls) {
        const double rn = other.r;
        const double d = candidate.center.Distance(other.center);
        if (dc) {
            if (d <= dcLimit(rn)) return 3;
            continue;
        }
        if (!(d < rn + r)) continue;
        if (d <= std::fabs(rn - r)) return 3;
        const double rL = rn > r ? rn : r;
        const double rS = rn > r ? r : rn;
        const double x0 = (rL * rL - rS * rS + d * d) / (2 * d);
        if (d < x0 * a1) return 1;
        if (rS * a2 > rL + d + rS) return 2;
    }
    return 0;
}

}  // namespace korvale
