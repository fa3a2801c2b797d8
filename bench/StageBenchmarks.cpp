// The hot stages of an analysis on generated datasets of 1000 to 20000
// crystals, each through the spatial index ("Indexed") and through the
// straightforward all-pairs scans ("Plain"). The arguments are the number of
// crystals and the threads the indexed stages may use. Pick with, for
// instance, --benchmark_filter='Plain/1000' or --benchmark_filter='Indexed/5000/1'.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "core/Format.h"
#include "core/Host.h"
#include "core/ParallelFor.h"
#include "core/Rand48.h"
#include "crystals/CrystalArray.h"
#include "crystals/Impingement.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "engine/SilentHost.h"
#include "geometry/BoundingBox.h"
#include "geometry/PrimitiveFitting.h"
#include "io/IntegrateReader.h"
#include "io/stringFile.h"
#include "stats/CorrelationFunctions.h"
#include "stats/CorrelationOptions.h"
#include "stats/DistanceFunctions.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/QuadratTests.h"
#include "stats/RandomSimulation.h"
#include "stats/SingleScaleStats.h"
#include "stats/Stats.h"
#include "stats/VolumeFraction.h"

namespace korvale {
namespace {

// An Integrate file of n crystals at 50 per cm^3 in a stated cube: random
// sequential placement, lognormal-like radii in 0.02 .. 0.2 cm, each crystal
// overlapping earlier ones by at most 30 % of the smaller radius.
std::string DatasetText(int n) {
    // The seed depends on n, so each size has its own sequence, repeated exactly whenever that
    // size is generated.
    Rand48 rng(20240611 + n);
    // The volume is n / 50, so 1000 crystals fill 20 cm^3 and the side is about 2.714 cm.
    const double side = std::cbrt(n / 50.0);
    // The cell is twice the largest radius of 0.2. Crystals that touch have centres at most 0.4
    // apart, so their cells differ by one at most along each axis and the 27 cells searched below
    // are enough. A larger radius cap needs a larger cell.
    const double cell = 0.4;
    std::map<std::tuple<int, int, int>, std::vector<int>> grid;
    std::vector<std::array<double, 4>> xls;
    // The cast truncates towards zero, which equals rounding down here because no coordinate is
    // negative.
    auto key = [&](double x, double y, double z) {
        return std::make_tuple(static_cast<int>(x / cell), static_cast<int>(y / cell),
                               static_cast<int>(z / cell));
    };
    // Runs until n crystals have been accepted. A rejected candidate is dropped entirely, and the
    // next try draws a new radius as well as a new position.
    while (static_cast<int>(xls.size()) < n) {
        // exp of a sum of uniforms: roughly lognormal around 0.06 cm
        const double u = rng.Next() + rng.Next() + rng.Next() - 1.5;
        // With uniforms between 0 and 1, u lies between -1.5 and 1.5, so the exponential gives
        // about 0.016 to 0.231 before the limits cut it to 0.02 and 0.2. A u of 0 gives 0.06.
        const double r = std::fmin(0.2, std::fmax(0.02, 0.06 * std::exp(0.9 * u)));
        // Centres keep 0.005 away from every face, so they stay inside the stated bounds after
        // rounding to five decimals. Crystals themselves may reach beyond the cube.
        const double x = 0.005 + (side - 0.01) * rng.Next(), y = 0.005 + (side - 0.01) * rng.Next(),
                     z = 0.005 + (side - 0.01) * rng.Next();
        auto [kx, ky, kz] = key(x, y, z);
        bool ok = true;
        // The break further down leaves only the innermost loop; the tests of ok end the three
        // outer ones.
        for (int dx = -1; dx <= 1 && ok; ++dx)
            for (int dy = -1; dy <= 1 && ok; ++dy)
                for (int dz = -1; dz <= 1 && ok; ++dz) {
                    // Uses find rather than the index operator, which would add an empty cell for
                    // every place looked at.
                    auto found = grid.find({kx + dx, ky + dy, kz + dz});
                    if (found == grid.end()) continue;
                    for (int j : found->second) {
                        const auto& o = xls[static_cast<std::size_t>(j)];
                        const double d =
                            std::sqrt((o[0] - x) * (o[0] - x) + (o[1] - y) * (o[1] - y) +
                                      (o[2] - z) * (o[2] - z));
                        // Radii of 0.1 and 0.05 may overlap by 0.3 * 0.05 = 0.015, so centres
                        // closer than 0.135 are rejected.
                        if (d < r + o[3] - 0.3 * std::fmin(r, o[3])) {
                            ok = false;
                            break;
                        }
                    }
                }
        if (!ok) continue;
        // The current size is the index the new crystal is about to get, so this line has to come
        // before the push_back.
        grid[{kx, ky, kz}].push_back(static_cast<int>(xls.size()));
        xls.push_back({x, y, z, r});
    }
    std::string text = "Benchmark dataset\nMeasured benchmark crystals\nNumber of crystals:\t" +
                       std::to_string(n) + "\nTotal volume:\t" + FormatF(side * side * side) +
                       "\nBounds:\t0\t0\t0\t" + FormatF(side) + "\t" + FormatF(side) + "\t" +
                       FormatF(side) + "\n";
    for (int i = 0; i < n; ++i) {
        const auto& c = xls[static_cast<std::size_t>(i)];
        text +=
            FormatC("%d\t%.5f\t%.5f\t%.5f\t%.5f\t0\t%d\n", i + 1, c[0], c[1], c[2], c[3], i + 1);
    }
    return text;
}

// One dataset reduced up to its statistics, ready for any stage to rerun.
struct Sample {
    // calc is given pointers to the two members above it, so a Sample should stay at one address;
    // SampleFor keeps each one behind a unique_ptr for its whole life.
    PrefStruct prefs = DefaultPrefs();
    SilentHost host;
    Calculator calc{&host, &prefs};
    std::string path;
    std::unique_ptr<stringFile> file;
    std::unique_ptr<BoundingBox> region;
    Stats stats{true};

    explicit Sample(int n, bool plain) {
        // The path is chosen before any step uses the context.
        calc.straightforward = plain;
        path = (std::filesystem::temp_directory_path() /
                ("korvale-bench-" + std::to_string(n) + ".Int"))
                   .string();
        // An existing file is used again, by the other path's sample of the same size and by later
        // runs. After a change to DatasetText, the old files in the temporary folder must be
        // deleted for it to take effect.
        if (!std::filesystem::exists(path)) {
            stringFile out(true, path);
            out.putOneLine(DatasetText(n));
            out.writeToFile();
        }
        calc.ReseedGenerators();
        file = std::make_unique<stringFile>(false, path);
        region = std::make_unique<BoundingBox>(ReadRegion(calc.context, *file));
        stats.crit1Setting = prefs.crit1Factor;
        stats.crit2Setting = prefs.crit2Factor;
        FindBestPrimitive(calc.context, PrimitiveOptionsFrom(calc.context.prefs), *region);
        calc.AdaptToPrimitiveBox(&stats, region.get());
        calc.calcStats(&stats, region.get(), nullptr);
    }
};

// One sample per size and path, made on first use.
Sample& SampleFor(int n, bool plain) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Sample>> samples;
    // The index operator inserts a null pointer for a new key, and the next line fills it. Indexed
    // and plain runs of the same size have separate samples.
    auto& s = samples[{n, plain}];
    if (!s) s = std::make_unique<Sample>(n, plain);
    return *s;
}

// The sample of the benchmark's size, set to its thread count.
Sample& SampleFor(const benchmark::State& state, bool plain) {
    Sample& s = SampleFor(static_cast<int>(state.range(0)), plain);
    // Runs with different thread counts share one sample, so the count has to be set again each
    // time. Plain runs ignore the argument and use one thread.
    s.calc.threads = plain ? 1u : static_cast<unsigned>(state.range(1));
    return s;
}

template <bool Plain>
void Neighbours(benchmark::State& state) {
    // Each iteration repeats the stage on the sample's own region, which is not restored between
    // iterations.
    Sample& s = SampleFor(state, Plain);
    for (auto _ : state) ComputeNeighbors(s.calc.context, *s.region, nullptr);
}

template <bool Plain>
void CutVolumes(benchmark::State& state) {
    Sample& s = SampleFor(state, Plain);
    for (auto _ : state) {
        // Both halves of the stage are timed, computing the volumes and storing them in the
        // crystals and stats.
        CrystalArray& xls = *s.region->crystals;
        StoreCrystalVolumes(CrystalVolumesOf(s.calc.context, xls, s.stats.growthType), xls,
                            s.stats);
    }
}

template <bool Plain>
void Quadrat(benchmark::State& state) {
    Sample& s = SampleFor(state, Plain);
    for (auto _ : state)
        ComputeQuadrat(s.calc.context, QuadratOptionsFrom(s.prefs), s.stats, *s.region, nullptr);
}

template <bool Plain>
void RandomPoints(benchmark::State& state) {
    Sample& s = SampleFor(state, Plain);
    for (auto _ : state)
        ComputeRandomPt(s.calc.context, RandomPointOptionsFrom(s.prefs), s.stats, *s.region,
                        nullptr);
}

template <bool Plain>
void VolumeFraction(benchmark::State& state) {
    Sample& s = SampleFor(state, Plain);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetVolumeFraction(s.calc.context, *s.region, s.stats.maxRadius,
                                                   s.prefs.MCReps, nullptr));
}

template <bool Plain>
void CorrelationFunctions(benchmark::State& state) {
    Sample& s = SampleFor(state, Plain);
    // A copy, not a reference, because SetCFParams works on the same stats inside the loop. The
    // distances are put back after that call and before the timer resumes, so every iteration
    // computes at the same ones.
    const std::vector<double> distances = s.stats.testDistances;
    const short n = s.stats.numTestDistances;
    for (auto _ : state) {
        state.PauseTiming();
        s.stats.SetCFParams(n, s.stats.useSigmas);
        s.stats.testDistances = distances;
        state.ResumeTiming();
        ComputeCFs_Both(s.calc.context, CorrelationOptionsFrom(s.calc.context.prefs), s.stats,
                        *s.region, nullptr);
    }
}

template <bool Plain>
void Placement(benchmark::State& state) {
    Sample& s = SampleFor(state, Plain);
    // The simulation is given a copy of the region, made once before the loop and used by every
    // iteration.
    BoundingBox sim(*s.region);
    std::vector<double> radii;
    for (const Crystal& xl : s.region->crystals->xls) radii.push_back(xl.r);
    // Sorting through reverse iterators puts the radii in descending order: 0.05, 0.2, 0.1 becomes
    // 0.2, 0.1, 0.05.
    std::sort(radii.rbegin(), radii.rend());
    for (auto _ : state)
        MakeRandomSimulation(s.calc.context, PlacementOptionsFrom(s.calc.context.prefs), sim, radii,
                             true, s.stats.volumeFractionMC, nullptr, 0);
}

template <bool Plain>
void Observability(benchmark::State& state) {
    Sample& s = SampleFor(state, Plain);
    for (auto _ : state) {
        state.PauseTiming();
        // Filtering merges crystals, so each iteration needs a fresh copy; otherwise the second
        // would start from an already reduced set. The copying happens while the timer is paused.
        CrystalArray xls(0);
        xls.Copy(*s.region->crystals);
        double a1 = 0, a2 = 0;
        int r1 = 0, r2 = 0;
        state.ResumeTiming();
        xls.FindObservabilityValues(s.calc.context, 1, a1, a2);
        // Strict criteria, so that many pairs merge.
        xls.FilterForObservability(s.calc.context, 0.9, 3.5, r1, r2);
    }
}

template <bool Plain>
void Impingement(benchmark::State& state) {
    Sample& s = SampleFor(state, Plain);
    for (auto _ : state) {
        state.PauseTiming();
        CrystalArray xls(0);
        xls.Copy(*s.region->crystals);
        // Both volumes start as the full sphere, 4/3 pi r^3, or about 0.00419 for a radius of 0.1.
        // They are set afresh for each iteration because the timed part stores its correction in
        // this copy.
        for (Crystal& xl : xls.xls) xl.vact = xl.vext = 4.1887902047863905 * xl.r * xl.r * xl.r;
        state.ResumeTiming();
        StoreImpingementCorrection(
            ImpingementCorrectionOf(s.calc.context, ImpingementOptionsFrom(s.prefs), xls), xls);
    }
}

// G, F and J of one pattern: the work that --distance-functions adds to the
// measured dataset and to every envelope simulation (the test grid is made
// once per dataset, as in a run).
template <bool Plain>
void DistanceFunctions(benchmark::State& state) {
    Sample& s = SampleFor(state, Plain);
    // Taken after SampleFor has set the thread count, so that the workers match the benchmark's
    // argument. The same search then serves the test grid and the estimates.
    const NearestSearch search{WorkersOf(s.calc.context), Plain};
    const TestGrid grid = MakeTestGrid(*s.region, nullptr, kTestGridCells, search.pool);
    const std::vector<double> r = DistanceFunctionDistances(s.stats.meanSeparation);
    for (auto _ : state)
        benchmark::DoNotOptimize(EstimateDistanceFunctions(s.region->crystals->xls, *s.region,
                                                           nullptr, grid, r, search));
}

// Registers both variants of a stage: 3 sizes by 3 thread counts give 9 indexed runs, and 2 sizes
// on one thread give 2 plain ones. The stage's name becomes part of the label, as in
// Neighbours/Indexed/5000/4. The last line has no semicolon because each use supplies it.
#define KORVALE_STAGE(name)                              \
    BENCHMARK(name<false>)                               \
        ->Name(#name "/Indexed")                         \
        ->ArgsProduct({{1000, 5000, 20000}, {1, 4, 15}}) \
        ->Unit(benchmark::kMillisecond);                 \
    BENCHMARK(name<true>)                                \
        ->Name(#name "/Plain")                           \
        ->ArgsProduct({{1000, 5000}, {1}})               \
        ->Unit(benchmark::kMillisecond)

// A stage listed here must be a template on a bool, where true selects the plain path. The samples
// are shared across stages, so results stored by one are still there when the next begins.
KORVALE_STAGE(Neighbours);
KORVALE_STAGE(CutVolumes);
KORVALE_STAGE(Quadrat);
KORVALE_STAGE(RandomPoints);
KORVALE_STAGE(VolumeFraction);
KORVALE_STAGE(CorrelationFunctions);
KORVALE_STAGE(Placement);
KORVALE_STAGE(Observability);
KORVALE_STAGE(Impingement);
KORVALE_STAGE(DistanceFunctions);

}  // namespace
}  // namespace korvale

BENCHMARK_MAIN();
