// An independent check of the global envelope tests: a run with
// --save-simulations on a Poisson-like pattern in a stated prism, then L of
// the dataset and of every saved simulation recomputed here straight from
// its definition, L(h) = (3 K(h) / 4 pi)^(1/3) - h with the translation-
// corrected K(h) = sum over ordered pairs i != j with d_ij <= h of
// 1 / |W ∩ (W + x_i - x_j)|, divided by lambda^2 = n (n - 1) / |W|^2, and the
// ERL, MAD and DCLF p-values from a short reference written from the
// papers' definitions (brute-force counting, no sorting). They must equal
// the .GlobalTests file. Also: the closing lines, --test-range, and the
// report of a dataset with too few crystals.
//
// The region is the prism the run fits around the centres (its edges read
// from the run log). It is about 1000 cm across so that the simulations' coordinates, saved
// with five decimals, keep ten significant digits: rounding then moves no
// pair across a test distance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "CliFixture.h"
#include "core/Format.h"
#include "io/GlobalTestsReader.h"

namespace korvale {
namespace {

using korvale::testing::CliTest;
using korvale::testing::Invoke;
using korvale::testing::TempDir;

struct Xyz {
    double x, y, z;
};
constexpr double kSide[3] = {1000, 800, 1200};
constexpr int kCrystals = 150;
constexpr int kSimulations = 39;

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        f.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return f;
        start = tab + 1;
    }
}

double Number(const std::string& text) {
    const auto v = ParseDoubleC(text);
    EXPECT_TRUE(v.has_value()) << text;
    return v.value_or(NAN);
}

// A dataset: Poisson centres (no two closer than 3 cm, so that no crystals
// of radius 1 cm touch) in the stated prism.
std::string PrismDataset() {
    std::mt19937_64 gen(20270103);
    std::uniform_real_distribution<double> u(0, 1);
    std::vector<Xyz> centres;
    while (centres.size() < static_cast<std::size_t>(kCrystals)) {
        const Xyz c{5 + u(gen) * (kSide[0] - 10), 5 + u(gen) * (kSide[1] - 10),
                    5 + u(gen) * (kSide[2] - 10)};
        bool apart = true;
        for (const Xyz& o : centres)
            apart = apart && std::hypot(c.x - o.x, c.y - o.y, c.z - o.z) >= 3;
        if (apart) centres.push_back(c);
    }
    std::string text = "reference\nPoisson centres in a stated prism\n";
    text += FormatC("Number of crystals:\t%d\nTotal volume:\t%.5f\n", kCrystals,
                    kSide[0] * kSide[1] * kSide[2]);
    text +=
        FormatC("Bounds:\t0.000\t0.000\t0.000\t%.3f\t%.3f\t%.3f\n", kSide[0], kSide[1], kSide[2]);
    for (int i = 0; i < kCrystals; ++i)
        text += FormatC("%d\t%.5f\t%.5f\t%.5f\t1.00000\t0\t%d\n", i + 1, centres[i].x, centres[i].y,
                        centres[i].z, 1000 + i);
    return text;
}

// The centres of an Integrate file: every line of at least five fields whose
// first is a crystal number.
std::vector<Xyz> Centres(const std::string& path) {
    std::ifstream in(path);
    std::vector<Xyz> centres;
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f.size() < 5 || f[0].empty() || !std::isdigit(static_cast<unsigned char>(f[0][0])))
            continue;
        centres.push_back({Number(f[1]), Number(f[2]), Number(f[3])});
    }
    return centres;
}

// The edge lengths of the prism fitted around the centres, from the run log.
std::vector<double> FittedPrism(const std::string& logPath) {
    std::ifstream in(logPath);
    bool next = false;
    for (std::string line; std::getline(in, line);) {
        if (next) {
            const std::size_t at = line.find("dimensions = (");
            if (at == std::string::npos) break;
            double x = 0, y = 0, z = 0;
            std::sscanf(line.c_str() + at, "dimensions = (%lf, %lf, %lf)", &x, &y, &z);
            return {x, y, z};
        }
        next = line.find("Adjusted the primitive.") != std::string::npos;
    }
    ADD_FAILURE() << "no fitted prism in " << logPath;
    return {1, 1, 1};
}

// L at each distance in the prism of edges `w`, from the definition.
std::vector<double> ReferenceL(const std::vector<Xyz>& c, const std::vector<double>& w,
                               const std::vector<double>& h) {
    const double volume = w[0] * w[1] * w[2];
    const double n = static_cast<double>(c.size());
    const double lambda2 = n * (n - 1) / (volume * volume);
    std::vector<double> k(h.size(), 0.0);
    for (std::size_t i = 0; i < c.size(); ++i)
        for (std::size_t j = 0; j < c.size(); ++j) {
            if (i == j) continue;
            const double dx = c[i].x - c[j].x, dy = c[i].y - c[j].y, dz = c[i].z - c[j].z;
            const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
            const double overlap =
                (w[0] - std::fabs(dx)) * (w[1] - std::fabs(dy)) * (w[2] - std::fabs(dz));
            for (std::size_t l = 0; l < h.size(); ++l)
                if (d <= h[l]) k[l] += 1 / overlap;
        }
    std::vector<double> l(h.size());
    for (std::size_t i = 0; i < h.size(); ++i)
        l[i] = std::cbrt(3 * (k[i] / lambda2) / (4 * M_PI)) - h[i];
    return l;
}

// ---- Reference tests: curves[0] observed, 1 .. s simulated ------------------

// The two-sided pointwise rank with mid-ranks: 1 + #{smaller} + #{equal others}/2,
// then the smaller of it and its mirror from above.
double PointwiseRank(const std::vector<std::vector<double>>& curves, std::size_t i, std::size_t k) {
    double below = 0, equal = 0;
    for (std::size_t j = 0; j < curves.size(); ++j) {
        if (curves[j][k] < curves[i][k]) ++below;
        if (j != i && curves[j][k] == curves[i][k]) ++equal;
    }
    const double rank = 1 + below + equal / 2;
    return std::min(rank, static_cast<double>(curves.size()) + 1 - rank);
}

double ReferenceErlP(const std::vector<std::vector<double>>& curves) {
    const std::size_t m = curves.size();
    std::vector<std::vector<double>> ranks(m);
    for (std::size_t i = 0; i < m; ++i) {
        for (std::size_t k = 0; k < curves[i].size(); ++k)
            ranks[i].push_back(PointwiseRank(curves, i, k));
        std::sort(ranks[i].begin(), ranks[i].end());
    }
    // E_i: the share of curves at least as extreme (lexicographically no larger).
    std::vector<double> e(m);
    for (std::size_t i = 0; i < m; ++i)
        for (std::size_t j = 0; j < m; ++j) e[i] += !(ranks[i] < ranks[j]) ? 1.0 / m : 0.0;
    double p = 0;
    for (std::size_t i = 0; i < m; ++i) p += e[i] <= e[0] + 1e-12 ? 1.0 / m : 0.0;
    return p;
}

// The deviation of curve i from the mean of the simulated curves other than
// itself, folded by max |.| (MAD) or by the sum of squares times the step (DCLF).
double Deviation(const std::vector<std::vector<double>>& curves, std::size_t i, bool squares,
                 double step) {
    double stat = 0;
    for (std::size_t k = 0; k < curves[i].size(); ++k) {
        double sum = 0, count = 0;
        for (std::size_t j = 1; j < curves.size(); ++j)
            if (j != i) sum += curves[j][k], ++count;
        const double d = curves[i][k] - sum / count;
        stat = squares ? stat + d * d * step : std::max(stat, std::fabs(d));
    }
    return stat;
}

std::pair<double, double> ReferenceDeviationTest(const std::vector<std::vector<double>>& curves,
                                                 bool squares, double step) {
    const double observed = Deviation(curves, 0, squares, step);
    double atLeast = 0;
    for (std::size_t i = 1; i < curves.size(); ++i)
        atLeast += Deviation(curves, i, squares, step) >= observed * (1 - 1e-12);
    return {observed, (1 + atLeast) / static_cast<double>(curves.size())};
}

class GlobalTestsRun : public CliTest {};

TEST_F(GlobalTestsRun, LTestsEqualAReferenceFromTheSavedSimulations) {
    TempDir dir;
    const std::string dataset = dir.write("prism.Int", PrismDataset());
    const auto run = Invoke({"run", "--quiet", "--save-simulations", "--set",
                             FormatC("numEnvelopeRuns=%d", kSimulations), "--set", "matchVF=NO",
                             "--set", "verbose=YES", "--log-dir", dir.path().string(), dataset});
    ASSERT_EQ(run.status, 0) << run.err;
    // The region: the prism fitted around the centres inside the stated bounds.
    const std::vector<double> prism = FittedPrism(dir.file("prism.Int_Log.txt"));

    // The test distances and the measured L from the results file.
    std::ifstream results(dir.file("prism.Korvale"));
    std::vector<double> h, fileL;
    bool table = false;
    std::size_t column = 0;
    for (std::string line; std::getline(results, line);) {
        const std::vector<std::string> f = Fields(line);
        if (f[0] == "hDistance(cm)") {
            table = true;
            column = static_cast<std::size_t>(std::find(f.begin(), f.end(), "L value") - f.begin());
            continue;
        }
        if (table && (line.empty() || line[0] == '=')) break;
        if (table) h.push_back(Number(f[0])), fileL.push_back(Number(f[column]));
    }
    ASSERT_GT(h.size(), 10u);

    std::vector<std::vector<double>> curves = {ReferenceL(Centres(dataset), prism, h)};
    // The file's eight digits of h and L bound the agreement.
    for (std::size_t l = 0; l < h.size(); ++l)
        EXPECT_NEAR(curves[0][l], fileL[l], 1e-7 * (h[l] + std::fabs(fileL[l]))) << h[l];
    for (int s = 1; s <= kSimulations; ++s) {
        const std::vector<Xyz> sim = Centres(dir.file(FormatC("prism_Sim_%d.Int", s)));
        ASSERT_EQ(sim.size(), static_cast<std::size_t>(kCrystals)) << s;
        curves.push_back(ReferenceL(sim, prism, h));
    }
    // Every value of L is defined here, so every distance is tested.
    for (const auto& curve : curves)
        for (double v : curve) ASSERT_TRUE(std::isfinite(v));

    const GlobalTestsReport report = ReadGlobalTests(dir.file("prism.GlobalTests"));
    EXPECT_EQ(report.simulations(), kSimulations);
    const double step = h[1] - h[0];
    const GlobalTestRow* erl = report.find("L", "ERL");
    const GlobalTestRow* mad = report.find("L", "MAD");
    const GlobalTestRow* dclf = report.find("L", "DCLF");
    ASSERT_TRUE(erl && mad && dclf);
    EXPECT_EQ(erl->distances, h.size());
    EXPECT_NEAR(erl->rangeLow, h.front(), 1e-6 * h.front());
    EXPECT_NEAR(erl->rangeHigh, h.back(), 1e-6 * h.back());
    EXPECT_NEAR(erl->pValue, ReferenceErlP(curves), 1e-9);
    const auto [madStat, madP] = ReferenceDeviationTest(curves, false, step);
    EXPECT_NEAR(mad->statistic, madStat, 1e-6 * madStat);
    EXPECT_NEAR(mad->pValue, madP, 1e-9);
    const auto [dclfStat, dclfP] = ReferenceDeviationTest(curves, true, step);
    EXPECT_NEAR(dclf->statistic, dclfStat, 1e-6 * dclfStat);
    EXPECT_NEAR(dclf->pValue, dclfP, 1e-9);

    // The closing lines name the tests' verdicts for this dataset.
    const auto named = Invoke({"run", "--set", FormatC("numEnvelopeRuns=%d", kSimulations), "--set",
                               "matchVF=NO", dataset});
    EXPECT_NE(named.out.find("Wrote " + dir.file("prism.GlobalTests")), std::string::npos);
    EXPECT_NE(named.out.find("Global tests of prism.Int: "), std::string::npos) << named.out;
}

TEST_F(GlobalTestsRun, TheTestRangeChoosesTheDistances) {
    TempDir dir;
    const std::string dataset = dir.write("prism.Int", PrismDataset());
    const auto run = Invoke(
        {"run", "--quiet", "--set", "numEnvelopeRuns=9", "--test-range", "100:250", dataset});
    ASSERT_EQ(run.status, 0) << run.err;
    const GlobalTestsReport report = ReadGlobalTests(dir.file("prism.GlobalTests"));
    EXPECT_NE(report.note("Range").find("--test-range"), std::string::npos);
    for (const GlobalTestRow& row : report.rows) {
        if (!row.Tested()) continue;
        EXPECT_GE(row.rangeLow, 100) << row.curve;
        EXPECT_LE(row.rangeHigh, 250) << row.curve;
    }
    // The export carries them: a JSON member, and a table of their own.
    const auto json = Invoke({"export", dir.file("prism.Korvale"), "--format", "json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"global_tests\": {"), std::string::npos);
    EXPECT_NE(json.out.find("\"verdict\": \""), std::string::npos);
    const auto csv =
        Invoke({"export", dir.file("prism.Korvale"), "--format", "csv", "--table", "global-tests"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    const std::vector<std::string> lines = korvale::testing::Lines(csv.out);
    ASSERT_EQ(lines.size(), 1 + report.rows.size());
    EXPECT_EQ(lines[0],
              "curve,test,statistic,p_value,r_min,r_max,distances,simulations,verdict,outside");
    EXPECT_EQ(lines[1].rfind("L,ERL,", 0), 0u) << lines[1];

    for (const char* bad : {"250:100", "1", "a:b", ":5", "-1:2"}) {
        const auto refused = Invoke({"run", "--test-range", bad, dataset});
        EXPECT_EQ(refused.status, 2) << bad;
        EXPECT_NE(refused.err.find("--test-range"), std::string::npos) << refused.err;
    }
}

TEST_F(GlobalTestsRun, TooFewCrystalsAreSaidAndWrittenAsTheReason) {
    // Four crystals in a box far larger than their spacing: every one is
    // nearer the border than its nearest neighbour.
    TempDir dir;
    const std::string dataset = dir.write(
        "sparse.Int",
        "sparse\nfour crystals\nNumber of crystals:\t4\nTotal volume:\t1000.00000\n"
        "Bounds:\t0.000\t0.000\t0.000\t10.000\t10.000\t10.000\n"
        "1\t0.50000\t0.50000\t0.50000\t0.01000\t0\t1\n2\t9.50000\t0.50000\t0.50000\t0.01000\t0\t2\n"
        "3\t0.50000\t9.50000\t9.00000\t0.01000\t0\t3\n4\t9.50000\t9.50000\t0.70000\t0."
        "01000\t0\t4\n");
    const auto run = Invoke({"run", "--set", "numEnvelopeRuns=3", "--set", "doQuadrat=NO", "--set",
                             "doRandomPt=NO", dataset});
    EXPECT_NE(run.err.find("Korvale Warning: sparse.Int: too few crystals"), std::string::npos)
        << run.err;
    const GlobalTestsReport report = ReadGlobalTests(dir.file("sparse.GlobalTests"));
    EXPECT_EQ(report.noTests(), kTooFewCrystalsReason);
    EXPECT_TRUE(report.rows.empty());
    EXPECT_NE(run.out.find("Global tests of sparse.Int: none, too few crystals"), std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace korvale
