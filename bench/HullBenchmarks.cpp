// The point tests and Monte Carlo estimates of a convex-hull region (the
// bundled examples/basalt_hull.Int), each through the classification grid
// and through the facet loops. Compare within one run, for instance
//   korvale_hull_bench --benchmark_filter='PointTest'
// The whole analysis, hull against prism, is timed by bench/hull_vs_prism.py.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "core/Host.h"
#include "core/ParallelFor.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "engine/SilentHost.h"
#include "engine/StatedBounds.h"
#include "geometry/BoundingBox.h"
#include "geometry/HullGrid.h"
#include "geometry/PrimitiveFitting.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "stats/EdgeCorrection.h"
#include "stats/HullEdgeCorrection.h"
#include "stats/Stats.h"

namespace korvale {
namespace {

// The example's hull region, reduced up to its statistics.
struct HullSample {
    // Members are initialised in declaration order, and calc is given the addresses of prefs and
    // host, so both must stay declared ahead of it.
    PrefStruct prefs = DefaultPrefs();
    SilentHost host;
    Calculator calc{&host, &prefs};
    std::unique_ptr<stringFile> file;
    std::unique_ptr<BoundingBox> region;
    Stats stats{true};
    // Each unordered pair enters once, by first index and then second, so the 256 offsets the
    // correction benchmarks take are those with the lowest first indices.
    std::vector<Point3DFloat> offsets;  // p - q of the pairs the correlation functions correct

    // The steps build on one another: the region is read, its sample region and primitive are
    // found, stats is adapted to the result, and only then are the statistics calculated. The
    // generators are reseeded first, so that random draws in these steps start from the same state
    // in each run.
    HullSample() {
        prefs.sampleShape = 0;
        calc.ReseedGenerators();
        file = std::make_unique<stringFile>(false,
                                            std::string(KORVALE_EXAMPLES_DIR) + "/basalt_hull.Int");
        region = std::make_unique<BoundingBox>(ReadRegion(calc.context, *file));
        // Both criteria go into stats before it is handed to calcStats below.
        stats.crit1Setting = prefs.crit1Factor;
        stats.crit2Setting = prefs.crit2Factor;
        FindSampleRegion(calc.context, *region, nullptr, false);
        FindBestPrimitive(calc.context, PrimitiveOptionsFrom(calc.context.prefs), *region);
        calc.AdaptToPrimitiveBox(&stats, region.get());
        calc.calcStats(&stats, region.get(), nullptr);
        const std::vector<Crystal>& xls = region->crystals->xls;
        // The cutoff is inclusive and is tested on every pair, n(n-1)/2 distances in all: 4
        // crystals take 6 tests. If no pair lies within it, offsets stays empty and the correction
        // benchmarks have nothing to loop over.
        const double reach = 0.8;  // about c + h_n of this dataset
        for (std::size_t i = 0; i < xls.size(); ++i)
            for (std::size_t k = i + 1; k < xls.size(); ++k)
                if (xls[i].center.Distance(xls[k].center) <= reach)
                    offsets.push_back(xls[i].center - xls[k].center);
    }
};

// The sample is built on the first call and then shared by all the benchmarks of the process. The
// reference is mutable, so whatever one benchmark changes in it, the next one finds changed.
HullSample& Sample() {
    static HullSample sample;
    return sample;
}

// Points of the quick-reject cube, where every hull estimate draws.
std::vector<Point3DFloat> CubePoints(std::size_t n) {
    // A generator of its own with a fixed seed gives the facet and grid variants the same points
    // and leaves the sample's generator untouched.
    Rand48 rng(7);
    std::vector<Point3DFloat> points;
    for (std::size_t i = 0; i < n; ++i)
        points.push_back(Sample().region->exscribedBox->RandPtInPrimitive(rng));
    return points;
}

// Constructs the grid directly instead of asking HullGrid::Shared, so each iteration does the
// whole build. The grid goes out of scope inside the loop, so its destruction is timed too.
void GridBuild(benchmark::State& state) {
    for (auto _ : state) {
        HullGrid grid(*Sample().region);
        benchmark::DoNotOptimize(grid.Usable());
    }
}

// Grid is a compile-time constant, so the choice between the two calls costs nothing per point.
// Points and shared grid are obtained before the timed loop in both variants.
template <bool Grid>
void PointTest(benchmark::State& state) {
    const std::vector<Point3DFloat> points = CubePoints(4096);
    const BoundingBox& region = *Sample().region;
    const auto grid = HullGrid::Shared(region);
    for (auto _ : state)
        for (const Point3DFloat& p : points)
            benchmark::DoNotOptimize(Grid ? grid->InRegion(p, region.offset)
                                          : region.PointInBox(p, 0));
    // One iteration covers the whole point list, so 1000 iterations count as 4,096,000 items and
    // the reported rate is per point.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
}

template <bool Grid>
void FacetTest(benchmark::State& state) {
    const std::vector<Point3DFloat> points = CubePoints(4096);
    const BoundingBox& region = *Sample().region;
    const auto grid = HullGrid::Shared(region);
    for (auto _ : state)
        for (const Point3DFloat& p : points)
            benchmark::DoNotOptimize(Grid ? grid->RawInside(p, region.offset)
                                          : region.RawPointInBox(p, 0));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
}

// Only points inside the region are kept, and that filter runs before timing starts. The list is
// therefore usually shorter than 8192, which is why the item count uses its actual size.
template <bool Grid>
void NearestSide(benchmark::State& state) {
    std::vector<Point3DFloat> points;
    const BoundingBox& region = *Sample().region;
    for (const Point3DFloat& p : CubePoints(8192))
        if (region.PointInBox(p, 0)) points.push_back(p);
    const auto grid = HullGrid::Shared(region);
    for (auto _ : state)
        for (const Point3DFloat& p : points)
            benchmark::DoNotOptimize(Grid ? grid->NearestSideDist(p) : region.NearestSideDist(p));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(points.size()));
}

// The translation corrections of the first 256 pairs: one after another
// through TranslationCorrection, or batched through the grid on the given
// number of threads.
void CorrectionsLoop(benchmark::State& state) {
    HullSample& s = Sample();
    // With fewer offsets than 256 all of them are used: 100 offsets give 100 pairs.
    const std::size_t pairs = std::min<std::size_t>(256, s.offsets.size());
    TranslationCorrection correction(s.calc.context, *s.region, s.prefs.numCFOffsetVolPts);
    const Point3DFloat origin;
    for (auto _ : state)
        for (std::size_t j = 0; j < pairs; ++j)
            benchmark::DoNotOptimize(correction.OffsetIntersectVol(s.offsets[j], origin));
    state.SetItemsProcessed(state.iterations() * static_cast<long>(pairs));
}

void CorrectionsBatched(benchmark::State& state) {
    HullSample& s = Sample();
    const std::size_t pairs = std::min<std::size_t>(256, s.offsets.size());
    const auto threads = static_cast<unsigned>(state.range(0));
    // The argument must be at least 1, because the subtraction is unsigned. An argument of 15 asks
    // for 14 workers; with 1 the pool gets none and the call below receives a null pointer
    // instead.
    WorkerPool pool(threads - 1);
    // The batch writes through a bare pointer, so the vector needs its full size beforehand.
    std::vector<double> volumes(pairs);
    HullCorrectionWorkspace workspace;
    for (auto _ : state)
        HullTranslationCorrections(*s.region, s.offsets.data(), pairs, s.prefs.numCFOffsetVolPts,
                                   s.calc.context.rng, threads > 1 ? &pool : nullptr, workspace,
                                   volumes.data());
    state.SetItemsProcessed(state.iterations() * static_cast<long>(pairs));
}

BENCHMARK(GridBuild)->Unit(benchmark::kMillisecond);
BENCHMARK(PointTest<false>)->Name("PointTest/Facets");
BENCHMARK(PointTest<true>)->Name("PointTest/Grid");
BENCHMARK(FacetTest<false>)->Name("FacetTest/Facets");
BENCHMARK(FacetTest<true>)->Name("FacetTest/Grid");
BENCHMARK(NearestSide<false>)->Name("NearestSide/Facets");
BENCHMARK(NearestSide<true>)->Name("NearestSide/Grid");
BENCHMARK(CorrectionsLoop)->Name("TranslationCorrections/Loop")->Unit(benchmark::kMillisecond);
BENCHMARK(CorrectionsBatched)
    ->Name("TranslationCorrections/Batched")
    ->Arg(1)
    ->Arg(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale

// Stands outside the namespaces because it expands to main, which has to be global.
BENCHMARK_MAIN();
