// Every point's partners through the partner grid, query by query ("OneByOne",
// sorting each query's candidates) and as one run of queries in index order
// ("InOrder", every list made at once), for n points evenly in a unit cube
// with a reach that gives each about 180 partners. Compare within one run:
//   korvale_partner_bench --benchmark_filter='/3000'
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Point3DFloat.h"
#include "core/Rand48.h"
#include "crystals/PartnerGrid.h"

namespace korvale {
namespace {

void AllPartners(benchmark::State& state, bool inOrder) {
    const auto n = static_cast<std::size_t>(state.range(0));
    Rand48 rng(11);
    std::vector<Point3DFloat> points(n);
    for (Point3DFloat& p : points) p = {rng.Next(), rng.Next(), rng.Next()};
    const double reach = std::cbrt(180.0 / (4.18879 * static_cast<double>(n)));
    PartnerGrid grid;
    PartnerGrid::Scratch scratch;
    scratch.inOrder = inOrder;
    std::vector<std::int32_t> index(n + 2);
    std::vector<double> squared(n + 2);
    std::size_t pairs = 0;
    for (auto _ : state) {
        grid.Build(points.data(), n, reach);
        for (std::size_t i = 0; i < n; ++i)
            pairs += grid.Partners(i, index.data(), squared.data(), scratch);
        benchmark::DoNotOptimize(pairs);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * n));
}

void OneByOne(benchmark::State& state) { AllPartners(state, false); }
void InOrder(benchmark::State& state) { AllPartners(state, true); }

// (From about 6000 points on, the pairs are more than a scratch lists at
// once, and InOrder queries one by one too.)
BENCHMARK(OneByOne)->Arg(1000)->Arg(3000)->Arg(5000);
BENCHMARK(InOrder)->Arg(1000)->Arg(3000)->Arg(5000);

}  // namespace
}  // namespace korvale

BENCHMARK_MAIN();
