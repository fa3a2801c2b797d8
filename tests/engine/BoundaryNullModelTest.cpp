// The null model of a region drawn around the data: a Poisson pattern
// analysed in its own convex hull must lie inside its pointwise envelopes
// about as often as one in a stated box. When every crystal is placed at
// random (the earlier model) the hull's vertices, on its boundary by
// construction, make the simulations' interior denser than the data's, and
// the pattern leaves its bands at most distances.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>

#include "core/Format.h"
#include "core/Rand48.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "io/DistanceFunctionsReader.h"
#include "io/ResultsReader.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

constexpr int kCrystals = 150;
constexpr int kPatterns = 2;

// A Poisson pattern of tiny crystals in the ball of radius 1 about (1, 1, 1)
// without stated bounds (its region is the hull), or in the stated box
// [0, 2]^3.
std::string WritePattern(const TempDir& dir, bool ball, int seed) {
    const std::string name = FormatC("%s%d.Int", ball ? "ball" : "box", seed);
    Rand48 rng(seed);
    std::ofstream out(dir.file(name));
    out << "Poisson pattern\nPoisson centres, tiny radii\nNumber of crystals:\t" << kCrystals
        << "\nTotal volume:\t" << FormatC("%.5f", ball ? 4.18879 : 8.0) << '\n';
    if (!ball) out << "Bounds:\t0.000\t0.000\t0.000\t2.000\t2.000\t2.000\n";
    for (int i = 1; i <= kCrystals;) {
        const double x = 2 * rng.Next() - 1, y = 2 * rng.Next() - 1, z = 2 * rng.Next() - 1;
        if (ball && x * x + y * y + z * z > 1) continue;
        out << FormatC("%d\t%.6f\t%.6f\t%.6f\t0.00100\t1\t%d\n", i, x + 1, y + 1, z + 1, i);
        ++i;
    }
    return dir.file(name);
}

struct Excursions {
    int outside = 0, distances = 0;
    int crystalsUsed = 0;
    double fraction() const { return distances ? static_cast<double>(outside) / distances : 0; }
};

void Count(const std::vector<double>& value, const std::vector<double>& lo,
           const std::vector<double>& hi, Excursions& e) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (std::isnan(value[i]) || std::isnan(lo[i]) || std::isnan(hi[i])) continue;
        ++e.distances;
        if (value[i] < lo[i] || value[i] > hi[i]) ++e.outside;
    }
}

// L and F of the patterns against their pointwise envelopes.
Excursions AnalysePatterns(bool ball, bool keepBoundaryCrystals) {
    TempDir dir;
    PrefStruct prefs = DefaultPrefs();
    prefs.sampleShape = 0;
    prefs.numEnvelopeRuns = 19;
    prefs.doQuadrat = false;
    prefs.doRandomPt = false;
    RecordingHost host;
    host.prefs = &prefs;
    host.logDir = dir.path().string();
    Excursions e;
    for (int seed = 1; seed <= kPatterns; ++seed) {
        const std::string path = WritePattern(dir, ball, seed);
        Calculator calc(&host, &prefs);
        calc.threads = 4;
        calc.distanceFunctions = true;
        calc.context.keepBoundaryCrystals = keepBoundaryCrystals;
        EXPECT_TRUE(calc.runAnalysis({path}, ""));
        const ResultsData results = ReadResultsFile(path.substr(0, path.size() - 4) + ".Korvale");
        const CorrelationSection& cf = results.correlation;
        const std::size_t L = static_cast<std::size_t>(ResultsCurveIndex("L"));
        Count(cf.values(L), cf.firstEnvelope(L), cf.secondEnvelope(L), e);
        const DistanceFunctions gfj = *ReadDistanceFunctionsBeside(results);
        Count(gfj.require("F_rs"), gfj.require("F_rs_lo"), gfj.require("F_rs_hi"), e);
        e.crystalsUsed += static_cast<int>(results.find("num_crystals")->value);
    }
    return e;
}

TEST(BoundaryNullModel, PoissonPatternInItsHullLeavesItsBandsAsRarelyAsInABox) {
    const Excursions box = AnalysePatterns(false, true);
    const Excursions hull = AnalysePatterns(true, true);
    const Excursions earlier = AnalysePatterns(true, false);
    ASSERT_GT(box.distances, 100);
    ASSERT_GT(hull.distances, 100);
    // Tolerant: a few patterns with 19 simulations each scatter.
    EXPECT_LE(hull.fraction(), box.fraction() + 0.15)
        << hull.outside << " of " << hull.distances << " in the hull, " << box.outside << " of "
        << box.distances << " in the box";
    // Every centre of the hull's patterns is used, the vertices too.
    EXPECT_EQ(hull.crystalsUsed, kPatterns * kCrystals);
    // The check tells the earlier model's fault apart.
    EXPECT_GT(earlier.fraction(), box.fraction() + 0.25)
        << earlier.outside << " of " << earlier.distances;
    EXPECT_LT(earlier.crystalsUsed, kPatterns * kCrystals);
}

}  // namespace
}  // namespace korvale
