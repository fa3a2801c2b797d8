/*
 * Checks how observability thresholds are measured on a crystal array and how pairs that miss them
 * are merged. FindObservabilityValues reduces each overlapping pair to two ratios and answers a
 * percentile of each as a1 and a2; FilterForObservability takes such thresholds and replaces a
 * failing pair by one crystal of the same united volume. A local engine joins a recording host,
 * preferences, a calculator and the array, so that results, progress messages and log text can all
 * be compared. Crystals go in before either call, and reading the log closes it, so that comes
 * last.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "support/RecordingHost.h"
#include "support/Spheres.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::kPiT;
using testing::Sphere;
using testing::Xl;

// Volume of the union of two overlapping spheres (neither inside the other),
// from the closed form of their lens.
double UnionVolume(double R, double r, double d) {
    // Holds for |R - r| < d < R + r and needs d > 0. For R = r = 1 and d = 1.5 it gives 0.25 *
    // 8.25 / 18 = 0.1146 times pi, the same as two caps of height 0.25.
    const double lens = kPiT * (R + r - d) * (R + r - d) *
                        (d * d + 2 * d * r - 3 * r * r + 2 * d * R + 6 * r * R - 3 * R * R) /
                        (12 * d);
    return Sphere(R) + Sphere(r) - lens;
}

// An engine with a run log in a temporary folder.
struct Engine {
    // Members are destroyed in reverse order, so the folder outlives the calculator that logs into
    // it; host and prefs must likewise come before calc, which is given their addresses.
    testing::TempDir dir;
    testing::RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    Calculator calc{&host, &prefs};
    CrystalArray xls{600};

    explicit Engine(bool verbose = true) {
        // Both settings must be in place before OpenLog: logDir decides where the file goes, and
        // without verbose no file appears.
        prefs.verbose = verbose;
        host.logDir = dir.path().string();
        calc.OpenLog("sample.Int", "_Log.txt");
    }
    void Add(const std::vector<Crystal>& crystals) {
        for (const Crystal& c : crystals) xls.PushXl(c);
        // Rebuilt once after the last push, so the sorted list covers every crystal added.
        xls.RebuildList();
    }
    std::string Log() {
        // Closing first makes sure the whole text is in the file before it is read.
        calc.CloseLog();
        return testing::TempDir::read(dir.file("sample.Int_Log.txt"));
    }
};

TEST(ObservabilityValues, OnePairGivesItsOwnCriteria) {
    Engine e;
    // r = 1 at d = 1.5: x0 = 0.75, q1 = 2, q2 = 3.5. A far crystal adds no pair.
    e.Add({Xl(0, 0, 0, 1), Xl(1.5, 0, 0, 1), Xl(10, 0, 0, 1)});
    double a1 = -1, a2 = -1;
    e.xls.FindObservabilityValues(e.calc.context, 1, a1, a2);
    EXPECT_DOUBLE_EQ(a1, 2.0);
    EXPECT_DOUBLE_EQ(a2, 3.5);
    ASSERT_FALSE(e.host.setups.empty());
    EXPECT_EQ(e.host.setups[0].progMessage, "Determining observability criteria");
    // The progress range is the number of crystals, 3, whereas the "1 impinged crystals" in the
    // log counts pairs.
    EXPECT_EQ(e.host.setups[0].max, 3);
    EXPECT_EQ(e.Log(),
              "Measured Observability Values for 1 impinged crystals.\n"
              "Observability criteria used are: a1=2, and a2=3.5.\n");
}

TEST(ObservabilityValues, PercentileIndexOverSortedLists) {
    // 250 separate pairs, unequal radii so q1 varies as well; the pairs are
    // laid out in an order unrelated to their values.
    std::vector<Crystal> crystals;
    std::vector<double> q1s, q2s;
    for (int p = 0; p < 250; ++p) {
        // 97 and 250 share no factor, so v takes each value from 0 to 249 once and every d is
        // different; the same goes for 31 and rS. With d from 0.6 to 1.098 and rS from 0.5 to
        // 0.749, each pair overlaps without one sphere holding the other, and the spacing of 10
        // keeps pairs apart.
        const int v = (p * 97) % 250;
        const double d = 0.6 + 0.002 * v;
        const double rS = 0.5 + 0.001 * ((p * 31) % 250);
        crystals.push_back(Xl(10.0 * p, 0, 0, 1));
        crystals.push_back(Xl(10.0 * p + d, 0, 0, rS));
        // x0 is the distance from the larger centre to the plane where the spheres meet. For p =
        // 0, d = 0.6 and rS = 0.5 give x0 = 0.925, q1 = 0.649 and q2 = 4.2.
        const double x0 = (d * d + 1 - rS * rS) / (2 * d);
        q1s.push_back(d / x0);
        q2s.push_back((1 + d + rS) / rS);
    }
    // Each list is sorted on its own, so a1 and a2 may come from different pairs.
    std::sort(q1s.begin(), q1s.end());
    std::sort(q2s.begin(), q2s.end());

    // The index is percent * 250 / 100 cut to a whole number and held at 249: 1 gives 2.5 and so
    // 2, 99.9 gives 249.75 and so 249, and 100 or more would run past the end.
    struct Case {
        double percent;
        std::size_t index;
    } cases[] = {{1, 2}, {0, 0}, {50, 125}, {99.9, 249}, {100, 249}, {250, 249}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.percent);
        Engine e(false);
        e.Add(crystals);
        double a1 = 0, a2 = 0;
        e.xls.FindObservabilityValues(e.calc.context, c.percent, a1, a2);
        // Distinct values lie more than 1e-6 apart.
        EXPECT_NEAR(a1, q1s[c.index], 1e-9);
        EXPECT_NEAR(a2, q2s[c.index], 1e-9);
    }
}

TEST(ObservabilityValues, NoOverlappingPairMergesNothingAndSaysSo) {
    Engine e;
    // Touching crystals do not overlap.
    e.Add({Xl(0, 0, 0, 1), Xl(2, 0, 0, 1), Xl(0, 5, 0, 0.5)});
    double a1 = -1, a2 = -1;
    e.xls.FindObservabilityValues(e.calc.context, 1, a1, a2);
    // The starting -1 shows that both outputs are written, as 0, even when there is no pair to
    // measure.
    EXPECT_EQ(a1, 0.0);
    EXPECT_EQ(a2, 0.0);
    int r1 = 0, r2 = 0;
    e.xls.FilterForObservability(e.calc.context, a1, a2, r1, r2);
    EXPECT_EQ(e.xls.size(), 3u);
    const std::string log = e.Log();
    EXPECT_NE(log.find("Measured Observability Values for 0 impinged crystals.\n"
                       "Observability criteria used are: a1=0, and a2=0.\n"),
              std::string::npos);

    Engine empty(false);
    EXPECT_NO_THROW(empty.xls.FindObservabilityValues(empty.calc.context, 1, a1, a2));
}

TEST(ObservabilityFilter, PassingPairsStay) {
    Engine e;
    e.Add({Xl(0, 0, 0, 1), Xl(1.5, 0, 0, 1)});
    // Unequal, nonzero starting values reveal a counter that is reset or swapped.
    int r1 = 5, r2 = 7;
    // The pair has q1 = 2 and q2 = 3.5, above both thresholds.
    e.xls.FilterForObservability(e.calc.context, 0.85, 3.0, r1, r2);
    EXPECT_EQ(e.xls.size(), 2u);
    EXPECT_EQ(r1, 5);  // the counters are left alone
    EXPECT_EQ(r2, 7);
    EXPECT_EQ(e.host.setups.back().progMessage, "Removing unobservable crystals");
    EXPECT_EQ(e.Log(),
              "Beginning Observability Filter\n"
              "Removing illegal crystals: Started with 2 crystals.\n");
}

struct MergeCase {
    const char* name;
    Crystal a, b;
    double a1, a2;
    int criterion;
};

TEST(ObservabilityFilter, FailingPairBecomesOneCrystalOfTheUnionVolume) {
    const MergeCase cases[] = {
        {"criterion 1, equal radii", Xl(0, 0, 0, 1), Xl(1.5, 0, 0, 1), 2.5, 3.0, 1},
        // L is the second crystal; 0.3 * 9 > 1 + 1.2 + 0.3.
        {"criterion 2, small first", Xl(0, 0, 0, 0.3), Xl(0, 1.2, 0, 1), 0.85, 9.0, 2},
    };
    for (const MergeCase& mc : cases) {
        SCOPED_TRACE(mc.name);
        Engine e;
        e.Add({mc.a, mc.b, Xl(20, 20, 20, 1)});
        int r1 = 0, r2 = 0;
        e.xls.FilterForObservability(e.calc.context, mc.a1, mc.a2, r1, r2);
        ASSERT_EQ(e.xls.size(), 2u);
        // The untouched crystal moves down; the merged one is appended.
        EXPECT_EQ(e.xls.xls[0].center.x, 20.0);
        const Crystal& C = e.xls.xls[1];
        const double R = std::max(mc.a.r, mc.b.r), r = std::min(mc.a.r, mc.b.r);
        const double d = mc.a.center.Distance(mc.b.center);
        // The overlap counts once: two unit spheres at d = 1.5 become one of radius about 1.242.
        EXPECT_NEAR(Sphere(C.r), UnionVolume(R, r, d), 1e-12);
        // Volume-weighted centroid.
        const double wa = Sphere(mc.a.r), wb = Sphere(mc.b.r);
        EXPECT_NEAR(C.center.x, (mc.a.center.x * wa + mc.b.center.x * wb) / (wa + wb), 1e-12);
        EXPECT_NEAR(C.center.y, (mc.a.center.y * wa + mc.b.center.y * wb) / (wa + wb), 1e-12);
        EXPECT_EQ(C.vact, 0.0);
        EXPECT_EQ(C.id, 0);
        EXPECT_TRUE(e.xls.VerifyList());
        EXPECT_EQ(e.xls.xList.size(), 2u);
        // The logged "number 2" is the crystal count after the merge; the new crystal's index is
        // 1.
        EXPECT_NE(
            e.Log().find("Tossed out a pair due to criterion #" + std::to_string(mc.criterion) +
                         "; numbers were 0 and 1, and added a new one, number 2\n"),
            std::string::npos);
    }
}

TEST(ObservabilityFilter, MergedCrystalsAreComparedAgain) {
    // The merged crystal sits at (0.75, 0, 0) with radius about 1.242, 1.5 away from the remaining
    // one: x0 = 0.93 and q1 = 1.61, again below 2.5.
    Engine e;
    // 0 and 1 merge first (criterion 1). The merged crystal, appended after
    // crystal 2, then overlaps crystal 2 and fails as well.
    e.Add({Xl(0, 0, 0, 1), Xl(1.5, 0, 0, 1), Xl(0.75, 1.5, 0, 1)});
    int r1 = 0, r2 = 0;
    e.xls.FilterForObservability(e.calc.context, 2.5, 3.0, r1, r2);
    EXPECT_EQ(e.xls.size(), 1u);
    const std::string log = e.Log();
    const std::size_t first = log.find("numbers were 0 and 1, and added a new one, number 2\n");
    // Crystal 2 has moved down to index 0 and the merged one is 1, so the second line names 0 and
    // 1 again; just the final number tells the two merges apart.
    const std::size_t second = log.find("numbers were 0 and 1, and added a new one, number 1\n");
    EXPECT_NE(first, std::string::npos);
    EXPECT_NE(second, std::string::npos);
    EXPECT_LT(first, second);
}

TEST(ObservabilityFilter, QuietWithoutVerbose) {
    Engine e(false);
    e.Add({Xl(0, 0, 0, 1), Xl(1.5, 0, 0, 1)});
    int r1 = 0, r2 = 0;
    e.xls.FilterForObservability(e.calc.context, 2.5, 3.0, r1, r2);
    // The merge itself must not depend on verbose; only the log does.
    EXPECT_EQ(e.xls.size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(e.dir.file("sample.Int_Log.txt")));
}

}  // namespace
}  // namespace korvale
