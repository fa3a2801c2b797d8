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
#include <vector>

#include "core/Format.h"
#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "crystals/CellGrid.h"
#include "crystals/CrystalArray.h"
#include "crystals/OverlapIndex.h"

namespace korvale {

namespace {

// Volume of a cap of height h cut from a sphere of radius r.
double CapVolume(double h, double r) { return kPi * h * h * (3 * r - h) / 3; }

// Passes after which the impingement correction gives up: the loop ends on
// its own when the mean deficit stops shrinking, but a mean that settles at
// one value above the tolerance would otherwise repeat for ever.
constexpr int kMaxImpingementPasses = 1000;

// The CorrectedXlVol rule over the crystals `candidates` names, in that
// (index) order.
template <class Candidates>
double CutVolume(int& numEngulfed, const std::vector<Crystal>& xls, std::size_t i,
                 const Crystal& xl, const Candidates& candidates) {
    const double r = xl.r;
    double V = kFourThirdsPi * r * r * r;
    for (const auto cn : candidates) {
        if (!(V > 0)) break;
        const auto n = static_cast<std::size_t>(cn);
        if (n == i) continue;
        const Crystal& other = xls[n];
        const double rn = other.r;
        const double d = xl.center.Distance(other.center);
        if (!(rn + r > d)) continue;
        if (rn > d + r) {
            // The neighbour engulfs this crystal.
            ++numEngulfed;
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

// The CorrectedCrystalVolume rule for crystal `self` over the candidates.
template <class Candidates>
double CutVolumeAbs(const std::vector<Crystal>& xls, std::size_t self,
                    const Candidates& candidates) {
    const Crystal& xl = xls[self];
    const double r = std::fabs(xl.r);
    double V = kFourPi * r * r * r / 3;
    for (const auto cn : candidates) {
        const auto n = static_cast<std::size_t>(cn);
        if (n == self) continue;
        const Crystal& other = xls[n];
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

double MaxSigned(const std::vector<Crystal>& xls) {
    double m = -INFINITY;
    for (const Crystal& xl : xls) m = std::fmax(m, xl.r);
    return m;
}

double MaxAbs(const std::vector<Crystal>& xls) {
    double m = 0;
    for (const Crystal& xl : xls) m = std::fmax(m, std::fabs(xl.r));
    return m;
}

}  // namespace

double CorrectedXlVol(int& numEngulfed, const CrystalArray& xls, std::size_t i, const Crystal& xl) {
    return CutVolume(numEngulfed, xls.xls, i, xl, AllIndices{xls.size()});
}

void IndexedCutVolumes(int& numEngulfed, std::vector<Crystal>& xls, WorkerPool* workers) {
    // Only centres nearer than r + the largest radius can cut a crystal.
    const double maxR = MaxSigned(xls);
    CellGrid grid;
    grid.Build(xls, TypicalSpacing(xls));
    // Slices of crystals at the same time, each counting its engulfed
    // crystals in a record of its own.
    std::vector<int> counts(ParallelSlices(workers), 0);
    ParallelFor(workers, xls.size(), [&](std::size_t part, std::size_t first, std::size_t last) {
        int& count = counts[part];
        CandidateList candidates;
        for (std::size_t i = first; i < last; ++i) {
            Crystal& xl = xls[i];
            candidates.clear();
            // A crystal without a positive volume is never cut.
            if (xl.r > 0) grid.CollectWithin(xl.center, xl.r + maxR, candidates);
            xl.vact = CutVolume(count, xls, i, xl, candidates);
        }
    });
    for (const int count : counts) numEngulfed += count;
}

double CrystalArray::CorrectedCrystalVolume(const Crystal& xl) {
    // Identity: only an element of this array is skipped.
    std::size_t self = xls.size();
    if (!xls.empty() && &xl >= xls.data() && &xl < xls.data() + xls.size())
        self = static_cast<std::size_t>(&xl - xls.data());
    if (self == xls.size()) {
        // A crystal from elsewhere: compared with every crystal here.
        std::vector<Crystal> all = xls;
        all.push_back(xl);
        return CutVolumeAbs(all, all.size() - 1, AllIndices{xls.size()});
    }
    return CutVolumeAbs(xls, self, AllIndices{xls.size()});
}

void CrystalArray::CorrectForImpingement(RunContext& ctx) {
    if (xls.empty()) return;
    const double maxErr = ctx.prefs.impingementMaxErr / 100;
    const double meanErr = ctx.prefs.impingementMeanErr / 100;
    const double N = static_cast<double>(xls.size());
    double previous = 0;
    // The centres stay where they are; only the radii change.
    const bool plain = ctx.straightforward;
    CellGrid grid;
    if (!plain) grid.Build(xls, TypicalSpacing(xls));
    CandidateList candidates;
    for (int pass = 1;; ++pass) {
        double sum = 0;
        bool allWithin = true;
        // Every cut volume of a pass sees the radii of the previous pass.
        // Through the index only centres nearer than |r| + the largest |r|
        // are visited; the others cannot overlap.
        const double maxAbs = MaxAbs(xls);
        for (std::size_t i = 0; i < xls.size(); ++i) {
            Crystal& xl = xls[i];
            double V;
            if (plain) {
                V = CutVolumeAbs(xls, i, AllIndices{xls.size()});
            } else {
                grid.CollectWithin(xl.center, std::fabs(xl.r) + maxAbs, candidates);
                V = CutVolumeAbs(xls, i, candidates);
            }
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
            ctx.reporter.log(FormatC(
                "Impingement correction stopped after %d passes; mean error %g\n", pass, mean));
            return;
        }
    }
}

namespace {

// The placement test of `candidate` against one crystal already placed: 0
// when that crystal lets it be, else the failure (1, 2 or 3).
struct PlacementTest {
    const PrefStruct& settings;
    const Crystal& candidate;
    bool criteria;  // observability criteria apply
    double F, beta;

    int operator()(const Crystal& other) const {
        const double r = candidate.r;
        const double rn = other.r;
        const double d = candidate.center.Distance(other.center);
        if (settings.makeDCEnv) {
            // The diffusion-controlled spacing limit scales the radius difference.
            return d <= std::pow(F, -0.3333333333333333) * std::fabs(rn - r) * beta ? 3 : 0;
        }
        if (!criteria) return d <= std::fabs(rn - r) ? 3 : 0;
        if (!(d < rn + r)) return 0;
        if (d <= std::fabs(rn - r)) return 3;
        const double rL = rn > r ? rn : r;
        const double rS = rn > r ? r : rn;
        const double x0 = (rL * rL - rS * rS + d * d) / (2 * d);
        if (d < x0 * settings.crit1Factor) return 1;
        if (rS * settings.crit2Factor > rL + d + rS) return 2;
        return 0;
    }
};

}  // namespace

int CrystalArray::CrystalIntersects(const PrefStruct& settings, const Crystal& candidate,
                                    bool placement, double F, double beta) const {
    // Against the crystals in index order, stopping at the first failure.
    const PlacementTest test{settings, candidate, settings.observabilityFilter && placement, F,
                             beta};
    for (const Crystal& other : xls)
        if (const int failure = test(other)) return failure;
    return 0;
}

int CrystalIntersectsIndexed(const PrefStruct& settings, const CrystalArray& xls,
                             const PlacementIndex& index, const Crystal& candidate, bool placement,
                             double F, double beta) {
    // Every failure needs a centre distance of at most |rn| + |r| (the
    // spacing rule scales that bound); a bound that is not a number scans
    // everything. The scan's answer is the failure of the lowest index that
    // fails.
    double reach = index.MaxAbsRadius() + std::fabs(candidate.r);
    if (settings.makeDCEnv) reach = std::pow(F, -0.3333333333333333) * reach * beta;
    const PlacementTest test{settings, candidate, settings.observabilityFilter && placement, F,
                             beta};
    // Without the spacing rule a crystal farther than |rn| + |r| always lets
    // the candidate be; the squared distance tells that without the root (a
    // little slack leaves rounding to the full test).
    const bool spaced = settings.makeDCEnv;
    const double r = std::fabs(candidate.r);
    std::int32_t first = -1;
    int failure = 0;
    index.Grid().VisitCube(
        candidate.center, index.Grid().Slack(reach), [&](std::int32_t k, const Point3DFloat& c) {
            if (first >= 0 && k > first) return;
            const Crystal& other = xls.xls[static_cast<std::size_t>(k)];
            if (!spaced) {
                const double dx = candidate.center.x - c.x, dy = candidate.center.y - c.y,
                             dz = candidate.center.z - c.z;
                const double apart = std::fabs(other.r) + r;
                if (dx * dx + dy * dy + dz * dz > apart * apart * (1 + 1e-12)) return;
            }
            if (const int code = test(other)) {
                first = k;
                failure = code;
            }
        });
    return failure;
}

void PlacementIndex::Reset(const Point3DFloat& low, const Point3DFloat& high, double maxAbsR,
                           std::size_t expected) {
    maxAbs_ = 0;
    // Cells about the largest overlap distance, but not much finer than the
    // crystals' spacing.
    const Point3DFloat e = high - low;
    const double volume = e.x * e.y * e.z;
    const double spacing =
        volume > 0 && expected > 0 ? std::cbrt(volume / static_cast<double>(expected)) : 0;
    grid_.Reset(low, high, std::fmax(maxAbsR, 0.5 * spacing), expected);
}

void PlacementIndex::Push(CrystalArray& xls, const Crystal& xl) {
    grid_.Insert(static_cast<std::int32_t>(xls.xls.size()), xl.center);
    maxAbs_ = std::fmax(maxAbs_, std::fabs(xl.r));
    xls.PushXl(xl);
}

}  // namespace korvale
