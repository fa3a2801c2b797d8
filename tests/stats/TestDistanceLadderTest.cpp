// Where the ladder places a pair's distance: the four-lane PlaceAll (where
// the processor has it) gives each pair what Place gives it, and Place what
// the definitions give (the first h_l >= d; the kernel range within c of d,
// widened by the rounding margin), for evenly and unevenly spaced test
// distances, with distances on the bins' and the test distances' edges.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/Rand48.h"
#include "stats/CorrelationKernels.h"
#include "stats/TestDistanceLadder.h"

namespace korvale::cf {
namespace {

struct LadderCase {
    const char* name;
    std::vector<double> h;  // h_0 unused, then h_1 .. h_n ascending
    double c;
};

// The first l in 1 .. n + 1 whose h_l passes the test.
template <class Test>
int FirstWhere(const std::vector<double>& h, Test test) {
    int l = 1;
    while (l < static_cast<int>(h.size()) && !test(h[static_cast<std::size_t>(l)])) ++l;
    return l;
}

class LadderPlaces : public ::testing::TestWithParam<LadderCase> {};

TEST_P(LadderPlaces, EveryPairAsTheDefinitionsSay) {
    const LadderCase& t = GetParam();
    const int n = static_cast<int>(t.h.size()) - 1;
    const double top = t.h.back() + 3 * t.c;
    const Ladder ladder(t.h.data(), n, t.c, top);
    // Random distances, the test distances themselves, their neighbours a
    // rounding away and at c from them, and the bins' edges; 4k + 3 of them.
    std::vector<double> d;
    Rand48 rng(11);
    for (int q = 0; q < 2000; ++q) d.push_back(top * rng.Next());
    for (int l = 1; l <= n; ++l)
        for (const double v : {t.h[l], t.h[l] - t.c, t.h[l] + t.c})
            for (const double near : {std::nextafter(v, -INFINITY), v, std::nextafter(v, INFINITY)})
                if (near >= 0) d.push_back(near);
    for (int b = 0; b <= 256 * (n + 1); b += 7) d.push_back(b * (top / (256 * (n + 1))));
    d.push_back(0);
    while (d.size() % 4 != 3) d.push_back(top * rng.Next());

    const std::size_t count = d.size();
    for (const bool wide : {false, true}) {
        if (wide && !WideVectors()) continue;
        std::vector<int> lo(count), kernelLo(count), kernelHi(count);
        const int width =
            ladder.PlaceAll(d.data(), count, lo.data(), kernelLo.data(), kernelHi.data(), wide);
        int widest = 0;
        for (std::size_t j = 0; j < count; ++j) {
            int placeLo, placeKernelLo, placeKernelHi;
            ladder.Place(d[j], placeLo, placeKernelLo, placeKernelHi);
            ASSERT_EQ(lo[j], placeLo) << t.name << " d = " << d[j] << (wide ? " (wide)" : "");
            ASSERT_EQ(kernelLo[j], placeKernelLo) << t.name << " d = " << d[j];
            ASSERT_EQ(kernelHi[j], placeKernelHi) << t.name << " d = " << d[j];
            widest = std::max(widest, kernelHi[j] - kernelLo[j] + 1);
            const double margin = 1e-9 * (std::fabs(d[j]) + t.c);
            EXPECT_EQ(placeLo, FirstWhere(t.h, [&](double hl) { return hl >= d[j]; }));
            EXPECT_EQ(placeKernelLo,
                      FirstWhere(t.h, [&](double hl) { return hl >= d[j] - t.c - margin; }));
            EXPECT_EQ(placeKernelHi,
                      FirstWhere(t.h, [&](double hl) { return hl > d[j] + t.c + margin; }) - 1);
        }
        EXPECT_EQ(width, widest) << t.name;
    }
}

std::vector<double> Even(int n, double step) {
    std::vector<double> h(static_cast<std::size_t>(n) + 1, 0);
    for (int l = 1; l <= n; ++l) h[static_cast<std::size_t>(l)] = l * step;
    return h;
}

INSTANTIATE_TEST_SUITE_P(
    TestDistances, LadderPlaces,
    ::testing::Values(LadderCase{"EvenNarrowKernel", Even(33, 0.05), 0.02},
                      LadderCase{"EvenWideKernel", Even(12, 0.1), 0.35},
                      LadderCase{"OneDistance", Even(1, 0.3), 0.1},
                      LadderCase{"Uneven", {0, 0.01, 0.015, 0.2, 0.21, 0.5, 1.3, 1.31}, 0.05}),
    [](const ::testing::TestParamInfo<LadderCase>& param) {
        return std::string(param.param.name);
    });

}  // namespace
}  // namespace korvale::cf
