#include "stats/VolumeFraction.h"

#include <cmath>
#include <exception>
#include <vector>

#include "core/Errors.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "crystals/BandGrid.h"
#include "crystals/CellGrid.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "stats/DrawAhead.h"
#include "stats/RegionDraws.h"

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

// GetVolumeFraction, or with `testPoints` false only its draws, progress and stop
// checks (no point is tested and the result is 0).
double VolumeFraction(RunContext& ctx, BoundingBox& region, double searchDist, std::int32_t count,
                      const HoleSet* holes, bool testPoints) {
    std::int32_t c = count;
    if (c >= kPointsPerBatch) c -= c % kPointsPerBatch;
    const std::int32_t batches = c / kPointsPerBatch;

    ctx.reporter.Log("Calculating Volume Fraction\n");
    ProgressPhase phase =
        Phase("Determining volume fraction using monte carlo method.", 1, batches, 1);
    phase.title = "Reducing";
    ctx.reporter.setupProgress(phase);

    const CrystalArray& xls = *region.crystals;
    if (!xls.VerifyList()) throw MessageError("Unable to verify crystal list in GetVolumeFraction");

    // The index finds every covering crystal as long as none is larger than
    // the search distance (a covering centre is then nearer than that). A
    // covering crystal that also passes the sorted list's window tests is
    // one the list offers too; when rounding leaves that in doubt the list
    // decides. Larger crystals (or a request for the plain scan) use the list.
    bool indexed = testPoints && !ctx.straightforward && xls.size() > 0;
    for (const Crystal& xl : xls.xls)
        if (xl.r > 0 && !(xl.r <= searchDist)) indexed = false;
    BandGrid bands;
    const CellGrid& grid = bands.Grid();
    std::vector<double> radius;  // side by side, read for every candidate
    if (indexed) {
        bands.Build(xls.xls, searchDist > 0 ? searchDist : TypicalSpacing(xls.xls));
        radius.reserve(xls.size());
        for (const Crystal& xl : xls.xls) radius.push_back(xl.r);
    }
    auto isCovered = [&](const Point3DFloat& q) {
        if (!testPoints) return false;
        if (!indexed) return Covered(xls, q, searchDist);
        bool listed = false, doubtful = false;
        const double reach = grid.Slack(searchDist);
        auto test = [&](std::int32_t index, const Point3DFloat& centre) {
            if (listed) return;
            const double r = radius[static_cast<std::size_t>(index)];
            // Most candidates lie clearly outside their sphere: their
            // squared distance tells without the root (a little slack
            // leaves rounding to the exact test).
            const double dx = centre.x - q.x, dy = centre.y - q.y, dz = centre.z - q.z;
            if (dx * dx + dy * dy + dz * dz > r * r * (1 + 1e-12)) return;
            if (!(r > q.Distance(centre))) return;
            if (q.x - searchDist <= centre.x && centre.x <= q.x + searchDist &&
                searchDist > std::fabs(centre.y - q.y) && searchDist > std::fabs(centre.z - q.z))
                listed = true;
            else
                doubtful = true;
        };
        // Any crystal that covers q lies in the cells within the search
        // distance; whichever finds it first, the answer is the same.
        if (!bands.VisitCubeInBlock(q, reach, test)) grid.VisitCube(q, reach, test);
        if (listed) return true;
        return doubtful ? Covered(xls, q, searchDist) : false;
    };

    std::int32_t covered = 0;
    Point3DFloat p;
    if (c >= kPointsPerBatch && !ctx.straightforward) {
        // The points are drawn in turn and tested on all threads; progress,
        // stop checks and the count follow in draw order. A draw that fails
        // is reported where the one-by-one loop would have met it.
        struct Drawn {
            Point3DFloat p;
            bool failed;
        };
        std::exception_ptr failure;
        std::int32_t taken = 0;
        RegionDraws draws(region, holes, true, WorkersOf(ctx), true);
        auto judge = [&](const Drawn& d) { return !d.failed && isCovered(d.p); };
        auto take = [&](const Drawn& d, bool inside) {
            if (taken % kPointsPerBatch == 0) {
                ctx.reporter.progress(taken / kPointsPerBatch + 1);
                ctx.reporter.StopCheck();
            }
            if (d.failed) std::rethrow_exception(failure);
            if (inside) ++covered;
            return ++taken == c;
        };
        auto wanted = [&] { return static_cast<std::size_t>(c - taken); };
        auto plain = [](const std::vector<Drawn>&, std::vector<std::uint32_t>&) {};
        // A hull's points are drawn a batch at a time on all threads; a run
        // its own loop must end, and any other region, draw one by one.
        std::vector<Point3DFloat> points;
        auto& room = ctx.scratch->Get<DrawAheadRoom<Drawn, bool>>();
        const bool finished =
            draws.Batched() &&
            DrawAheadRuns<Drawn, bool>(
                ctx.rng, WorkersOf(ctx), room,
                [&](const Rand48& start, std::size_t most, std::vector<Drawn>& out,
                    std::vector<std::uint64_t>& drawsAfter) {
                    const std::size_t got = draws.Accepted(start, most, points, drawsAfter);
                    out.resize(got);
                    for (std::size_t k = 0; k < got; ++k) out[k] = Drawn{points[k], false};
                    return got;
                },
                judge, take, wanted, plain);
        if (!finished)
            DrawAhead<Drawn, bool>(
                ctx.rng, WorkersOf(ctx), room,
                [&] {
                    if (failure) return Drawn{Point3DFloat(), true};
                    try {
                        return Drawn{draws.Next(ctx.rng), false};
                    } catch (...) {
                        failure = std::current_exception();
                        return Drawn{Point3DFloat(), true};
                    }
                },
                judge, take, wanted, plain);
    } else if (c >= kPointsPerBatch) {
        for (std::int32_t b = 1; b <= batches; ++b) {
            ctx.reporter.progress(b);
            ctx.reporter.StopCheck();
            for (std::int32_t k = 0; k < kPointsPerBatch; ++k) {
                region.RandPtInPrimitiveNotHole(ctx.rng, p, holes);
                if (isCovered(p)) ++covered;
            }
        }
    } else {
        ctx.reporter.postError(Alert{
            "The monte carlo repetitions should be a large number, at least 1000.  Your value was "
            "too small to give good results.",
            "Bad Monte Caro Value",
            {},
            -1,
            5});
        for (std::int32_t k = 1; k <= c; ++k) {
            region.RandPtInPrimitiveNotHole(ctx.rng, p, holes);
            if (isCovered(p)) ++covered;
            ctx.reporter.progress(k);
            ctx.reporter.StopCheck();
        }
    }
    return static_cast<double>(covered) / static_cast<double>(c);
}

}  // namespace

double GetVolumeFraction(RunContext& ctx, BoundingBox& region, double searchDist,
                         std::int32_t count, const HoleSet* holes) {
    return VolumeFraction(ctx, region, searchDist, count, holes, true);
}

void SkipVolumeFraction(RunContext& ctx, BoundingBox& region, std::int32_t count,
                        const HoleSet* holes) {
    VolumeFraction(ctx, region, 0, count, holes, false);
}

std::int32_t RoughVolumeFractionPoints(std::int32_t points) {
    return points / BoundingBox::kRoughMCReductionFactor;
}

}  // namespace korvale
