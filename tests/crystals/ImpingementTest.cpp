#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "crystals/CrystalArray.h"
#include "crystals/Impingement.h"
#include "crystals/OverlapIndex.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "stats/Stats.h"
#include "support/RecordingHost.h"
#include "support/Spheres.h"

namespace korvale {
namespace {

using testing::kPiT;
using testing::Sphere;
using testing::Xl;

double Cap(double h, double r) { return kPiT * h * h * (3 * r - h) / 3; }

struct Engine {
    testing::RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    Calculator calc{&host, &prefs};
    CrystalArray xls{600};

    void Add(const std::vector<Crystal>& crystals) {
        for (const Crystal& c : crystals) xls.PushXl(c);
        xls.RebuildList();
    }
    // The impingement correction with the settings' tolerances.
    void Correct() {
        StoreImpingementCorrection(
            ImpingementCorrectionOf(calc.context, ImpingementOptionsFrom(prefs), xls), xls);
    }
};

// Each case: two crystals, the cut volumes of both by the volume stage's rule
// and by the impingement rule, and the engulfed count, all worked out by hand.
struct PairCase {
    const char* name;
    Crystal a, b;
    double xlVolA, xlVolB;            // CorrectedXlVol
    double crystalVolA, crystalVolB;  // CorrectedCrystalVolume
    int engulfed;
};

TEST(CutVolume, PairsAgainstHandComputedCaps) {
    // r = 1 at d = 1: c = 0.5, cap height 0.5.
    const double halfOverlap = Sphere(1) - Cap(0.5, 1);
    // r = 1 and 3 at d = 2.5: for the small one c = -0.35, the volume stage
    // takes the cap of height 0.65, the impingement rule nothing; for the
    // large one c = 0.95, cap height 0.15.
    const double smallCut = Sphere(1) - Cap(0.65, 1);
    const double largeCut = Sphere(3) - Cap(0.15, 3);
    // r = 1 and 1.25 at d = 0.75: c = 0 exactly for the small one (half the
    // sphere goes); for the large one c = 0.6, cap height 0.5.
    const double halfSphere = Sphere(1) / 2;
    const double largeHalfCut = Sphere(1.25) - Cap(0.5, 1.25);

    const PairCase cases[] = {
        {"overlap d=1", Xl(0, 0, 0, 1), Xl(1, 0, 0, 1), halfOverlap, halfOverlap, halfOverlap,
         halfOverlap, 0},
        {"touching", Xl(0, 0, 0, 1), Xl(2, 0, 0, 1), Sphere(1), Sphere(1), Sphere(1), Sphere(1), 0},
        {"engulfed", Xl(0, 0, 0, 0.2), Xl(0.1, 0, 0, 1), 0, Sphere(1), 0, Sphere(1), 1},
        {"plane behind centre", Xl(0, 0, 0, 1), Xl(0, 2.5, 0, 3), smallCut, largeCut, Sphere(1),
         largeCut, 0},
        {"plane through centre", Xl(0, 0, 0, 1), Xl(0, 0, 0.75, 1.25), halfSphere, largeHalfCut,
         halfSphere, largeHalfCut, 0},
        // A negative radius: no volume and no cut for the volume stage; the
        // impingement rule works on absolute radii on both sides.
        {"negative radius", Xl(0, 0, 0, -1), Xl(1, 0, 0, 1), 0, Sphere(1), halfOverlap, halfOverlap,
         0},
    };
    for (const PairCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        Engine e;
        e.Add({pc.a, pc.b});
        Stats stats(true);
        EXPECT_NEAR(CorrectedXlVol(stats.numEngulfed, e.xls, 0, e.xls.xls[0]), pc.xlVolA, 1e-12);
        EXPECT_NEAR(CorrectedXlVol(stats.numEngulfed, e.xls, 1, e.xls.xls[1]), pc.xlVolB, 1e-12);
        EXPECT_EQ(stats.numEngulfed, pc.engulfed);
        EXPECT_NEAR(e.xls.CorrectedCrystalVolume(e.xls.xls[0]), pc.crystalVolA, 1e-12);
        EXPECT_NEAR(e.xls.CorrectedCrystalVolume(e.xls.xls[1]), pc.crystalVolB, 1e-12);
    }
}

TEST(CutVolume, CapsOfSeveralNeighboursAddUpAndNeverGoNegative) {
    Engine e;
    // Two neighbours at d = 1 on opposite sides: two caps of height 0.5.
    e.Add({Xl(0, 0, 0, 1), Xl(1, 0, 0, 1), Xl(-1, 0, 0, 1)});
    Stats stats(true);
    EXPECT_NEAR(CorrectedXlVol(stats.numEngulfed, e.xls, 0, e.xls.xls[0]),
                Sphere(1) - 2 * Cap(0.5, 1), 1e-12);

    // Six neighbours at d = 0.2 each take a large cap: the sum exceeds the
    // sphere and the volume is clamped at 0.
    Engine crowded;
    crowded.Add({Xl(0, 0, 0, 1), Xl(0.2, 0, 0, 1), Xl(-0.2, 0, 0, 1), Xl(0, 0.2, 0, 1),
                 Xl(0, -0.2, 0, 1), Xl(0, 0, 0.2, 1), Xl(0, 0, -0.2, 1)});
    EXPECT_EQ(CorrectedXlVol(stats.numEngulfed, crowded.xls, 0, crowded.xls.xls[0]), 0.0);
    EXPECT_EQ(crowded.xls.CorrectedCrystalVolume(crowded.xls.xls[0]), 0.0);
}

TEST(CutVolume, VolumeStageAgreesWithABruteForceIntegration) {
    // Points of the first sphere on its own side of the plane of the circle
    // in which the two spheres meet, counted on a fine grid.
    Engine e;
    e.Add({Xl(0, 0, 0, 1), Xl(1.2, 0, 0, 0.8)});
    const double d = 1.2, r = 1, rn = 0.8;
    const double plane = (d * d + r * r - rn * rn) / (2 * d);
    const int n = 160;
    const double step = 2.0 / n;
    long inside = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < n; ++k) {
                double x = -1 + (i + 0.5) * step, y = -1 + (j + 0.5) * step,
                       z = -1 + (k + 0.5) * step;
                if (x * x + y * y + z * z < 1 && x < plane) ++inside;
            }
    Stats stats(true);
    EXPECT_NEAR(CorrectedXlVol(stats.numEngulfed, e.xls, 0, e.xls.xls[0]),
                inside * step * step * step, 2e-3);
}

// The cut volume of a sphere of radius R with one neighbour of radius rn at
// distance d, as the impingement rule defines it.
double CutByOne(double R, double rn, double d) {
    if (!(R + rn > d)) return Sphere(R);
    const double c = (d * d + R * R - rn * rn) / (2 * d * R);
    return c > 0 ? Sphere(R) - Cap((1 - c) * R, R) : Sphere(R);
}

TEST(ImpingementCorrection, EnlargesRadiiUntilCutVolumesMatchActualVolumes) {
    Engine e;
    e.prefs.impingementMeanErr = 0.1;
    e.prefs.impingementMaxErr = 20;
    Crystal a = Xl(0, 0, 0, 1), b = Xl(1.5, 0, 0, -1);  // b keeps its negative sign
    for (Crystal* c : {&a, &b}) c->vact = c->vext = Sphere(1);
    e.Add({a, b});
    e.Correct();

    const Crystal& A = e.xls.xls[0];
    const Crystal& B = e.xls.xls[1];
    EXPECT_GT(A.r, 1.0);
    EXPECT_LT(B.r, -1.0);
    EXPECT_NEAR(A.r, -B.r, 1e-12);
    // vact untouched; vext is the sphere of the new radius.
    EXPECT_EQ(A.vact, Sphere(1));
    EXPECT_NEAR(A.vext, Sphere(A.r), 1e-12);
    // The enlarged sphere, cut by its enlarged neighbour, holds the actual
    // volume within the mean tolerance (0.1 %) plus one pass of slack.
    const double cut = CutByOne(A.r, -B.r, 1.5);
    EXPECT_NEAR(cut / A.vact, 1.0, 2e-3);
}

TEST(ImpingementCorrection, EngulfedCrystalsAndEmptyArraysChangeNothing) {
    Engine empty;
    EXPECT_NO_THROW(empty.Correct());

    Engine e;
    Crystal small = Xl(0.1, 0, 0, 0.2), large = Xl(0, 0, 0, 1);
    small.vact = small.vext = Sphere(0.2);
    large.vact = large.vext = Sphere(1);
    e.Add({small, large});
    e.Correct();
    EXPECT_NEAR(e.xls.xls[0].r, 0.2, 1e-12);
    EXPECT_NEAR(e.xls.xls[1].r, 1.0, 1e-12);
    EXPECT_EQ(e.xls.xls[0].vext, Sphere(0.2));
}

struct IntersectCase {
    const char* name;
    bool filter, placement, dc;
    double crit1, crit2, F, beta;
    Crystal candidate;
    int expected;
};

TEST(CrystalIntersects, ReturnCodes) {
    // One crystal of radius 1 at the origin in every case.
    const IntersectCase cases[] = {
        // Without criteria: only a sphere inside the other is refused.
        {"same centre, same radius", false, true, false, 0.85, 3, 0.1, 1, Xl(0, 0, 0, 1), 3},
        {"inside", false, true, false, 0.85, 3, 0.1, 1, Xl(0.4, 0, 0, 0.5), 3},
        {"overlap accepted", false, true, false, 2.5, 9, 0.1, 1, Xl(1.5, 0, 0, 1), 0},
        {"criteria need placement", true, false, false, 2.5, 9, 0.1, 1, Xl(1.5, 0, 0, 1), 0},
        // Diffusion-controlled spacing: limit F^(-1/3) |rn - r| beta = 2 * 0.5.
        {"dc limit refused", false, true, true, 0.85, 3, 0.125, 1, Xl(0.9, 0, 0, 0.5), 3},
        {"dc limit accepted", false, true, true, 0.85, 3, 0.125, 1, Xl(1.1, 0, 0, 0.5), 0},
        {"dc beta 0 coincident", false, true, true, 0.85, 3, 0.125, 0, Xl(0, 0, 0, 0.5), 3},
        {"dc beta 0 apart", false, true, true, 0.85, 3, 0.125, 0, Xl(0.01, 0, 0, 0.5), 0},
        // With criteria: x0 = 0.75 for equal radii at d = 1.5.
        {"criteria pass", true, true, false, 0.85, 3, 0.1, 1, Xl(1.5, 0, 0, 1), 0},
        {"criterion 1", true, true, false, 2.5, 3, 0.1, 1, Xl(1.5, 0, 0, 1), 1},
        // r = 0.3 at d = 1.2: 0.3 * a2 against 1 + 1.2 + 0.3 = 2.5.
        {"criterion 2", true, true, false, 0.85, 9, 0.1, 1, Xl(1.2, 0, 0, 0.3), 2},
        {"criterion 2 passes", true, true, false, 0.85, 8, 0.1, 1, Xl(1.2, 0, 0, 0.3), 0},
        {"criteria inside", true, true, false, 0.85, 3, 0.1, 1, Xl(0.4, 0, 0, 0.5), 3},
        {"criteria apart", true, true, false, 2.5, 9, 0.1, 1, Xl(2.5, 0, 0, 1), 0},
        {"criteria skipped under dc", true, true, true, 2.5, 9, 0.125, 1, Xl(1.5, 0, 0, 1), 0},
    };
    for (const IntersectCase& ic : cases) {
        SCOPED_TRACE(ic.name);
        Engine e;
        e.prefs.observabilityFilter = ic.filter;
        e.prefs.makeDCEnv = ic.dc;
        e.prefs.crit1Factor = ic.crit1;
        e.prefs.crit2Factor = ic.crit2;
        EXPECT_EQ(e.xls.CrystalIntersects(PlacementTestOptionsFrom(e.prefs), ic.candidate,
                                          ic.placement, ic.F, ic.beta),
                  0);  // empty
        e.Add({Xl(0, 0, 0, 1)});
        EXPECT_EQ(e.xls.CrystalIntersects(PlacementTestOptionsFrom(e.prefs), ic.candidate,
                                          ic.placement, ic.F, ic.beta),
                  ic.expected);
    }
}

TEST(CrystalIntersects, StopsAtTheFirstFailureInIndexOrder) {
    Engine e;
    e.prefs.observabilityFilter = true;
    e.prefs.makeDCEnv = false;
    e.prefs.crit1Factor = 0.85;
    e.prefs.crit2Factor = 9;
    // The first crystal fails criterion 2, the second would refuse the
    // candidate as lying inside it.
    e.Add({Xl(0, 0, 0, 1), Xl(1.2, 0, 0, 2)});
    EXPECT_EQ(e.xls.CrystalIntersects(PlacementTestOptionsFrom(e.prefs), Xl(1.2, 0, 0, 0.3), true,
                                      0.1, 1),
              2);
}

}  // namespace
}  // namespace korvale
