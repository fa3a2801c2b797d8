/*
 * Writes a dataset with known numbers through DoKorvaleFile, reads the file back with
 * ReadResultsFile and compares the parsed ResultsData with the statistics it came from. The
 * Written fixture does the writing in its constructor, so a test only picks a Variant, builds the
 * fixture and reads the path that ResultsPath gives. The later tests start from the stored
 * small.Korvale instead: they split it into lines, change some, join them again and hand the text
 * to ParseResults. That way they check how lines are named, what is reported for broken input and
 * which line ends are accepted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "io/IntegrateReader.h"
#include "io/ResultsFile.h"
#include "io/ResultsReader.h"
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

// Largest finite double. Fill plants it, with either sign, as the mark of an entry that never
// received a value, and EnvelopeShown turns it into the NaN expected from the reader.
constexpr double kBig = 1.7976931348623157e+308;

// What the file shows of a value: "%.7E" read back, NaN for a NaN.
double Printed(double v) { return *ParseDoubleC(FormatE7(v)); }

// Equal as printed; NaN matches NaN.
#define EXPECT_PRINTED(actual, expected)                                               \
    do {                                                                               \
        const double a_ = (actual), e_ = (expected);                                   \
        if (std::isnan(e_))                                                            \
            EXPECT_TRUE(std::isnan(a_)) << #actual << " = " << a_ << ", expected NaN"; \
        else                                                                           \
            EXPECT_EQ(a_, Printed(e_)) << #actual;                                     \
    } while (0)

// One combination of output settings. The sigmas flag picks mean and deviation envelopes over
// minimum and maximum ones, envelopeRuns may be 0 for no simulations, and a negative shaveStep
// means that the run is not a shave step at all, whereas 0 is a real step.
struct Variant {
    const char* name;
    bool sigmas;
    int envelopeRuns;
    bool crystals;
    bool correlation;
    short shaveStep;
    bool holes;
};

// A reduced dataset whose every statistic has its own value, written by the
// real writer.
struct Written {
    // The directory is declared first and so destroyed last, after the file objects below that
    // refer to paths inside it. The host and prefs likewise have to come before context, whose
    // initializer uses both.
    TempDir dir;
    RecordingHost host;
    PrefStruct prefs = DefaultPrefs();
    RunContext context{&host, prefs};
    std::unique_ptr<stringFile> dataset;
    BoundingBox region;
    Stats stats{true};
    std::unique_ptr<stringFile> holesFile;
    std::unique_ptr<HoleSet> holes;

    explicit Written(const Variant& v) {
        prefs.outputSigmas = v.sigmas;
        // The preference is a 16-bit integer, so a variant's run count has to fit that range; the
        // table uses 0 and 100.
        prefs.numEnvelopeRuns = static_cast<std::int16_t>(v.envelopeRuns);
        prefs.outputCrystals = v.crystals;
        prefs.doLMcfPcf = v.correlation;
        // The host gets a pointer to the prefs member, so later edits to prefs show through it.
        // For the same reason a Written has to stay where it was built: a moved object would leave
        // the host pointing at the old one.
        host.prefs = &prefs;
        host.version = "3.1.4";
        dataset = std::make_unique<stringFile>(false, dir.file("garnet run.Int"));
        region.crystals = std::make_unique<CrystalArray>(4);
        region.crystals->sourcePath = dataset->getPath();
        // The tab is deliberate: tabs separate fields elsewhere in the results file, and the
        // description still has to come back in one piece.
        region.crystals->description = "Measured garnets\twith a tab";
        AddCrystal({1, 2, 3}, 0.5, 0.49, 0.52, 1, 10, 1, 2.5, 1.5);
        AddCrystal({1.5, -2, 5.5}, 0.25, 0.0625, 0.065, -2, 20, 0, 2.25, 1.75);
        // The three crystals cover a positive, a negative and a zero s, and ids of different
        // lengths. This last one has no neighbour, so its near column exercises the special value
        // that ReportedNear handles. Its extended volume follows from its radius: 4/3 * pi * 1.5^3
        // is about 14.137.
        AddCrystal({8, 8.125, 8}, 1.5, 14, 14.137, 0, 123456, kNoNeighbour, 2, 0.5);
        // The statistics must be complete before DoKorvaleFile runs at the end of this
        // constructor, since the file is written there once and the tests compare it with these
        // same values.
        Fill(v.sigmas);
        if (v.holes) {
            const std::string path = dir.write(
                "deep holes.Int",
                "holes\nOne hole\nNumber of crystals:\t1\nTotal volume:\t1\n1 5 5 5 1 0 0\n");
            // Kept as a member, declared before holes, so that the file object outlives the hole
            // set read from it.
            holesFile = std::make_unique<stringFile>(false, path);
            holes = ReadHoleSet(context, 10, *holesFile);
        }
        context.CaptureHostTexts();  // the run starts with these settings
        // Without a holes variant the pointer is null, and the file is then expected to name its
        // holes as "none".
        DoKorvaleFile(context, stats, region, holes.get(), v.shaveStep);
    }

    // Step 0 counts as a shave step, so 0 gives "garnet run_shave_0.Korvale" while -1 gives plain
    // "garnet run.Korvale". The name must match what the writer derives from the dataset name, or
    // the reader finds nothing to open.
    std::string ResultsPath(short shaveStep) const {
        return dir.file(shaveStep >= 0
                            ? "garnet run_shave_" + std::to_string(shaveStep) + ".Korvale"
                            : "garnet run.Korvale");
    }

    void AddCrystal(const Point3DFloat& c, double r, double vact, double vext, std::int16_t s,
                    std::int32_t id, std::int16_t near, double dist, double e2e) {
        region.crystals->PushXl(testing::MeasuredXl(c, r, vact, vext, s, id, near, dist, e2e));
    }

    // Every value different, with awkward digits, signs and magnitudes.
    double next = 0;
    // Call n gives n * 1.23456789 * 10^(n mod 9 - 4), negative when n is a multiple of 3. Call 1
    // is 0.00123456789 and call 3 is about -0.37037. Two calls could only agree in size if their n
    // differed by a power of ten, but n and 10n leave the same remainder by 9 and so get the same
    // exponent. The result is never zero, which matters because a zero sigma entry reads as
    // missing.
    double Value() {
        next += 1;
        return (std::fmod(next, 3) == 0 ? -1 : 1) * next * 1.23456789 *
               std::pow(10.0, std::fmod(next, 9) - 4);
    }
    // The four calls are separate statements, so each field takes its own number in a fixed order.
    // Both envelope styles are filled, which lets the same block serve limits and sigmas variants.
    EnvBlock Env() {
        EnvBlock e;
        e.envMin = Value();
        e.envMax = Value();
        e.envMean = Value();
        e.envSD = Value();
        return e;
    }

    // Sets each statistic by hand instead of computing it, so the numbers need not be consistent
    // with the three crystals. A value that lands in the wrong field or line then shows up as a
    // mismatch, because no two generated values are equal.
    void Fill(bool sigmas) {
        Stats& s = stats;
        s.numCrystals = 3;
        for (double* f :
             {&s.totalVolume,  &s.surfaceArea,      &s.surfaceToVolume,  &s.volumeFraction,
              &s.density,      &s.intensity,        &s.intensitySquared, &s.volumeFractionMC,
              &s.minRadius,    &s.maxRadius,        &s.meanRadius,       &s.radiusSD,
              &s.skewness,     &s.minExtVol,        &s.maxExtVol,        &s.meanExtVol,
              &s.extVolSD,     &s.minActVol,        &s.maxActVol,        &s.meanActVol,
              &s.actVolSD,     &s.minSeparation,    &s.maxSeparation,    &s.meanSeparation,
              &s.separationSD, &s.orderingIndex,    &s.orderingTTest,    &s.meanNNRadius,
              &s.nnRadiusSD,   &s.isolationIndex,   &s.isolationTTest,   &s.quadratMean,
              &s.quadratSD,    &s.randomPtMean,     &s.randomPtSD,       &s.avramiActVol,
              &s.avramiExtVol, &s.avramiExtVolRand, &s.avramiRatio,      &s.csdShapeSkew,
              &s.csdShapeFlat, &s.meanRadiusCF})
            *f = Value();
        // A statistic that is NaN although its line was calculated; the reader has to keep it
        // apart from a line marked as not calculated.
        s.excessKurtosis = std::nan("");
        for (EnvBlock* e : {&s.extVolEnv, &s.separationEnv, &s.orderingEnv, &s.nnRadiusEnv,
                            &s.isolationEnv, &s.quadratEnv, &s.randomPtEnv, &s.avramiRatioEnv})
            *e = Env();
        // minSeparationEnv stays cleared: no simulation reached it.
        s.numEngulfed = 1;
        s.numValidCrystals = 2;
        s.numValidPairs = 2;
        s.quadratDOF = 6;
        s.numXlsUsed = 3;
        s.growthType = 1;
        // Deciles are numbered from 1, so index 0 is left alone here and in the comparison.
        for (int i = 1; i <= 9; ++i) s.deciles[i] = Value();

        // The 4 has to agree with the loop below, which fills entries 1 to 4, and with the four
        // table rows the test expects. It is called before any curve entry is written.
        s.SetCFParams(4, sigmas);
        for (int i = 1; i <= 4; ++i) {
            // Multiples of 1/16 are exact in binary and short in decimal (0.0625, 0.125, 0.1875,
            // 0.25), so these distances lose nothing when printed.
            s.testDistances[i] = 0.0625 * i;
            for (int c = 0; c < kNumCurves; ++c) {
                s.curves[c][i] = Value();
                if (sigmas) {
                    s.envMeanArrays[c][i] = Value();
                    // Value() is negative on every third call, which a standard deviation cannot
                    // be, hence the absolute value.
                    s.envSDArrays[c][i] = std::fabs(Value());
                } else {
                    s.envMinArrays[c][i] = Value();
                    s.envMaxArrays[c][i] = Value();
                }
            }
        }
        // Entries that stayed at their cleared values.
        s.curves[kCurveL][2] = kBig;
        // NaN is the second way a curve value can be missing, next to the largest double set
        // above; both must come back as NaN.
        s.curves[kCurvePCFgd][3] = std::nan("");
        // The cleared value depends on the envelope style: zero for means and deviations, but
        // +kBig for a minimum and -kBig for a maximum. Planting one in each array of the chosen
        // style checks the first and second envelope columns separately.
        if (sigmas) {
            s.envMeanArrays[kCurvePCF][1] = 0;
            s.envSDArrays[kCurveMCF3][4] = 0;
        } else {
            s.envMinArrays[kCurvePCF][1] = kBig;
            s.envMaxArrays[kCurveMCF3][4] = -kBig;
        }
    }
};

// The statistic behind each single-scale quantity, in file order.
struct Expected {
    std::string quantity, label;
    double value;
    // Null when the line carries no envelope. Otherwise it points into the Stats given to
    // ExpectedLines, so that object must outlive the list, and the address itself tells the test
    // which block it is.
    const EnvBlock* env;
    bool count;
};

// The order is part of the expectation, because the test compares by index. The label "Std
// deviation" occurs four times, and only the quantity tells those lines apart, as radius_sd,
// ext_volume_sd, act_volume_sd and separation_sd. The two plain quadrat lines expect NaN since
// they are reported as not calculated; the values in quadratMean and quadratSD belong to the
// spherical lines.
std::vector<Expected> ExpectedLines(const Stats& s) {
    return {
        {"num_crystals", "Number of crystals", double(s.numCrystals), nullptr, true},
        {"total_volume", "Total Volume (cubic cm)", s.totalVolume, nullptr, false},
        {"surface_area", "Surface Area (sq cm)", s.surfaceArea, nullptr, false},
        {"surface_to_volume", "Surface to Volume Ratio", s.surfaceToVolume, nullptr, false},
        {"volume_fraction", "Crystal Volume Fraction", s.volumeFraction, nullptr, false},
        {"density", "Crystal density", s.density, nullptr, false},
        {"intensity", "Crystal intensity", s.intensity, nullptr, false},
        {"intensity_squared", "Crystal Intensity Sqd", s.intensitySquared, nullptr, false},
        {"volume_fraction_mc", "Crystal Volume Fraction (MC Method)", s.volumeFractionMC, nullptr,
         false},
        {"min_radius", "Minimum radius", s.minRadius, nullptr, false},
        {"max_radius", "Maximum radius", s.maxRadius, nullptr, false},
        {"mean_radius", "Mean radius", s.meanRadius, nullptr, false},
        {"radius_sd", "Std deviation", s.radiusSD, nullptr, false},
        {"skewness", "Skewness", s.skewness, nullptr, false},
        {"excess_kurtosis", "Excess Kurtosis", s.excessKurtosis, nullptr, false},
        {"min_ext_volume", "Minimum ext volume", s.minExtVol, nullptr, false},
        {"max_ext_volume", "Maximum ext volume", s.maxExtVol, nullptr, false},
        {"mean_ext_volume", "Mean ext volume", s.meanExtVol, &s.extVolEnv, false},
        {"ext_volume_sd", "Std deviation", s.extVolSD, nullptr, false},
        {"min_act_volume", "Minimum act volume", s.minActVol, nullptr, false},
        {"max_act_volume", "Maximum act volume", s.maxActVol, nullptr, false},
        {"mean_act_volume", "Mean act volume", s.meanActVol, nullptr, false},
        {"act_volume_sd", "Std deviation", s.actVolSD, nullptr, false},
        {"num_engulfed", "Num engulfed crystals", double(s.numEngulfed), nullptr, true},
        {"min_separation", "Minimum separation", s.minSeparation, &s.minSeparationEnv, false},
        {"max_separation", "Maximum separation", s.maxSeparation, nullptr, false},
        {"mean_separation", "Mean separation", s.meanSeparation, &s.separationEnv, false},
        {"separation_sd", "Std deviation", s.separationSD, nullptr, false},
        {"num_valid_crystals", "Num valid crystals", double(s.numValidCrystals), nullptr, true},
        {"ordering_index", "Ordering index", s.orderingIndex, &s.orderingEnv, false},
        {"ordering_t_test", "Ordering index t-test", s.orderingTTest, nullptr, false},
        {"mean_nn_radius", "Mean NN radius", s.meanNNRadius, &s.nnRadiusEnv, false},
        {"nn_radius_sd", "Esd NN radius", s.nnRadiusSD, nullptr, false},
        {"num_valid_pairs", "Num valid pairs", double(s.numValidPairs), nullptr, true},
        {"isolation_index", "Isolation index", s.isolationIndex, &s.isolationEnv, false},
        {"isolation_t_test", "Isolation index t-test", s.isolationTTest, nullptr, false},
        {"quadrat_mean", "Quadrat stat mean", std::nan(""), nullptr, false},
        {"quadrat_sd", "Quadrat stat esd", std::nan(""), nullptr, false},
        {"spherical_quadrat_mean", "Spherical quad stat mean", s.quadratMean, &s.quadratEnv, false},
        {"spherical_quadrat_sd", "Spherical quad stat esd", s.quadratSD, nullptr, false},
        {"quadrat_dof", "Quadrat stat d.o.f", double(s.quadratDOF), nullptr, true},
        {"random_point_mean", "Random point stat mean", s.randomPtMean, &s.randomPtEnv, false},
        {"random_point_sd", "Random point std dev", s.randomPtSD, nullptr, false},
        {"avrami_act_vol", "Avrami act vol", s.avramiActVol, nullptr, false},
        {"avrami_ext_vol", "Avrami ext vol", s.avramiExtVol, nullptr, false},
        {"avrami_ext_vol_rand", "Avrami ext vol rand", s.avramiExtVolRand, nullptr, false},
        {"avrami_ratio", "Avrami ratio", s.avramiRatio, &s.avramiRatioEnv, false},
        {"csd_shape_skew", "CSD shape stat 1 (skew)", s.csdShapeSkew, nullptr, false},
        {"csd_shape_flat", "CSD shape stat 2 (flat)", s.csdShapeFlat, nullptr, false}};
}

// The envelope entry as the file leaves it: cleared values are missing.
double EnvelopeShown(double v, bool sigmas) {
    // In sigma style a zero means that nothing was recorded, so the 0 planted in
    // envSDArrays[kCurveMCF3][4] is expected as NaN.
    if (sigmas) return v == 0 ? std::nan("") : v;
    return v == kBig || v == -kBig ? std::nan("") : v;
}

// Runs the whole comparison once per variant. Expected numbers pass through the same formatting as
// the file before they are compared, so equality is exact and needs no tolerance.
TEST(ResultsReader, RoundTripOfEveryValue) {
    const Variant variants[] = {
        {"limits, crystals", false, 100, true, true, -1, false},
        {"sigmas, crystals, holes", true, 100, true, true, -1, true},
        {"limits, no simulations", false, 0, false, true, -1, false},
        {"sigmas, no simulations, crystals", true, 0, true, true, -1, false},
        {"shave step 3", false, 100, false, true, 3, false},
        {"no correlation functions, crystals, shave step 0", true, 100, true, false, 0, false},
        {"no correlation functions, no crystals", false, 100, false, false, -1, false},
    };
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        // Each variant gets its own temporary directory and freshly filled statistics, so no file
        // or cleared value carries over from the variant before.
        Written w(v);
        const Stats& s = w.stats;
        const ResultsData d = ReadResultsFile(w.ResultsPath(v.shaveStep));

        EXPECT_EQ(d.dataset, "garnet run.Int");
        EXPECT_EQ(d.version, "3.1.4");
        EXPECT_EQ(d.description, "Measured garnets\twith a tab");
        // A plain results file has to give -1, so that it stays distinct from shave step 0.
        EXPECT_EQ(d.shaveStep, v.shaveStep);
        // Only the file name is expected, although the holes file was opened by its full path.
        EXPECT_EQ(d.holes, v.holes ? "deep holes.Int" : "none");
        EXPECT_EQ(d.hasHoles(), v.holes);
        EXPECT_EQ(d.datasetPath(), w.dir.file("garnet run.Int"));

        // Every setting, as the host printed it, in the host's order.
        const auto defaults = w.host.getDefaultValues();
        // Stops the test on a mismatch, because the loop below indexes the parsed list by the
        // host's count. The size checks before the other loops do the same.
        ASSERT_EQ(d.parameters.size(), defaults.size());
        for (std::size_t i = 0; i < defaults.size(); ++i) {
            EXPECT_EQ(d.parameters[i].first, defaults[i].first);
            EXPECT_EQ(d.parameters[i].second, w.host.settingText(defaults[i].first));
        }
        EXPECT_EQ(d.numSimulations(), v.envelopeRuns);

        const std::vector<Expected> expected = ExpectedLines(s);
        ASSERT_EQ(d.singleScale.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Expected& e = expected[i];
            const SingleScaleLine& got = d.singleScale[i];
            SCOPED_TRACE(e.quantity);
            EXPECT_EQ(got.quantity, e.quantity);
            EXPECT_EQ(got.label, e.label);
            EXPECT_EQ(got.isCount, e.count);
            // This flag is independent of NaN: excess_kurtosis has a NaN value and still counts as
            // calculated.
            EXPECT_EQ(got.calculated, e.quantity != "quadrat_mean" && e.quantity != "quadrat_sd");
            EXPECT_PRINTED(got.value, e.value);
            // Compares addresses, not contents. If two lines shared a quantity name, find could
            // return only one of them, so this also proves that the names are unique.
            EXPECT_EQ(d.find(e.quantity), &got);
            if (!e.env) {
                EXPECT_EQ(got.envelope, EnvelopeKind::None);
                continue;
            }
            // A cleared envelope block is missing as a whole.
            const bool cleared = e.env == &s.minSeparationEnv;
            // This part does not look at envelopeRuns: even with no simulations the single-scale
            // lines keep their envelope kind and numbers. The correlation table further down
            // behaves differently.
            if (v.sigmas) {
                EXPECT_EQ(got.envelope, EnvelopeKind::MeanSD);
                EXPECT_PRINTED(got.envMean, cleared ? std::nan("") : e.env->envMean);
                EXPECT_PRINTED(got.envSD, cleared ? std::nan("") : e.env->envSD);
                EXPECT_TRUE(std::isnan(got.envMin) && std::isnan(got.envMax));
            } else {
                EXPECT_EQ(got.envelope, EnvelopeKind::Limits);
                EXPECT_PRINTED(got.envMin, cleared ? std::nan("") : e.env->envMin);
                EXPECT_PRINTED(got.envMax, cleared ? std::nan("") : e.env->envMax);
                EXPECT_TRUE(std::isnan(got.envMean) && std::isnan(got.envSD));
            }
        }
        ASSERT_EQ(d.deciles.size(), 9u);
        // The parsed list starts at 0 and the statistics at 1, so s.deciles[1] is compared with
        // d.deciles[0].
        for (int i = 1; i <= 9; ++i) EXPECT_PRINTED(d.deciles[i - 1], s.deciles[i]);

        EXPECT_EQ(d.hasCorrelation, v.correlation);
        if (v.correlation) {
            const CorrelationSection& cf = d.correlation;
            EXPECT_EQ(cf.numXlsUsed, 3);
            // This number is printed with FormatF, not in the "%.7E" form, so EXPECT_PRINTED would
            // round it differently; it makes its own trip through text instead.
            EXPECT_EQ(cf.meanRadius, *ParseDoubleC(FormatF(s.meanRadiusCF)));
            EXPECT_EQ(cf.sigmaHeadings, v.sigmas);
            // With no simulations the kind is None, yet the headings still follow the sigmas
            // setting, which is why the two are checked apart.
            EXPECT_EQ(cf.envelope, v.envelopeRuns == 0 ? EnvelopeKind::None
                                   : v.sigmas          ? EnvelopeKind::MeanSD
                                                       : EnvelopeKind::Limits);
            // One distance column plus three for each of eight curves makes 25. Columns 1 to 3
            // belong to L, so index 8 is the first envelope column of the third curve, PCF.
            ASSERT_EQ(cf.table.headings.size(), 25u);
            EXPECT_EQ(cf.table.headings[0], "hDistance(cm)");
            EXPECT_EQ(cf.table.headings[1], "L value");
            EXPECT_EQ(cf.table.headings[8], v.sigmas ? "PCF Mean" : "PCF Min");
            ASSERT_EQ(cf.table.rowCount(), 4u);
            for (int i = 1; i <= 4; ++i) {
                // Table rows count from 0, while the arrays in Stats count from 1.
                const std::size_t row = static_cast<std::size_t>(i - 1);
                EXPECT_PRINTED(cf.distances()[row], s.testDistances[i]);
                for (std::size_t c = 0; c < kResultsCurveCount; ++c) {
                    SCOPED_TRACE(std::string(kResultsCurveNames[c]) + " at " + std::to_string(i));
                    // A value left at the largest double is missing however it was written.
                    EXPECT_PRINTED(cf.values(c)[row], EnvelopeShown(s.curves[c][i], false));
                    // Fill stores envelope numbers even for a variant without simulations, so NaN
                    // here shows that they do not reach the caller.
                    if (v.envelopeRuns == 0) {
                        EXPECT_TRUE(std::isnan(cf.firstEnvelope(c)[row]));
                        EXPECT_TRUE(std::isnan(cf.secondEnvelope(c)[row]));
                    } else if (v.sigmas) {
                        EXPECT_PRINTED(cf.firstEnvelope(c)[row],
                                       EnvelopeShown(s.envMeanArrays[c][i], true));
                        EXPECT_PRINTED(cf.secondEnvelope(c)[row],
                                       EnvelopeShown(s.envSDArrays[c][i], true));
                    } else {
                        EXPECT_PRINTED(cf.firstEnvelope(c)[row],
                                       EnvelopeShown(s.envMinArrays[c][i], false));
                        EXPECT_PRINTED(cf.secondEnvelope(c)[row],
                                       EnvelopeShown(s.envMaxArrays[c][i], false));
                    }
                }
            }
        }

        EXPECT_EQ(d.hasCrystals, v.crystals);
        if (v.crystals) {
            const ResultsTable& t = d.crystals;
            ASSERT_EQ(t.headings,
                      (std::vector<std::string>{"n", "x", "y", "z", "r", "vact", "vext", "s", "id",
                                                "near", "dist", "vpoly", "edgeToEdge"}));
            const auto& xls = w.region.crystals->xls;
            ASSERT_EQ(t.rowCount(), xls.size());
            for (std::size_t i = 0; i < xls.size(); ++i) {
                const Crystal& c = xls[i];
                // The n column is the crystal's position counted from 0, separate from its id.
                EXPECT_EQ(t.column("n")[i], double(i));
                EXPECT_PRINTED(t.column("x")[i], c.center.x);
                EXPECT_PRINTED(t.column("y")[i], c.center.y);
                EXPECT_PRINTED(t.column("z")[i], c.center.z);
                EXPECT_PRINTED(t.column("r")[i], c.r);
                EXPECT_PRINTED(t.column("vact")[i], c.vact);
                EXPECT_PRINTED(t.column("vext")[i], c.vext);
                EXPECT_EQ(t.column("s")[i], c.s);
                EXPECT_EQ(t.column("id")[i], c.id);
                // The stored neighbour is not compared directly: ReportedNear gives the form used
                // in the file, which matters for the crystal that has none.
                EXPECT_EQ(t.column("near")[i], ReportedNear(c));
                EXPECT_PRINTED(t.column("dist")[i], c.dist);
                EXPECT_PRINTED(t.column("vpoly")[i], c.vpoly);
                EXPECT_PRINTED(t.column("edgeToEdge")[i], c.edgeToEdge);
            }
        }
    }
}

// The Avrami lines that were not calculated have no value.
TEST(ResultsReader, NotCalculatedAvramiLines) {
    // The fixture first writes an ordinary file with growth type 1. The test then changes the
    // settings and writes again to the same path, so what it reads is the second result.
    Variant v{"avrami", false, 100, false, true, -1, false};
    Written w(v);
    w.stats.growthType = 6;
    w.prefs.doImpingement = false;
    // The setting texts have to be captured again after prefs changed and before the file is
    // written, in the same order as in the fixture's constructor.
    w.context.CaptureHostTexts();
    DoKorvaleFile(w.context, w.stats, w.region, nullptr, -1);
    const ResultsData d = ReadResultsFile(w.ResultsPath(-1));
    for (const char* q :
         {"avrami_ext_vol", "avrami_act_vol", "avrami_ext_vol_rand", "avrami_ratio"}) {
        SCOPED_TRACE(q);
        const SingleScaleLine* line = d.find(q);
        // Must stop the loop's test here, since the checks below dereference the pointer.
        ASSERT_NE(line, nullptr);
        EXPECT_FALSE(line->calculated);
        EXPECT_EQ(line->text, "not calculated");
        EXPECT_TRUE(std::isnan(line->value));
        EXPECT_EQ(line->envelope, EnvelopeKind::None);
    }
    // Lines holding words in place of numbers must not keep the reader from reaching the sections
    // after them.
    EXPECT_TRUE(d.hasCorrelation);
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// Splits the stored sample at line feeds, so that index i holds line i + 1. Text ending in a line
// feed would give a last empty element, which lets Join restore the text exactly.
std::vector<std::string> SmallLines() {
    const std::string text =
        TempDir::read(std::string(KORVALE_TEST_DATA) + "/results/small.Korvale");
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        std::size_t lf = text.find('\n', start);
        // When no line feed is left, npos is passed on as the length and substr takes the rest of
        // the text.
        lines.push_back(text.substr(start, lf == std::string::npos ? lf : lf - start));
        if (lf == std::string::npos) return lines;
        start = lf + 1;
    }
}

// Puts line feeds between the lines but none after the last, so a list holding one empty string
// becomes empty text, which the "empty" case below relies on.
std::string Join(const std::vector<std::string>& lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
    return out;
}

// The hand-made file is read as written, including what it leaves out.
TEST(ResultsReader, HandMadeFile) {
    const ResultsData d =
        ReadResultsFile(std::string(KORVALE_TEST_DATA) + "/results/small.Korvale");
    EXPECT_EQ(d.dataset, "small.Int");
    EXPECT_EQ(d.parameters.size(), 4u);
    // The parameter is returned through a pointer, which is null for a key the file does not have.
    EXPECT_EQ(*d.parameter("confidence"), "90");
    EXPECT_EQ(d.parameter("absent"), nullptr);
    EXPECT_EQ(d.numSimulations(), 19);
    ASSERT_EQ(d.singleScale.size(), 11u);
    std::vector<std::string> quantities;
    for (const auto& s : d.singleScale) quantities.push_back(s.quantity);
    // The sample leaves out most quantities. Its "Std deviation" lines take their names from the
    // mean before them, such as radius_sd after mean_radius.
    EXPECT_EQ(quantities,
              (std::vector<std::string>{"num_crystals", "mean_radius", "radius_sd",
                                        "excess_kurtosis", "mean_ext_volume", "ext_volume_sd",
                                        "min_separation", "mean_separation", "separation_sd",
                                        "ordering_index", "quadrat_mean"}));
    EXPECT_TRUE(std::isnan(d.find("min_separation")->envMin));
    EXPECT_TRUE(std::isnan(d.find("min_separation")->envMax));
    EXPECT_EQ(d.find("mean_separation")->envMax, 0.45);
    EXPECT_EQ(d.correlation.envelope, EnvelopeKind::Limits);
    EXPECT_TRUE(std::isnan(d.correlation.table.column("PCF Min")[0]));
    EXPECT_TRUE(std::isnan(d.correlation.table.column("PCFgd")[1]));  // the largest double
    EXPECT_EQ(d.correlation.table.column("PCFgd")[2], 1.02);
    EXPECT_EQ(d.crystals.column("id"), (std::vector<double>{11, 12}));
    // The extension .Korvale is replaced by the given one, while the folder and base name stay.
    EXPECT_EQ(d.siblingPath(".GFJ"), std::string(KORVALE_TEST_DATA) + "/results/small.GFJ");
}

// Unknown lines in the single-scale block keep a unique name of their own.
TEST(ResultsReader, QuantityNamesStayUnique) {
    std::vector<std::string> lines = SmallLines();
    lines.insert(lines.begin() + 12, "Std deviation:\t1.0000000E+00");  // after a count, not a mean
    lines.insert(lines.begin() + 12, "Odd new stat (x/y):\t2.0000000E+00");
    // Each insert goes in at index 12 and pushes the earlier ones down, so the block becomes
    // num_crystals, the odd line with 3.0, the odd line with 2.0, the stray deviation,
    // mean_radius, radius_sd. That gives the indices checked below, and the second odd line gets
    // the suffix _2.
    lines.insert(lines.begin() + 12, "Odd new stat (x/y):\t3.0000000E+00");
    const ResultsData d = ParseResults(Join(lines), "x.Korvale");
    EXPECT_EQ(d.singleScale[1].quantity, "odd_new_stat_x_y");
    EXPECT_EQ(d.singleScale[2].quantity, "odd_new_stat_x_y_2");
    EXPECT_EQ(d.singleScale[3].quantity, "std_deviation");
    EXPECT_EQ(d.singleScale[5].quantity, "radius_sd");
}

// Each case damages a fresh copy of the sample in one way and states which line the error must
// name and a phrase its message must contain.
TEST(ResultsReader, MalformedFilesNameTheLine) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::function<void(Lines&)> change;
        // Counted from 1 in the changed text, not the original; 0 stands for an error that belongs
        // to no line, as with an empty file.
        std::size_t line;
        const char* says;
    };
    // Keeps the first n lines. The count is captured by value because the returned function runs
    // after this call has ended.
    auto cut = [](std::size_t n) { return [n](Lines& l) { l.resize(n); }; };
    auto set = [](std::size_t line, std::string text) {
        return [line, text](Lines& l) { l[line - 1] = text; };
    };
    const Case cases[] = {
        {"empty", [](Lines& l) { l = {""}; }, 0, "empty"},
        {"an Integrate file",
         [](Lines& l) {
             l = {"title", "Measured", "Number of crystals:\t1", "Total volume:\t1",
                  "1 0 0 0 1 0 0"};
         },
         2, "not a Korvale results file"},
        {"one line only", cut(1), 1, "cut short"},
        {"parameters without their end", cut(7), 7, "End Processing Parameters"},
        {"a parameter without a value", set(6, "numEnvelopeRuns 19"), 6, "key: value"},
        {"holes line missing", [](Lines& l) { l.erase(l.begin() + 9); }, 10, "Holes File"},
        {"single-scale value not a number", set(13, "Mean radius:\t1.5.0"), 13,
         "\"Mean radius\" is not a number"},
        {"single-scale line without a tab", set(13, "Mean radius: 0.15"), 13, "Label:<tab>value"},
        {"wrong envelope labels",
         set(16, "Mean ext volume:\t1.0E-02\tEnv Low:\t1.0E-02\tEnv High:\t1.0E-02"), 16,
         "Env Min:"},
        {"envelope cut short", set(16, "Mean ext volume:\t1.0E-02\tEnv Min:\t1.0E-02"), 16,
         "Label:<tab>value"},
        {"decile missing", [](Lines& l) { l.erase(l.begin() + 24); }, 25, "decile line 2"},
        {"cut inside the deciles", cut(28), 28, "cut short"},
        {"cut before the end of the single-scale block", cut(32), 32, "End Single-scale"},
        {"correlation count not a number", set(35, "NumXlsUsed in L/PCF/MCF:\ttwo"), 35,
         "whole number"},
        {"correlation count beyond 32 bits", set(35, "NumXlsUsed in L/PCF/MCF:\t2147483648"), 35,
         "does not fit 32 bits"},
        {"correlation heading short", set(37, "hDistance(cm)\tL value\tL Min\tL Max"), 37,
         "25 columns"},
        {"correlation heading of other curves",
         [](Lines& l) {
             std::string& h = l[36];
             // Swaps a heading of the same length, so the table still has its 25 columns and only
             // the curve name is wrong. The tab in the search text skips headings such as "PCF
             // Min".
             h.replace(h.find("PCF\t"), 4, "XYZ\t");
         },
         37, "curve PCF"},
        {"correlation row cut inside its last number",
         [](Lines& l) {
             l.resize(40);
             // Taking four characters off a number like 5.0000000E-01 leaves 5.0000000, which
             // still reads as a number. The cut therefore has to be noticed by something other
             // than number parsing.
             l[39].resize(l[39].size() - 4);
         },
         40, "cut short"},
        {"correlation row cut in the middle", [](Lines& l) { l.resize(39), l[38].resize(100); }, 39,
         "cut short"},
        {"correlation value not a number",
         [](Lines& l) { l[37].replace(l[37].find("5.0000000E-01"), 13, "half"); }, 38,
         "\"PCF\" is not a number"},
        {"empty correlation value", [](Lines& l) { l[38].replace(0, 13, ""); }, 39,
         "\"hDistance(cm)\" is empty"},
        {"crystal table without its end", cut(44), 44, "End Crystal Dataset"},
        {"crystal row short", set(43, "0\t1.0\t1.0"), 43, "3 columns, expected 13"},
        {"crystal value not a number", set(44, "1\t1\t1\t1\tr\t1\t1\t0\t12\t0\t1\t0\t1"), 44,
         "\"r\" is not a number"},
        {"a line after the last section", [](Lines& l) { l.push_back("more"); }, 46,
         "after the last section"},
        {"crystal section missing its heading", cut(41), 41, "crystal table's heading"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Lines lines = SmallLines();
        c.change(lines);
        try {
            ParseResults(Join(lines), "bad.Korvale");
            // Reached only when ParseResults accepted the damaged text. An exception of another
            // type is not caught here and fails the test as well.
            ADD_FAILURE() << "no error";
        } catch (const ResultsReadError& e) {
            EXPECT_EQ(e.file(), "bad.Korvale");
            EXPECT_EQ(e.line(), c.line) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
            // With a start position of 0, rfind can match only at the beginning, so this checks
            // that the message starts with the file name.
            EXPECT_EQ(std::string(e.what()).rfind("bad.Korvale: ", 0), 0u) << e.what();
        }
    }
}

TEST(ResultsReader, UnreadableFiles) {
    TempDir dir;
    // The length is given because the text contains a zero byte; without it the string would end
    // after two bytes. The byte 0xff cannot occur in UTF-8.
    const std::string binary = dir.write("binary.Korvale", std::string("\xff\xfe\x00\x01", 4));
    struct Case {
        std::string path, says;
    };
    const Case cases[] = {{dir.file("missing.Korvale"), "cannot be opened"},
                          {dir.path().string(), "is a folder"},
                          {binary, "not UTF-8"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            ReadResultsFile(c.path);
            ADD_FAILURE() << "no error";
        } catch (const ResultsReadError& e) {
            // These problems concern the whole file, so the message is the path and the problem
            // with no line between them.
            EXPECT_EQ(std::string(e.what()), c.path + ": " + e.problem());
            EXPECT_NE(e.problem().find(c.says), std::string::npos) << e.what();
        }
    }
}

// A file edited on another system keeps its meaning.
TEST(ResultsReader, CarriageReturnsAndAFinalLineFeed) {
    std::string text;
    // The last line gets an ending too, so the text closes with a line feed. The empty piece after
    // it must not count as a line after the last section, and the carriage returns must not stick
    // to the last field of a row.
    for (const std::string& l : SmallLines()) text += l + "\r\n";
    const ResultsData d = ParseResults(text, "crlf.Korvale");
    EXPECT_EQ(d.crystals.rowCount(), 2u);
    EXPECT_EQ(d.correlation.table.rowCount(), 3u);
}

}  // namespace
}  // namespace korvale
