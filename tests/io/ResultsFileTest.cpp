/*
 * Writes a results file from hand-set statistics and compares it, byte for byte or line by line,
 * with text spelled out here. ResultsFixture holds the settings, three crystals and the
 * statistics, and its Write captures the settings, calls DoKorvaleFile and returns the bytes. The
 * expected text is put together from constants and functions for the separate sections, so a
 * change in the format has to be made in the matching section and in the tests that look up single
 * lines. Tests alter the fixture's settings or statistics before writing, because the settings are
 * captured at that point.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "io/IntegrateReader.h"
#include "io/ResultsFile.h"
#include "io/stringFile.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/Stats.h"
#include "support/RecordingHost.h"
#include "support/Spheres.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

// The largest finite double. It marks a curve value or lower limit that was never set, and its
// negative marks an upper limit that was never set.
constexpr double kBig = 1.7976931348623157e+308;

// Puts line feeds between lines but none after the last, which matches a results file that ends
// without one.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// The reverse of Join. Text ending in a line feed gives an empty last line, and empty text gives
// one empty line, so the result is never empty.
std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t lf = text.find('\n', start);
        // When no line feed is left, `lf` is npos and serves as the length, so substr takes the
        // rest of the text.
        lines.push_back(text.substr(start, lf == std::string::npos ? lf : lf - start));
        if (lf == std::string::npos) return lines;
        start = lf + 1;
    }
}

// The 63 settings lines in the settings table's order, as the defaults read,
// with `seed` 99 and `outputCrystals` YES.
const std::vector<std::string> kParameterLines = {"includeMeanCSD: NO",
                                                  "includeMaxCSD: NO",
                                                  "includeLogCSD: NO",
                                                  "includeRegCSD: NO",
                                                  "doQuadrat: YES",
                                                  "doOthers: YES",
                                                  "doRandomPt: YES",
                                                  "outputSigmas: NO",
                                                  "outputCrystals: YES",
                                                  "outputHull: NO",
                                                  "outputKorvale: YES",
                                                  "doImpingement: YES",
                                                  "doLMcfPcf: YES",
                                                  "inflateBBox: NO",
                                                  "doShave: NO",
                                                  "keepAspectRatios: YES",
                                                  "observabilityFilter: YES",
                                                  "ShaveSave: NO",
                                                  "discardNegs: YES",
                                                  "useRaeburn: NO",
                                                  "useVolume: NO",
                                                  "matchVF: NO",
                                                  "makeDCEnv: NO",
                                                  "verbose: NO",
                                                  "playSoundWhenDone: YES",
                                                  "matchPDF: NO",
                                                  "exscribedPrimitive: YES",
                                                  "specifyTestDistance: NO",
                                                  "applyObservabilityFilter: YES",
                                                  "numClassesMeanCSD: 63",
                                                  "numClassesMaxCSD: 63",
                                                  "numClassesLogCSD: 63",
                                                  "quadratNumPlacings: 1000",
                                                  "quadratNumReps: 10",
                                                  "RPNumPlacings: 1000",
                                                  "RPNumReps: 10",
                                                  "numNNDist: 6",
                                                  "numCFOffsetVolPts: 500",
                                                  "sampleShape: 1",
                                                  "numEnvelopeRuns: 100",
                                                  "shaveXYZ: 0",
                                                  "direction: 1",
                                                  "minPopulation: 200",
                                                  "confidence: 96",
                                                  "overlap: 50",
                                                  "shaveSmLg: 0",
                                                  "observabilityMethod: 1",
                                                  "seed: 99",
                                                  "MCReps: 5000",
                                                  "maxValueMeanCSD: 3",
                                                  "deltaLRegCSD: 0.1",
                                                  "impingementMeanErr: 0.1",
                                                  "impingementMaxErr: 20",
                                                  "EpanecnikovCVal: 0.1",
                                                  "testDistanceInterval: 0.05",
                                                  "crit1Factor: 0.85",
                                                  "crit2Factor: 3",
                                                  "observabilityPercent: 1",
                                                  "shaveIncrement: 10",
                                                  "minPercent: 10",
                                                  "maxAspectRatio: 1000",
                                                  "VFPercent: 10",
                                                  "shrinkExscribedPrimitive: 0"};

// Sets both forms of an envelope at once: min and max are printed when outputSigmas is off, mean
// and SD when it is on. One set of values therefore serves both kinds of test.
EnvBlock Env(double min, double max, double mean, double sd) {
    EnvBlock e;
    e.envMin = min;
    e.envMax = max;
    e.envMean = mean;
    e.envSD = sd;
    return e;
}

// A small reduced dataset with every statistic set to a value that is easy
// to read back in "%.7E".
struct ResultsFixture {
    // Declared first and so destroyed last, after the members that hold paths into the folder.
    TempDir dir;
    RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    // Takes the addresses of `host` and `prefs`, so it must stay declared after both. Because it
    // is given pointers, a test can change `prefs` after construction and the change shows in the
    // file.
    Calculator calc{&host, &prefs};
    std::string datasetPath;
    // Nothing is written at `datasetPath`; this object only supplies the path that the crystals
    // are said to come from.
    std::unique_ptr<stringFile> dataset;
    BoundingBox region;
    std::unique_ptr<Stats> stats;

    // `sigmas` sets the preference and also chooses which envelope arrays FillStats fills. The two
    // must agree, or the file would print columns that were not filled.
    explicit ResultsFixture(const std::string& name = "run7.Int", bool sigmas = false) {
        prefs.seed = 99;
        prefs.outputCrystals = true;
        prefs.outputSigmas = sigmas;
        host.prefs = &prefs;
        host.version = "2.5.1";
        datasetPath = dir.file(name);
        dataset = std::make_unique<stringFile>(false, datasetPath);
        region.crystals = std::make_unique<CrystalArray>(4);
        // The dataset's path reaches DoKorvaleFile through this member. The name of the results
        // file and its first line both follow from it.
        region.crystals->sourcePath = dataset->getPath();
        region.crystals->description = "Measured garnets";
        AddCrystal({1, 2, 3}, 0.5, 0.5, 0.52, 1, 10, 1, 2.5, 1.5);
        AddCrystal({1.5, 2, 5.5}, 0.25, 0.0625, 0.065, 2, 20, 0, 2.5,
                   1.75);  // neighbour: crystal 0
        // The file has no mark of its own for a missing neighbour: this crystal's `near` column
        // reads 0, just as it does for the second crystal, whose neighbour really is crystal 0.
        AddCrystal({8, 8, 8}, 1.5, 14, 14.137, 0, 30, kNoNeighbour, 2, 0.5);  // border-limited
        FillStats(sigmas);
    }

    // Takes no value for the `vpoly` column, which therefore reads zero in the expected rows.
    void AddCrystal(const Point3DFloat& c, double r, double vact, double vext, std::int16_t s,
                    std::int32_t id, std::int16_t near, double dist, double e2e) {
        region.crystals->PushXl(testing::MeasuredXl(c, r, vact, vext, s, id, near, dist, e2e));
    }

    // Many values are sums of powers of two, such as 0.0625 or 1.875, so they are exact in binary
    // and rounding does not blur the expected digits. Envelope means differ from most of the
    // values beside them, so a swapped column shows up.
    void FillStats(bool sigmas) {
        stats = std::make_unique<Stats>(true);
        Stats& s = *stats;
        s.numCrystals = 3;
        s.totalVolume = 1000;
        s.surfaceArea = 600;
        s.surfaceToVolume = 0.6;
        s.volumeFraction = 0.0125;
        s.density = 0.003;
        s.intensity = 0.003;
        s.intensitySquared = 9e-6;
        s.volumeFractionMC = 0.0124;
        s.minRadius = 0.25;
        s.maxRadius = 1.5;
        s.meanRadius = 0.75;
        s.radiusSD = 0.5;
        s.skewness = -0.125;
        // `volatile` keeps the division from being worked out at compile time. On x86 the division
        // at run time gives a not-a-number with its sign bit set, which common C libraries print
        // as "-NAN", while the file must say "NAN".
        volatile double zero = 0;
        s.excessKurtosis = zero / zero;  // a not-a-number with its sign bit set
        s.minExtVol = 0.0654;
        s.maxExtVol = 14.137;
        s.meanExtVol = 5;
        s.extVolEnv = Env(4, 6, 5.125, 0.25);
        s.extVolSD = 2;
        s.minActVol = 0.06;
        s.maxActVol = 14;
        s.meanActVol = 4.875;
        s.actVolSD = 1.875;
        s.numEngulfed = 1;
        // With its envelope left cleared, the file shows 3.4028235E+38 and 1.1754944E-38 as
        // limits, the largest and the smallest normal float, or two zeros in the mean and SD form.
        // Unlike the curve columns, this line does not turn cleared values into NAN.
        s.minSeparation = 1.25;  // its envelope stays cleared
        s.maxSeparation = 4;
        s.meanSeparation = 2.5;
        s.separationEnv = Env(2, 3, 2.5, 0.125);
        s.separationSD = 0.75;
        s.numValidCrystals = 2;
        s.orderingIndex = 1.0625;
        s.orderingEnv = Env(0.875, 1.125, 1, 0.0625);
        s.orderingTTest = 0.5;
        s.meanNNRadius = 0.375;
        s.nnRadiusEnv = Env(0.25, 0.5, 0.375, 0.03125);
        s.nnRadiusSD = 0.125;
        s.numValidPairs = 2;
        s.isolationIndex = -6.25;
        s.isolationEnv = Env(-10, 10, 0, 5);
        // The file prints these under the "Spherical quad stat" labels, while the plain "Quadrat
        // stat" mean and esd lines read "not calculated".
        s.quadratMean = 6.5;
        s.quadratEnv = Env(5, 8, 6.25, 0.75);
        s.quadratSD = 1.25;
        s.quadratDOF = 6;
        s.randomPtMean = 1.03125;
        s.randomPtEnv = Env(0.875, 1.125, 1, 0.0625);
        s.randomPtSD = 0.0625;
        s.avramiActVol = 0.0125;
        s.avramiExtVol = 0.015;
        s.avramiExtVolRand = 0.0149;
        s.avramiRatio = 0.98;
        s.avramiRatioEnv = Env(0.95, 1.05, 1, 0.025);
        s.csdShapeSkew = 0.3;
        s.csdShapeFlat = -0.2;
        // Deciles are counted from 1, as in the file's table, so index 0 is not set here. Decile 9
        // is 9 * 0.125 = 1.125.
        for (int i = 1; i <= 9; ++i) s.deciles[i] = 0.125 * i;
        // With this growth type the Avrami lines show their numbers. A later test sets it to 6 and
        // turns the impingement correction off to get the "not calculated" lines.
        s.growthType = 1;
        s.numXlsUsed = 3;
        s.meanRadiusCF = 0.75;

        // Two test distances; curve c holds (c + 1) + i / 10 at distance i,
        // its limits 0.5 below and above (mean 0.25 above, SD 0.5).
        s.SetCFParams(2, sigmas);
        // Distances are counted from 1 but curves from 0. Curve 0 at distance 2 holds 1 + 0.2 =
        // 1.2, with limits 0.7 and 1.7, or mean 1.45 and SD 0.5. Since the whole part differs from
        // curve to curve, a column in the wrong place is easy to spot.
        for (int i = 1; i <= 2; ++i) {
            s.testDistances[i] = 0.5 * i;
            for (int c = 0; c < kNumCurves; ++c) {
                const double v = (c + 1) + i / 10.0;
                s.curves[c][i] = v;
                // Only the pair of arrays that matches the requested form is filled.
                if (sigmas) {
                    s.envMeanArrays[c][i] = v + 0.25;
                    s.envSDArrays[c][i] = 0.5;
                } else {
                    s.envMinArrays[c][i] = v - 0.5;
                    s.envMaxArrays[c][i] = v + 0.5;
                }
            }
        }
        // Values left at (or set to) the cleared sentinels.
        s.curves[kCurveL][2] = kBig;
        // The sentinels sit in different curves and rows, so each expected NAN traces back to one
        // assignment: the L value at distance 2, the PCF mean or lower limit at distance 1, and
        // the MCF3 SD or upper limit at distance 2.
        if (sigmas) {
            s.envMeanArrays[kCurvePCF][1] = 0;
            s.envSDArrays[kCurveMCF3][2] = 0;
        } else {
            s.envMinArrays[kCurvePCF][1] = kBig;
            s.envMaxArrays[kCurveMCF3][2] = -kBig;
        }
    }

    // Holds only for the default dataset name; a test that passes another name to the fixture has
    // to work out the results path itself.
    std::string ResultsPath() const { return dir.file("run7.Korvale"); }
    // Returns the whole file as bytes. A second call replaces the file, which the locale test
    // relies on, and a null `holes` gives the line "Holes File: none".
    std::string Write(HoleSet* holes = nullptr) {
        calc.context.CaptureHostTexts();  // the run starts with these settings
        DoKorvaleFile(calc.context, *stats, region, holes, -1);
        return TempDir::read(ResultsPath());
    }
};

// The section in its limits form, for the values of FillStats. The label "Std deviation:" occurs
// four times, for radius, ext volume, act volume and separation, so only the order tells those
// lines apart. The isolation index t-test is not set by the fixture and reads zero.
std::vector<std::string> ExpectedSingleScale() {
    return {
        "============ Begin Single-scale Statistics ============",
        "Number of crystals:\t3",
        "Total Volume (cubic cm):\t1.0000000E+03",
        "Surface Area (sq cm):\t6.0000000E+02",
        "Surface to Volume Ratio:\t6.0000000E-01",
        "Crystal Volume Fraction:\t1.2500000E-02",
        "Crystal density:\t3.0000000E-03",
        "Crystal intensity:\t3.0000000E-03",
        "Crystal Intensity Sqd:\t9.0000000E-06",
        "Crystal Volume Fraction (MC Method):\t1.2400000E-02",
        "Minimum radius:\t2.5000000E-01",
        "Maximum radius:\t1.5000000E+00",
        "Mean radius:\t7.5000000E-01",
        "Std deviation:\t5.0000000E-01",
        "Skewness:\t-1.2500000E-01",
        "Excess Kurtosis:\tNAN",
        "Minimum ext volume:\t6.5400000E-02",
        "Maximum ext volume:\t1.4137000E+01",
        "Mean ext volume:\t5.0000000E+00\tEnv Min:\t4.0000000E+00\tEnv Max:\t6.0000000E+00",
        "Std deviation:\t2.0000000E+00",
        "Minimum act volume:\t6.0000000E-02",
        "Maximum act volume:\t1.4000000E+01",
        "Mean act volume:\t4.8750000E+00",
        "Std deviation:\t1.8750000E+00",
        "Num engulfed crystals:\t1",
        "Minimum separation:\t1.2500000E+00\tEnv Min:\t3.4028235E+38\tEnv Max:\t1.1754944E-38",
        "Maximum separation:\t4.0000000E+00",
        "Mean separation:\t2.5000000E+00\tEnv Min:\t2.0000000E+00\tEnv Max:\t3.0000000E+00",
        "Std deviation:\t7.5000000E-01",
        "Num valid crystals:\t2",
        "Ordering index:\t1.0625000E+00\tEnv Min:\t8.7500000E-01\tEnv Max:\t1.1250000E+00",
        "Ordering index t-test:\t5.0000000E-01",
        "Mean NN radius:\t3.7500000E-01\tEnv Min:\t2.5000000E-01\tEnv Max:\t5.0000000E-01",
        "Esd NN radius:\t1.2500000E-01",
        "Num valid pairs:\t2",
        "Isolation index:\t-6.2500000E+00\tEnv Min:\t-1.0000000E+01\tEnv Max:\t1.0000000E+01",
        "Isolation index t-test:\t0.0000000E+00",
        "Quadrat stat mean:\tnot calculated",
        "Quadrat stat esd:\tnot calculated",
        "Spherical quad stat mean:\t6.5000000E+00\tEnv Min:\t5.0000000E+00\tEnv "
        "Max:\t8.0000000E+00",
        "Spherical quad stat esd:\t1.2500000E+00",
        "Quadrat stat d.o.f:\t6",
        "Random point stat mean:\t1.0312500E+00\tEnv Min:\t8.7500000E-01\tEnv Max:\t1.1250000E+00",
        "Random point std dev:\t6.2500000E-02",
        "Avrami act vol:\t1.2500000E-02",
        "Avrami ext vol:\t1.5000000E-02",
        "Avrami ext vol rand:\t1.4900000E-02",
        "Avrami ratio:\t9.8000000E-01\tEnv Min:\t9.5000000E-01\tEnv Max:\t1.0500000E+00",
        "CSD shape stat 1 (skew):\t3.0000000E-01",
        "CSD shape stat 2 (flat):\t-2.0000000E-01",
        "Decile#\tDecile value",
        "1\t1.2500000E-01",
        "2\t2.5000000E-01",
        "3\t3.7500000E-01",
        "4\t5.0000000E-01",
        "5\t6.2500000E-01",
        "6\t7.5000000E-01",
        "7\t8.7500000E-01",
        "8\t1.0000000E+00",
        "9\t1.1250000E+00",
        "============ End Single-scale Statistics ============",
    };
}

// A row holds the distance and then three columns for each of eight curves, 25 in all. Data rows
// end in a tab but the heading does not, and the section has a begin marker without an end marker.
// The mean radius is printed with six decimals and not in exponent form.
const std::vector<std::string> kLimitsCF = {
    "============ Begin Correlation Functions ============",
    "NumXlsUsed in L/PCF/MCF:\t3",
    "Mean R of Xls used in L/PCF/MCF:\t0.750000",
    "hDistance(cm)\tL value\tL Min\tL Max\tLgd value\tLgd Min\tLgd Max\tPCF\tPCF Min\tPCF "
    "Max\tPCFgd\t"
    "PCFgd Min\tPCFgd Max\tMCF\tMCF Min\tMCF Max\tMCF3\tMCF3 Min\tMCF3 Max\tMCFgd\tMCFgd Min\t"
    "MCFgd Max\tMCF3gd\tMCF3gd Min\tMCF3gd Max",
    "5.0000000E-01\t"
    "1.1000000E+00\t6.0000000E-01\t1.6000000E+00\t"
    "2.1000000E+00\t1.6000000E+00\t2.6000000E+00\t"
    "3.1000000E+00\tNAN\t3.6000000E+00\t"
    "4.1000000E+00\t3.6000000E+00\t4.6000000E+00\t"
    "5.1000000E+00\t4.6000000E+00\t5.6000000E+00\t"
    "6.1000000E+00\t5.6000000E+00\t6.6000000E+00\t"
    "7.1000000E+00\t6.6000000E+00\t7.6000000E+00\t"
    "8.1000000E+00\t7.6000000E+00\t8.6000000E+00\t",
    "1.0000000E+00\t"
    "NAN\t7.0000000E-01\t1.7000000E+00\t"
    "2.2000000E+00\t1.7000000E+00\t2.7000000E+00\t"
    "3.2000000E+00\t2.7000000E+00\t3.7000000E+00\t"
    "4.2000000E+00\t3.7000000E+00\t4.7000000E+00\t"
    "5.2000000E+00\t4.7000000E+00\t5.7000000E+00\t"
    "6.2000000E+00\t5.7000000E+00\tNAN\t"
    "7.2000000E+00\t6.7000000E+00\t7.7000000E+00\t"
    "8.2000000E+00\t7.7000000E+00\t8.7000000E+00\t",
};

// Rows are numbered from 0, so a `near` value of 1 points at the row that starts with 1. This
// section comes last, so its end marker is also the end of the file.
const std::vector<std::string> kCrystalSection = {
    "============ Begin Crystal Dataset ============",
    "n\tx\ty\tz\tr\tvact\tvext\ts\tid\tnear\tdist\tvpoly\tedgeToEdge",
    "0\t1.0000000E+00\t2.0000000E+00\t3.0000000E+00\t5.0000000E-01\t5.0000000E-01\t5.2000000E-01\t"
    "1\t10\t1\t2.5000000E+00\t0.0000000E+00\t1.5000000E+00",
    "1\t1.5000000E+00\t2.0000000E+00\t5.5000000E+00\t2.5000000E-01\t6.2500000E-02\t6.5000000E-02\t"
    "2\t20\t0\t2.5000000E+00\t0.0000000E+00\t1.7500000E+00",
    "2\t8.0000000E+00\t8.0000000E+00\t8.0000000E+00\t1.5000000E+00\t1.4000000E+01\t1.4137000E+01\t"
    "0\t30\t0\t2.0000000E+00\t0.0000000E+00\t5.0000000E-01",
    "============ End Crystal Dataset ============",
};

// Fits only the fixture's default form, with limits, correlation functions and crystals all
// switched on. The holes line is the one part that varies.
std::vector<std::string> ExpectedFile(const std::string& holesLine) {
    // The "v" before the version is added by the writer, as the fixture's host states only
    // "2.5.1".
    std::vector<std::string> lines = {"run7.Int", "Korvale v2.5.1", "Measured garnets",
                                      "============ Begin Processing Parameters ============"};
    lines.insert(lines.end(), kParameterLines.begin(), kParameterLines.end());
    lines.push_back("============ End Processing Parameters ============");
    lines.push_back(holesLine);
    // The order of the parts is the order in the file, and since the whole text is compared, a
    // moved section fails the test.
    for (const auto& part : {ExpectedSingleScale(), kLimitsCF, kCrystalSection})
        lines.insert(lines.end(), part.begin(), part.end());
    return lines;
}

// Fixes the complete output, so any change in a label, the digits, a tab or the order of lines
// shows up here first.
TEST(ResultsFile, WholeFileBytes) {
    ResultsFixture f;
    const std::string bytes = f.Write();
    EXPECT_EQ(bytes, Join(ExpectedFile("Holes File: none")));
    // Already implied by the comparison above, but a stray line feed at the end is named directly
    // when this check fails.
    EXPECT_NE(bytes.back(), '\n');
    EXPECT_FALSE(std::filesystem::exists(f.ResultsPath() + ".tmp~"));
}

// The path given to the reader includes the temporary folder, but the file must show only the
// name, with its space kept. The rest of the file has to stay the same as without holes.
TEST(ResultsFile, HolesLineNamesTheHolesFile) {
    ResultsFixture f;
    const std::string path =
        f.dir.write("deep holes.Int",
                    "holes\nOne hole\nNumber of crystals:\t1\nTotal volume:\t1\n1 5 5 5 1 0 0\n");
    stringFile file(false, path);
    // The owner has to outlive the call to Write, which gets only the address of the hole set.
    std::unique_ptr<HoleSet> holesOwner = ReadHoleSet(f.calc.context, 10, file);
    HoleSet& holes = *holesOwner;
    EXPECT_EQ(f.Write(&holes), Join(ExpectedFile("Holes File: deep holes.Int")));
}

// Mean and SD columns, the "Mean"/"SD" heading, and zero means or SDs shown
// as not-a-number.
TEST(ResultsFile, SigmasSelectMeanAndSD) {
    // Passing true sets the preference and fills the mean and SD arrays together.
    ResultsFixture f("run7.Int", true);
    const std::vector<std::string> lines = Split(f.Write());
    // Returns the first line that starts with `prefix`, so a repeated label such as "Std
    // deviation:" would only ever give the radius line. A label that is not found gives a
    // "<missing ...>" text, so the comparison fails and shows what was looked for.
    auto find = [&lines](const std::string& prefix) {
        for (const std::string& l : lines)
            if (l.rfind(prefix, 0) == 0) return l;
        return std::string("<missing " + prefix + ">");
    };
    EXPECT_EQ(find("outputSigmas: "), "outputSigmas: YES");
    EXPECT_EQ(find("Mean ext volume:"),
              "Mean ext volume:\t5.0000000E+00\tEnv Mean:\t5.1250000E+00\tEnv SD:\t2.5000000E-01");
    // Here a cleared mean and SD are printed as zeros, whereas a zero in the curve columns below
    // becomes NAN.
    EXPECT_EQ(
        find("Minimum separation:"),
        "Minimum separation:\t1.2500000E+00\tEnv Mean:\t0.0000000E+00\tEnv SD:\t0.0000000E+00");
    EXPECT_EQ(find("Avrami ratio:"),
              "Avrami ratio:\t9.8000000E-01\tEnv Mean:\t1.0000000E+00\tEnv SD:\t2.5000000E-02");
    EXPECT_EQ(
        find("hDistance"),
        "hDistance(cm)\tL value\tL Mean\tL SD\tLgd value\tLgd Mean\tLgd SD\tPCF\tPCF Mean\tPCF SD\t"
        "PCFgd\tPCFgd Mean\tPCFgd SD\tMCF\tMCF Mean\tMCF SD\tMCF3\tMCF3 Mean\tMCF3 SD\tMCFgd\t"
        "MCFgd Mean\tMCFgd SD\tMCF3gd\tMCF3gd Mean\tMCF3gd SD");
    // The tab in the prefix makes sure the number is a whole first column. The L mean is 1.1 +
    // 0.25 = 1.35, and the PCF mean was set to zero, so it reads NAN while its SD stays.
    EXPECT_EQ(find("5.0000000E-01\t"),
              "5.0000000E-01\t"
              "1.1000000E+00\t1.3500000E+00\t5.0000000E-01\t"
              "2.1000000E+00\t2.3500000E+00\t5.0000000E-01\t"
              "3.1000000E+00\tNAN\t5.0000000E-01\t"
              "4.1000000E+00\t4.3500000E+00\t5.0000000E-01\t"
              "5.1000000E+00\t5.3500000E+00\t5.0000000E-01\t"
              "6.1000000E+00\t6.3500000E+00\t5.0000000E-01\t"
              "7.1000000E+00\t7.3500000E+00\t5.0000000E-01\t"
              "8.1000000E+00\t8.3500000E+00\t5.0000000E-01\t");
    // An L value left at the sentinel reads NAN, but its mean 1.2 + 0.25 = 1.45 is still printed,
    // so each column is judged by itself. The MCF3 SD of zero is the other NAN.
    EXPECT_EQ(find("1.0000000E+00\t"),
              "1.0000000E+00\t"
              "NAN\t1.4500000E+00\t5.0000000E-01\t"
              "2.2000000E+00\t2.4500000E+00\t5.0000000E-01\t"
              "3.2000000E+00\t3.4500000E+00\t5.0000000E-01\t"
              "4.2000000E+00\t4.4500000E+00\t5.0000000E-01\t"
              "5.2000000E+00\t5.4500000E+00\t5.0000000E-01\t"
              "6.2000000E+00\t6.4500000E+00\tNAN\t"
              "7.2000000E+00\t7.4500000E+00\t5.0000000E-01\t"
              "8.2000000E+00\t8.4500000E+00\t5.0000000E-01\t");
}

// Without simulations each curve value is followed by two empty columns and
// printed as it stands, sentinel included.
TEST(ResultsFile, NoEnvelopeRunsLeaveEmptyColumns) {
    ResultsFixture f;
    // The envelope arrays are still filled at this point, so the empty columns come from this
    // setting and not from missing data.
    f.prefs.numEnvelopeRuns = 0;
    const std::vector<std::string> lines = Split(f.Write());
    std::vector<std::string> rows;
    // The heading is the only fixed text in the section that leads to the rows; the two lines
    // after it are the two test distances.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].rfind("hDistance", 0) == 0) rows = {lines[i + 1], lines[i + 2]};
    // Ends the test here if the heading was not found, since the checks below index both rows.
    ASSERT_EQ(rows.size(), 2u);
    // Three tabs follow each value: one closes the value's own column and two close the empty
    // columns, so the column count stays the same as with envelopes.
    EXPECT_EQ(rows[0],
              "5.0000000E-01\t1.1000000E+00\t\t\t2.1000000E+00\t\t\t3.1000000E+00\t\t\t4.1000000E+"
              "00\t\t\t"
              "5.1000000E+00\t\t\t6.1000000E+00\t\t\t7.1000000E+00\t\t\t8.1000000E+00\t\t\t");
    // The unset L value appears as 1.7976931E+308 here, although the same value reads NAN when
    // envelopes are printed.
    EXPECT_EQ(rows[1],
              "1.0000000E+00\t1.7976931E+308\t\t\t2.2000000E+00\t\t\t3.2000000E+00\t\t\t4.2000000E+"
              "00\t\t\t"
              "5.2000000E+00\t\t\t6.2000000E+00\t\t\t7.2000000E+00\t\t\t8.2000000E+00\t\t\t");
}

// Growth type 6 without the impingement correction: four fixed lines, ext
// before act; without correlation functions and crystals the file ends with
// the single-scale marker.
TEST(ResultsFile, AvramiNotCalculatedAndShortestEnding) {
    // Growth type and the impingement setting are changed together, so this test covers only that
    // combination. The other two settings remove the sections after the single-scale one.
    ResultsFixture f;
    f.stats->growthType = 6;
    f.prefs.doImpingement = false;
    f.prefs.doLMcfPcf = false;
    f.prefs.outputCrystals = false;
    const std::string bytes = f.Write();
    // The text starts at the line before the Avrami block and ends in the line after it, so an
    // extra, missing or reordered line in between fails the search.
    const std::string avrami =
        "Random point std dev:\t6.2500000E-02\nAvrami ext vol:\tnot calculated\nAvrami act "
        "vol:\tnot "
        "calculated\nAvrami ext vol rand:\tnot calculated\nAvrami ratio:\tnot calculated\nCSD "
        "shape";
    EXPECT_NE(bytes.find(avrami), std::string::npos);
    const std::string end =
        "9\t1.1250000E+00\n============ End Single-scale Statistics ============";
    // Needed before the next line: the sizes are unsigned, so a file shorter than `end` would make
    // the subtraction wrap to a huge start position.
    ASSERT_GE(bytes.size(), end.size());
    EXPECT_EQ(bytes.substr(bytes.size() - end.size()), end);
}

// The German locale writes a decimal comma, so a number formatted through it would come out as
// 1,0000000E+03 and make the file differ.
TEST(ResultsFile, SameBytesUnderACommaDecimalLocale) {
    ResultsFixture f;
    const std::string inC = f.Write();
    // Copied into a string because the text that setlocale returns may be overwritten by the next
    // call to it.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here needs no restoring.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const std::string inGerman = f.Write();
    // Restored before the comparison, so the tests that run later in the same process get the
    // locale they started with.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(inGerman, inC);
}

// Only the last extension is dropped, so "run.7.Int" gives "run.7.Korvale". A base name of 250
// bytes is cut to 242, and with the 8 bytes of ".Korvale" the results name is 250 bytes long.
TEST(ResultsFile, PathDropsTheExtensionAndKeeps242Bytes) {
    const std::string longName(250, 'a');
    struct Case {
        std::string dataset, results;
    };
    const Case cases[] = {{"run7.Int", "run7.Korvale"},
                          {"run.7.Int", "run.7.Korvale"},
                          {"plain", "plain.Korvale"},
                          {longName + ".Int", std::string(242, 'a') + ".Korvale"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataset);
        ResultsFixture f(c.dataset);
        f.calc.context.CaptureHostTexts();
        // Called directly and not through Write, because Write reads back the fixed run7 path.
        DoKorvaleFile(f.calc.context, *f.stats, f.region, nullptr, -1);
        const std::string bytes = TempDir::read(f.dir.file(c.results));
        // The first line of the file keeps the dataset's full name with its extension, even where
        // the name of the results file was cut.
        EXPECT_EQ(bytes.substr(0, bytes.find('\n')), c.dataset);
    }
}

// saveResults looks at outputKorvale before writing, but it announces its progress either way, so
// the progress checks hold for both values.
TEST(ResultsFile, SaveResultsWritesOnlyWhenAsked) {
    for (bool wanted : {true, false}) {
        SCOPED_TRACE(wanted);
        ResultsFixture f;
        f.prefs.outputKorvale = wanted;
        f.calc.context.CaptureHostTexts();
        saveResults(f.calc.context, *f.stats, f.region, nullptr, -1);
        EXPECT_EQ(std::filesystem::exists(f.ResultsPath()), wanted);
        // Ends the test if no progress was set up, since front() on an empty list is undefined.
        ASSERT_FALSE(f.host.setups.empty());
        const auto& setup = f.host.setups.front();
        EXPECT_EQ(setup.progMessage, "Writing Output Files...");
        EXPECT_EQ(setup.increments, 6);
        EXPECT_EQ(setup.max, 6);
        EXPECT_FALSE(f.host.progressValues.empty());
        // The last value has to reach the announced maximum of 6 also when no results file is
        // written, so a skipped output must still count as progress.
        EXPECT_EQ(f.host.progressValues.back(), 6);
    }
}

}  // namespace
}  // namespace korvale
