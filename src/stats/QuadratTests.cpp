// Two Monte Carlo tests of complete spatial randomness of the crystal
// centres: counts in random spheres against the Poisson distribution of mean
// 2 (chi-square), and the distance from random points to the nearest centre.
#include "stats/QuadratTests.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Errors.h"
#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "core/PrefStruct.h"
#include "core/RunContext.h"
#include "crystals/BandGrid.h"
#include "crystals/CellGrid.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/RegionTests.h"
#include "stats/CFloatArray.h"
#include "stats/DrawAhead.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/RegionDraws.h"
#include "stats/SingleScaleStats.h"
#include "stats/Stats.h"

namespace korvale {

namespace {

constexpr double kEightThirdsPi = 8.377580409572781;

const char* const kLopsidedText =
    "Can't do a spherical quadrat test on this sample.  Evidently the sample space is too lopsided "
    "to be able to fit the right sized sphere inside.";
const char* const kNoRoomText =
    "Can't do a spherical quadrat test on this sample.  No place was found where the right sized "
    "sphere fits wholly inside the sample.";

// Mean and standard deviation over repetitions; one repetition has SD 0.
// Not shared with EnvelopeData::GetMeanAndSD on purpose: this one sums
// squares in one pass and special-cases a single repetition, that one sums
// squared deviations in a second pass (a single run gives not-a-number). The
// reports depend on each form to the last bit.
void MeanAndSD(const std::vector<double>& values, double& mean, double& sd) {
    const double r = static_cast<double>(values.size());
    double sum = 0, sumSquares = 0;
    for (double v : values) {
        sum += v;
        sumSquares += v * v;
    }
    if (values.size() == 1) {
        mean = values[0];
        sd = 0;
        return;
    }
    mean = sum / r;
    sd = std::sqrt((sumSquares - r * mean * mean) / (r - 1));
}

// The distance from p to the nearest crystal centre (+infinity without any).
double NearestCentreDist(const std::vector<Crystal>& xls, const Point3DFloat& p) {
    double best = std::numeric_limits<double>::infinity();
    for (const Crystal& xl : xls) {
        const double dx = xl.center.x - p.x, dy = xl.center.y - p.y, dz = xl.center.z - p.z;
        best = std::min(best, dx * dx + dy * dy + dz * dz);
    }
    return std::sqrt(best);
}

[[noreturn]] void ThrowNoNearPoint() {
    throw MessageError(
        "Can't do the random point test on this sample.  No random point could be found that "
        "lies nearer to a crystal centre than to the sample's border.");
}

// The random points the test may throw away for each one it keeps (and
// kRejectAllowance more in all), so that its work stays within about
// kRejectsPerKept times its placings: a sample where fewer points lie nearer
// to a crystal than to the border (an outlying coordinate stretches the
// region far beyond its crystals) would otherwise keep it busy for minutes
// before it fails; now it fails after a few thousand draws.
constexpr long kRejectsPerKept = 1000;
constexpr long kRejectAllowance = 2000;

struct RejectBudget {
    long kept = 0, rejected = 0;
    void Keep() { ++kept; }
    void Reject() {
        if (++rejected > kRejectsPerKept * kept + kRejectAllowance)
            throw MessageError(
                "Can't do the random point test on this sample.  Fewer than one random point in " +
                std::to_string(kRejectsPerKept) +
                " lies nearer to a crystal centre than to the sample's border; is a coordinate "
                "far from the others?");
    }
};

// How many candidates to draw ahead for `wanted` more accepted ones: as many
// as the share accepted so far suggests, with a little to spare, and never so
// many that a region which rejects nearly everything fills the memory.
class BatchSize {
  public:
    void Seen() { ++seen_; }
    void Taken() { ++taken_; }
    std::size_t Next(int wanted) const {
        const double perTaken = (seen_ + 1.0) / (taken_ + 1.0);
        const double n = std::max(wanted, 0) * perTaken * 1.05 + 16;
        return n < kMost ? static_cast<std::size_t>(n) : kMost;
    }

  private:
    static constexpr std::size_t kMost = std::size_t{1} << 16;
    long long seen_ = 0, taken_ = 0;
};

// The two tests' indexes over the centres, kept with the thread's other
// working storage for small patterns (built again for every pattern, they
// keep their room).
struct QuadratCentres {
    BandGrid grid;
};
struct RandomPointCentres {
    BandGrid grid;
};

// Whether a sphere of radius rho around `centre` lies inside the region and
// clear of every hole.
template <class Region>
bool SphereFits(const Region& region, const HoleSet* holes, double rho,
                const Point3DFloat& centre) {
    if (!region.PointInBox(centre, 0)) return false;
    if (!NearestSideDistAtLeast(region, centre, rho)) return false;
    return !(holes && !(holes->NearestHoleDist(centre) >= rho));
}

}  // namespace

QuadratSample QuadratSampleOf(const Stats& stats) {
    return {stats.totalVolume, Point3DFloat(stats.xMin, stats.yMin, stats.zMin),
            Point3DFloat(stats.xMax, stats.yMax, stats.zMax)};
}

bool Get3DRandSphere(Rand48& rng, const Point3DFloat& low, const Point3DFloat& high,
                     const BoundingBox& region, const HoleSet* holes, double rho,
                     Point3DFloat& centre, long maxDraws) {
    for (long n = 0; n < maxDraws; ++n) {
        centre = RandPtNearBox(rng, low, high);
        if (SphereFits(region, holes, rho, centre)) return true;
    }
    return false;
}

QuadratOptions QuadratOptionsFrom(const PrefStruct& prefs) {
    return {prefs.quadratNumReps, prefs.quadratNumPlacings};
}

RandomPointOptions RandomPointOptionsFrom(const PrefStruct& prefs) {
    return {prefs.RPNumReps, prefs.RPNumPlacings};
}

QuadratFigures SphericalQuadratTest(RunContext& ctx, const QuadratOptions& options,
                                    const QuadratSample& sample, const BoundingBox& region,
                                    const HoleSet* holes) {
    const Point3DFloat &low = sample.low, &high = sample.high;
    const std::vector<Crystal>& xls = region.crystals->xls;
    const double count = static_cast<double>(xls.size());
    // A sphere of this radius holds 2 centres on average.
    const double rho = CubeRoot(6 * sample.volume / (count * kFourPi));
    const double rhoSquared = rho * rho;

    auto fail = [&](const char* text) {
        ctx.reporter.postError(Alert{text, "Quadrat Failed", {}, -1, 3});
        throw QuadratFailed{};
    };

    const double minExtent = std::min({high.x - low.x, high.y - low.y, high.z - low.z});
    // Written as "not smaller" so that a radius that is not a number fails too.
    if (!(2 * rho < minExtent)) fail(kLopsidedText);

    // Classes 0 .. q - 1 and a tail class for q or more centres, q the first
    // class whose expected count falls below 5.
    const double placings = options.placings;
    std::vector<double> expected;
    int q = 0;
    for (int m = 0;; ++m) {
        const double e = placings * std::exp(-2.0) * std::pow(2.0, m) / factorial(m);
        // 12! is the largest factorial in 32 bits; no 16-bit placing count
        // gets that far.
        if ((m >= 1 && e < 5) || m == 12) {
            q = m;
            break;
        }
        expected.push_back(e);
    }
    double expectedTail = placings;
    for (double e : expected) expectedTail -= e;
    QuadratFigures figures;
    figures.dof = static_cast<std::int16_t>(q - 1);

    const int reps = options.reps;
    ctx.reporter.setupProgress(Phase("Computing spherical quadrat test...", 0, reps, 0));
    CFloatArray chiSquares;
    // The index over the centres, with cells a little wider than the
    // sphere's radius, so that the block around a sphere's cell always
    // holds the sphere.
    std::optional<BandGrid> fresh;
    BandGrid& grid = xls.size() <= BandGrid::kKeptUpTo ? ctx.scratch->Get<QuadratCentres>().grid
                                                       : fresh.emplace();
    if (!ctx.straightforward) grid.Build(xls, rho * (1 + 1e-3));
    WorkerPool* const pool = WorkersOf(ctx);
    BatchSize ahead;
    std::vector<long> classCounts(static_cast<std::size_t>(q) + 1);
    // The number of centres in the sphere around `centre`.
    auto centresIn = [&](const Point3DFloat& centre) {
        if (!ctx.straightforward)
            return static_cast<long>(grid.CountWithin(centre, grid.Grid().Slack(rho), rhoSquared));
        long inside = 0;
        for (const Crystal& xl : xls) {
            const Point3DFloat& c = xl.center;
            const double dx = c.x - centre.x, dy = c.y - centre.y, dz = c.z - centre.z;
            if (dx * dx + dy * dy + dz * dz <= rhoSquared) ++inside;
        }
        return inside;
    };
    auto addChiSquare = [&] {
        double chi = 0;
        for (int m = 0; m < q; ++m) {
            const double e = expected[static_cast<std::size_t>(m)];
            const double diff = static_cast<double>(classCounts[static_cast<std::size_t>(m)]) - e;
            chi += diff * diff / e;
        }
        const double tailDiff =
            static_cast<double>(classCounts[static_cast<std::size_t>(q)]) - expectedTail;
        chi += tailDiff * tailDiff / expectedTail;
        chiSquares.Push(chi);
    };
    const int perRep = options.placings;
    if (!ctx.straightforward && perRep > 0 && reps > 0) {
        // The candidate centres are drawn in turn, tested and counted on all
        // threads, and taken in draw order as Get3DRandSphere would take them.
        const RegionTests tests(region, true);
        int rep = 0, taken = 0;
        long draws = 0;
        ctx.reporter.progress(rep);
        std::fill(classCounts.begin(), classCounts.end(), 0);
        DrawAheadFixed<Point3DFloat, long>(
            ctx.rng, pool, ctx.scratch->Get<DrawAheadRoom<Point3DFloat, long>>(), kDrawsPerBoxPoint,
            [&](Rand48& local) { return RandPtNearBox(local, low, high); },
            [&](const Point3DFloat& p) -> long {
                return SphereFits(tests, holes, rho, p) ? centresIn(p) : -1;
            },
            [&](const Point3DFloat&, long inside) {
                ahead.Seen();
                if (inside < 0) {
                    if (++draws >= kMaxSphereDraws) fail(kNoRoomText);
                    return false;
                }
                draws = 0;
                ahead.Taken();
                ++classCounts[static_cast<std::size_t>(std::min<long>(inside, q))];
                if (++taken < perRep) return false;
                addChiSquare();
                taken = 0;
                if (++rep == reps) return true;
                ctx.reporter.progress(rep);
                std::fill(classCounts.begin(), classCounts.end(), 0);
                return false;
            },
            [&] { return ahead.Next((reps - rep) * perRep - taken); },
            [&](const std::vector<Point3DFloat>& points, std::vector<std::uint32_t>& order) {
                if (!grid.InCache())
                    grid.Grid().ArrangeByCell(
                        points.size(), [&](std::size_t k) { return points[k]; }, order);
            });
    } else {
        Point3DFloat centre;
        for (int rep = 0; rep < reps; ++rep) {
            ctx.reporter.progress(rep);
            std::fill(classCounts.begin(), classCounts.end(), 0);
            for (int k = 0; k < perRep; ++k) {
                if (!Get3DRandSphere(ctx.rng, low, high, region, holes, rho, centre))
                    fail(kNoRoomText);
                ++classCounts[static_cast<std::size_t>(std::min<long>(centresIn(centre), q))];
            }
            addChiSquare();
        }
    }
    ctx.reporter.progress(reps);
    if (chiSquares.size() == 0) {
        figures.mean = figures.sd = std::numeric_limits<double>::quiet_NaN();
        return figures;
    }
    MeanAndSD(chiSquares.values(), figures.mean, figures.sd);
    return figures;
}

void StoreQuadrat(const QuadratFigures& figures, Stats& stats) {
    stats.quadratMean = figures.mean;
    stats.quadratSD = figures.sd;
    stats.quadratDOF = figures.dof;
}

void ComputeQuadrat(RunContext& ctx, const QuadratOptions& options, Stats& stats,
                    const BoundingBox& region, const HoleSet* holes) {
    try {
        StoreQuadrat(SphericalQuadratTest(ctx, options, QuadratSampleOf(stats), region, holes),
                     stats);
    } catch (const QuadratFailed&) {
        StoreQuadrat(QuadratFigures{}, stats);
        throw;
    }
}

RandomPointFigures RandomPointTest(RunContext& ctx, const RandomPointOptions& options,
                                   double intensity, BoundingBox& region, const HoleSet* holes) {
    const std::vector<Crystal>& xls = region.crystals->xls;
    if (xls.empty())
        throw MessageError(
            "Can't do the random point test on this sample.  It holds no crystals, so there is no "
            "nearest crystal to measure to.");
    const int reps = options.reps;
    const int placings = options.placings;
    ctx.reporter.setupProgress(Phase("Computing random point test...", 0, reps, 0));
    const double lambda = intensity;
    std::optional<BandGrid> fresh;
    BandGrid& grid = xls.size() <= BandGrid::kKeptUpTo ? ctx.scratch->Get<RandomPointCentres>().grid
                                                       : fresh.emplace();
    if (!ctx.straightforward) grid.Build(xls, TypicalSpacing(xls));
    std::vector<double> values;
    WorkerPool* const pool = WorkersOf(ctx);
    RejectBudget budget;
    BatchSize ahead;
    const bool drawAhead = !ctx.straightforward && placings > 0;
    if (drawAhead && reps > 0) {
        // The points are drawn in turn, their nearest centres and border
        // distances found on all threads, and the sums made in draw order.
        struct Verdict {
            double d;
            bool kept;
        };
        const RegionTests tests(region, true);
        RegionDraws draws(region, holes, true, pool, true);
        int rep = 1, taken = 0;
        long rejects = 0;
        double sum = 0;
        ctx.reporter.progress(rep - 1);
        auto judge = [&](const Point3DFloat& p) {
            // A point nearer to the border than to every centre is discarded
            // whatever its distance, so the search for a point far from them
            // all (beside an outlying coordinate) ends a little beyond the
            // border's distance; the distances of the points kept are exact.
            const double dsq = grid.NearestSquaredWithin(p, [&] {
                const double border = tests.NearestSideHoleDist(holes, p);
                return border * border * (1 + 1e-9);
            });
            const double d = std::sqrt(dsq);
            return Verdict{d, tests.WithinBorder(holes, p, d)};
        };
        auto take = [&](const Point3DFloat&, const Verdict& v) {
            ahead.Seen();
            // A point whose nearest centre lies beyond the border is replaced.
            if (!v.kept) {
                if (++rejects >= kMaxRandomPtRejects) ThrowNoNearPoint();
                budget.Reject();
                return false;
            }
            rejects = 0;
            budget.Keep();
            ahead.Taken();
            sum += v.d * v.d * v.d;
            if (++taken < placings) return false;
            values.push_back(kEightThirdsPi * lambda * sum);
            taken = 0;
            sum = 0;
            if (++rep > reps) return true;
            ctx.reporter.progress(rep - 1);
            return false;
        };
        auto wanted = [&] { return ahead.Next((reps - rep + 1) * placings - taken); };
        auto arrange = [&](const std::vector<Point3DFloat>& points,
                           std::vector<std::uint32_t>& order) {
            if (!grid.InCache())
                grid.Grid().ArrangeByCell(
                    points.size(), [&](std::size_t k) { return points[k]; }, order);
        };
        // A hull's points are drawn a batch at a time on all threads; a run
        // its own loop must end, and any other region, draw one by one.
        auto& room = ctx.scratch->Get<DrawAheadRoom<Point3DFloat, Verdict>>();
        const bool finished =
            draws.Batched() &&
            DrawAheadRuns<Point3DFloat, Verdict>(
                ctx.rng, pool, room,
                [&](const Rand48& start, std::size_t count, std::vector<Point3DFloat>& points,
                    std::vector<std::uint64_t>& drawsAfter) {
                    return draws.Accepted(start, count, points, drawsAfter);
                },
                judge, take, wanted, arrange);
        if (!finished)
            DrawAhead<Point3DFloat, Verdict>(
                ctx.rng, pool, room, [&] { return draws.Next(ctx.rng); }, judge, take, wanted,
                arrange);
    }
    for (int rep = 1; rep <= reps && !drawAhead; ++rep) {
        ctx.reporter.progress(rep - 1);
        double sum = 0;
        for (int k = 0; k < placings; ++k) {
            for (long rejects = 0;; ++rejects) {
                if (rejects >= kMaxRandomPtRejects) ThrowNoNearPoint();
                const Point3DFloat p = Get3DRandPt(ctx.rng, region, holes);
                std::int32_t nearest = -1;
                const double d = ctx.straightforward
                                     ? NearestCentreDist(xls, p)
                                     : std::sqrt(grid.NearestSquared(p, -1, nearest));
                if (d > NearestSideHoleDist(region, holes, p)) {
                    budget.Reject();
                    continue;
                }
                budget.Keep();
                sum += d * d * d;
                break;
            }
        }
        values.push_back(kEightThirdsPi * lambda * sum);
    }
    ctx.reporter.progress(reps);
    double mean = std::numeric_limits<double>::quiet_NaN(), sd = mean;
    if (!values.empty()) MeanAndSD(values, mean, sd);
    RandomPointFigures figures;
    figures.mean = mean / (2.0 * placings);
    figures.sd = sd / (2.0 * placings);
    return figures;
}

void StoreRandomPoints(const RandomPointFigures& figures, Stats& stats) {
    stats.randomPtMean = figures.mean;
    stats.randomPtSD = figures.sd;
}

void ComputeRandomPt(RunContext& ctx, const RandomPointOptions& options, Stats& stats,
                     BoundingBox& region, const HoleSet* holes) {
    StoreRandomPoints(RandomPointTest(ctx, options, stats.intensity, region, holes), stats);
}

}  // namespace korvale
