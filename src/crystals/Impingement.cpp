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
#include "crystals/Impingement.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/Format.h"
#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/PrefStruct.h"
#include "core/Prefetch.h"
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

double MaxAbs(const std::vector<Crystal>& xls) {
    double m = 0;
    for (const Crystal& xl : xls) m = std::fmax(m, std::fabs(xl.r));
    return m;
}

}  // namespace

double CorrectedXlVol(int& numEngulfed, const CrystalArray& xls, std::size_t i, const Crystal& xl) {
    return CutVolume(numEngulfed, xls.xls, i, xl, AllIndices{xls.size()});
}

void IndexedCutVolumes(int& numEngulfed, const std::vector<Crystal>& xls, std::vector<double>& vact,
                       WorkerPool* workers) {
    const std::size_t n = xls.size();
    CellGrid grid;
    grid.Build(xls, TypicalSpacing(xls));
    // The radii side by side, read for every candidate.
    std::vector<double> radius(n);
    for (std::size_t j = 0; j < n; ++j) radius[j] = xls[j].r;
    const double* const rad = radius.data();
    // The crystals are taken cell after cell, so that neighbouring queries
    // read the same memory (in index order they jump all over the box). The
    // order changes nothing: each crystal's partners are sorted before its
    // volume is cut, and the engulfed are only counted.
    std::vector<std::int32_t> byCell = grid.CellOrder();
    if (byCell.size() != n) {
        byCell.resize(n);
        for (std::size_t j = 0; j < n; ++j) byCell[j] = static_cast<std::int32_t>(j);
    }

    // Only the neighbours that pass the rule's first test (rn + r above the
    // centre distance) change a crystal's volume, and that test is the same
    // from either side of a pair. So each such pair is found once, by the
    // crystal of the larger radius (of the lower index on equal radii),
    // within twice its radius; a crystal without a positive radius keeps
    // its volume whatever its candidates. Most neighbours fail the test: the
    // squared distance tells without the root (a little slack leaves the
    // doubtful ones to the rule itself).
    const std::size_t slices = ParallelSlices(workers);
    std::vector<std::vector<std::pair<std::int32_t, std::int32_t>>> found(slices);
    ParallelFor(workers, n, [&](std::size_t part, std::size_t first, std::size_t last) {
        std::vector<std::pair<std::int32_t, std::int32_t>>& pairs = found[part];
        // Written without branches on the tests (the radius test is as
        // likely as not), into room for every crystal.
        std::vector<std::int32_t> hits(n);
        std::int32_t* const hit = hits.data();
        for (std::size_t at = first; at < last; ++at) {
            const auto i = static_cast<std::size_t>(byCell[at]);
            const double r = rad[i];
            if (!(r > 0)) continue;
            const Point3DFloat p = xls[i].center;
            const auto self = static_cast<std::int32_t>(i);
            std::size_t m = 0;
            grid.VisitCube(
                p, grid.Slack(2 * r),
                [&](std::int32_t j, const Point3DFloat& c) {
                    const double rj = rad[j];
                    const double t = rj + r;
                    const double dx = c.x - p.x, dy = c.y - p.y, dz = c.z - p.z;
                    hit[m] = j;
                    m += static_cast<std::size_t>(
                        ((rj < r) | ((rj == r) & (j > self))) & (t > 0) &
                        !(dx * dx + dy * dy + dz * dz > t * t * (1 + 1e-12) + 1e-300));
                },
                true);
            for (std::size_t k = 0; k < m; ++k) pairs.emplace_back(self, hit[k]);
        }
    });
    // Every crystal's partners, both ways round, then each list in index
    // order, the order of a scan over every crystal.
    std::vector<std::size_t> start(n + 1, 0);
    for (const auto& pairs : found)
        for (const auto& [a, b] : pairs) {
            ++start[static_cast<std::size_t>(a) + 1];
            ++start[static_cast<std::size_t>(b) + 1];
        }
    for (std::size_t i = 0; i < n; ++i) start[i + 1] += start[i];
    std::vector<std::int32_t> partners(start[n]);
    {
        std::vector<std::size_t> fill(start.begin(), start.end() - 1);
        for (const auto& pairs : found)
            for (const auto& [a, b] : pairs) {
                partners[fill[static_cast<std::size_t>(a)]++] = b;
                partners[fill[static_cast<std::size_t>(b)]++] = a;
            }
    }

    // Slices of crystals at the same time, each counting its engulfed
    // crystals in a record of its own.
    std::vector<int> counts(slices, 0);
    ParallelFor(workers, n, [&](std::size_t part, std::size_t first, std::size_t last) {
        int& count = counts[part];
        for (std::size_t at = first; at < last; ++at) {
            const auto i = static_cast<std::size_t>(byCell[at]);
            std::int32_t* const from = partners.data() + start[i];
            std::int32_t* const to = partners.data() + start[i + 1];
            std::sort(from, to);
            struct Span {
                const std::int32_t *b, *e;
                const std::int32_t* begin() const { return b; }
                const std::int32_t* end() const { return e; }
            };
            vact[i] = CutVolume(count, xls, i, xls[i], Span{from, to});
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

PlacementTestOptions PlacementTestOptionsFrom(const PrefStruct& prefs) {
    PlacementTestOptions o;
    o.diffusionSpacing = prefs.makeDCEnv;
    o.observabilityFilter = prefs.observabilityFilter;
    o.crit1Factor = prefs.crit1Factor;
    o.crit2Factor = prefs.crit2Factor;
    return o;
}

ImpingementOptions ImpingementOptionsFrom(const PrefStruct& prefs) {
    ImpingementOptions o;
    o.maxError = prefs.impingementMaxErr / 100;
    o.meanError = prefs.impingementMeanErr / 100;
    return o;
}

ImpingementCorrection ImpingementCorrectionOf(RunContext& ctx, const ImpingementOptions& options,
                                              const CrystalArray& crystals) {
    ImpingementCorrection correction;
    if (crystals.xls.empty()) return correction;
    // The passes work on a copy: each sees the radii of the one before.
    std::vector<Crystal> xls = crystals.xls;
    auto corrected = [&] {
        for (const Crystal& xl : xls) {
            correction.radius.push_back(xl.r);
            correction.extendedVolume.push_back(xl.vext);
        }
        return std::move(correction);
    };
    const double maxErr = options.maxError;
    const double meanErr = options.meanError;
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
        if (pass > 1 && mean > previous) return corrected();  // getting worse
        previous = mean;
        if (allWithin && mean <= meanErr) return corrected();
        if (pass >= kMaxImpingementPasses) {
            ctx.reporter.Log(FormatC(
                "Impingement correction stopped after %d passes; mean error %g\n", pass, mean));
            return corrected();
        }
    }
}

void StoreImpingementCorrection(const ImpingementCorrection& correction, CrystalArray& xls) {
    for (std::size_t i = 0; i < correction.radius.size() && i < xls.size(); ++i) {
        xls.xls[i].r = correction.radius[i];
        xls.xls[i].vext = correction.extendedVolume[i];
    }
}

namespace {

// The placement test of `candidate` against one crystal already placed: 0
// when that crystal lets it be, else the failure (1, 2 or 3).
struct PlacementTest {
    const PlacementTestOptions& options;
    const Crystal& candidate;
    bool criteria;  // observability criteria apply
    double F, beta;

    int operator()(const Point3DFloat& centre, double rn) const {
        const double r = candidate.r;
        const double d = candidate.center.Distance(centre);
        if (options.diffusionSpacing) {
            // The diffusion-controlled spacing limit scales the radius difference.
            return d <= std::pow(F, -0.3333333333333333) * std::fabs(rn - r) * beta ? 3 : 0;
        }
        if (!criteria) return d <= std::fabs(rn - r) ? 3 : 0;
        if (!(d < rn + r)) return 0;
        if (d <= std::fabs(rn - r)) return 3;
        const double rL = rn > r ? rn : r;
        const double rS = rn > r ? r : rn;
        const double x0 = (rL * rL - rS * rS + d * d) / (2 * d);
        if (d < x0 * options.crit1Factor) return 1;
        if (rS * options.crit2Factor > rL + d + rS) return 2;
        return 0;
    }
};

}  // namespace

int CrystalArray::CrystalIntersects(const PlacementTestOptions& options, const Crystal& candidate,
                                    bool placement, double F, double beta) const {
    // Against the crystals in index order, stopping at the first failure.
    const PlacementTest test{options, candidate, options.observabilityFilter && placement, F, beta};
    for (const Crystal& other : xls)
        if (const int failure = test(other.center, other.r)) return failure;
    return 0;
}

int CrystalIntersectsIndexed(const PlacementTestOptions& options, const CrystalArray& xls,
                             const PlacementIndex& index, const Crystal& candidate, bool placement,
                             double F, double beta) {
    (void)xls;  // the index holds every centre and radius the tests need
    if (index.Count() == 0) return 0;
    using Entry = PlacementIndex::Entry;
    const bool criteria = options.observabilityFilter && placement;
    const PlacementTest test{options, candidate, criteria, F, beta};
    const bool spaced = options.diffusionSpacing;
    if (criteria && !spaced) {
        // Every failure needs a centre distance below rn + r, so at most
        // |rn| + |r|. The scan's answer is the failure of the lowest index
        // that fails.
        const double reach = index.MaxAbsRadius() + std::fabs(candidate.r);
        // A crystal farther than |rn| + |r| always lets the candidate be; the
        // squared distance tells that without the root (a little slack
        // leaves rounding to the full test).
        const double r = std::fabs(candidate.r);
        std::int32_t first = -1;
        int failure = 0;
        index.Visit(candidate.center, index.Slack(reach), [&](const Entry& e, std::int32_t k) {
            // The distance first: it settles most crystals without their index.
            const double dx = candidate.center.x - e.x, dy = candidate.center.y - e.y,
                         dz = candidate.center.z - e.z;
            const double apart = std::fabs(e.r) + r;
            if (dx * dx + dy * dy + dz * dz > apart * apart * (1 + 1e-12)) return false;
            if (first >= 0 && k > first) return false;
            if (const int code = test(Point3DFloat(e.x, e.y, e.z), e.r)) {
                first = k;
                failure = code;
            }
            return false;
        });
        return failure;
    }
    // Otherwise the only failure is 3, when the centres are at most |rn - r|
    // apart (scaled by the spacing rule): the first crystal found that fails
    // decides, and no crystal of the index can fail from farther than the
    // largest |rn - r|, which the extreme signed radii bound. A bound that is
    // not a number scans everything.
    const double r = candidate.r;
    const double above = index.MaxRadius() - r, below = r - index.MinRadius();
    double reach = std::isnan(above) || std::isnan(below) ? NAN : std::max(above, below);
    const double scale = spaced ? std::pow(F, -0.3333333333333333) : 1;
    // (A negative factor leaves only a distance of 0 to fail; the bound's
    // magnitude still covers it.)
    if (spaced) reach = std::fabs(scale * reach * beta);
    const Point3DFloat& p = candidate.center;
    const bool failed = index.Visit(p, index.Slack(reach), [&](const Entry& e, std::int32_t) {
        // The limit as the full test computes it; the squared distance
        // settles the crystals clearly beyond it, and the root the rest.
        const double limit = spaced ? scale * std::fabs(e.r - r) * beta : std::fabs(e.r - r);
        const double dx = e.x - p.x, dy = e.y - p.y, dz = e.z - p.z;
        const double dsq = dx * dx + dy * dy + dz * dz;
        if (dsq > limit * limit * (1 + 1e-12)) return false;
        return std::sqrt(dsq) <= limit;
    });
    return failed ? 3 : 0;
}

void PlacementIndex::Prefetch(const Point3DFloat& p, double w) const {
    if (flat_ || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z) ||
        !std::isfinite(w))
        return;
    VisitRuns(p, w, [this](std::size_t first, std::size_t last) {
        __builtin_prefetch(&fill_[first]);
        PrefetchBytes(bucket_.data() + first * kBucket, bucket_.data() + (last + 1) * kBucket);
        return false;
    });
}

void PlacementIndex::PrefetchPush(const Point3DFloat& p) const {
    if (flat_ || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return;
    const std::size_t cell =
        (static_cast<std::size_t>(AxisOf(p.x, origin_.x, n_[0])) * static_cast<std::size_t>(n_[1]) +
         static_cast<std::size_t>(AxisOf(p.y, origin_.y, n_[1]))) *
            static_cast<std::size_t>(n_[2]) +
        static_cast<std::size_t>(AxisOf(p.z, origin_.z, n_[2]));
    __builtin_prefetch(&fill_[cell], 1);
    const Entry* const bucket = &bucket_[cell * kBucket];
    for (std::size_t k = 0; k < kBucket; k += 2) __builtin_prefetch(bucket + k, 1);
    __builtin_prefetch(&bucketIndex_[cell * kBucket], 1);
    __builtin_prefetch(&bucketIndex_[cell * kBucket + kBucket - 1], 1);
}

void PlacementIndex::Reset(const Point3DFloat& low, const Point3DFloat& high, double maxAbsR,
                           std::size_t expected) {
    maxAbs_ = 0;
    maxR_ = -INFINITY;
    minR_ = INFINITY;
    all_.clear();
    allIndex_.clear();
    overflow_.clear();
    overflowIndex_.clear();
    overflowNext_.clear();
    all_.reserve(expected);
    allIndex_.reserve(expected);
    origin_ = low;
    scale_ = std::max({std::fabs(low.x), std::fabs(low.y), std::fabs(low.z), std::fabs(high.x),
                       std::fabs(high.y), std::fabs(high.z)});
    // Cells twice the crystals' spacing wide: a query over the largest
    // overlap distance then meets only a few of them, and the few branches
    // per cell cost less than the tests of the crystals they hold (finer
    // cells measured slower, at 3000 crystals and at 100,000). A box without
    // volume takes cells of the largest radius.
    const Point3DFloat e = high - low;
    const double volume = e.x * e.y * e.z;
    double cell = volume > 0 && expected > 0 ? 2 * std::cbrt(volume / static_cast<double>(expected))
                                             : maxAbsR;
    flat_ = !(cell > 0) || !std::isfinite(cell) || !std::isfinite(e.x) || !std::isfinite(e.y) ||
            !std::isfinite(e.z) || !std::isfinite(scale_);
    n_[0] = n_[1] = n_[2] = 1;
    inv_ = 1;
    if (!flat_) {
        // Grow the cells until there are at most two per crystal.
        const double budget = static_cast<double>(std::max<std::size_t>(expected, 8) * 2);
        for (;;) {
            const double nx = std::floor(e.x / cell) + 1, ny = std::floor(e.y / cell) + 1,
                         nz = std::floor(e.z / cell) + 1;
            if (nx * ny * nz <= budget) {
                n_[0] = static_cast<int>(nx);
                n_[1] = static_cast<int>(ny);
                n_[2] = static_cast<int>(nz);
                break;
            }
            cell *= 1.25;
        }
        inv_ = 1 / cell;
    }
    const std::size_t cells = static_cast<std::size_t>(n_[0]) * n_[1] * n_[2];
    fill_.assign(cells, 0);
    overflowHead_.assign(cells, -1);
    // Only the first fill_[c] entries of a bucket are ever read.
    bucket_.resize(cells * kBucket);
    bucketIndex_.resize(cells * kBucket);
}

void PlacementIndex::Push(CrystalArray& xls, const Crystal& xl) {
    const auto index = static_cast<std::int32_t>(xls.xls.size());
    const Point3DFloat& p = xl.center;
    const Entry e{p.x, p.y, p.z, xl.r};
    all_.push_back(e);
    allIndex_.push_back(index);
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) flat_ = true;
    if (!flat_) {
        const std::size_t cell = (static_cast<std::size_t>(AxisOf(p.x, origin_.x, n_[0])) *
                                      static_cast<std::size_t>(n_[1]) +
                                  static_cast<std::size_t>(AxisOf(p.y, origin_.y, n_[1]))) *
                                     static_cast<std::size_t>(n_[2]) +
                                 static_cast<std::size_t>(AxisOf(p.z, origin_.z, n_[2]));
        const std::uint32_t held = fill_[cell]++;
        if (held < kBucket) {
            bucket_[cell * kBucket + held] = e;
            bucketIndex_[cell * kBucket + held] = index;
        } else {
            overflow_.push_back(e);
            overflowIndex_.push_back(index);
            overflowNext_.push_back(overflowHead_[cell]);
            overflowHead_[cell] = static_cast<std::int32_t>(overflow_.size() - 1);
        }
        scale_ = std::max({scale_, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    maxAbs_ = std::fmax(maxAbs_, std::fabs(xl.r));
    // A radius that is not a number never fails a candidate: left out.
    maxR_ = std::fmax(maxR_, xl.r);
    minR_ = std::fmin(minR_, xl.r);
    xls.PushXl(xl);
}

}  // namespace korvale
