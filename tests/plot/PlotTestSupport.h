#pragma once
#include <gtest/gtest.h>

#include <QApplication>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "io/ResultsReader.h"
#include "plot/ChartModel.h"

namespace korvale::testing {

// The widget application Qt Charts needs, on the offscreen platform, made
// once for the test program.
inline void EnsureApplication() {
    static std::unique_ptr<QApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "test_plot";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QApplication>(argc, argv);
    }();
}

inline std::vector<plot::ChartPoint> Flatten(const std::vector<plot::Polyline>& runs) {
    std::vector<plot::ChartPoint> all;
    for (const plot::Polyline& r : runs) all.insert(all.end(), r.begin(), r.end());
    return all;
}

// The series hold exactly the file's finite values, in order, and break
// where one is missing.
inline void ExpectSeriesOf(const std::vector<plot::Polyline>& runs, const std::vector<double>& h,
                           const std::vector<double>& y) {
    std::vector<plot::ChartPoint> expected;
    int breaks = 0;
    for (std::size_t i = 0; i < h.size(); ++i) {
        if (std::isfinite(y[i]))
            expected.push_back({h[i], y[i]});
        else if (!expected.empty() && i + 1 < h.size() && std::isfinite(y[i + 1]))
            ++breaks;
    }
    const std::vector<plot::ChartPoint> got = Flatten(runs);
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].x, expected[i].x);
        EXPECT_EQ(got[i].y, expected[i].y);
    }
    EXPECT_EQ(runs.size(), expected.empty() ? 0u : 1u + static_cast<std::size_t>(breaks));
}

inline std::string SmallResultsPath() {
    return std::string(KORVALE_TEST_DATA) + "/results/small.Korvale";
}

// Hand-made distance-function files: envelope limits with missing values,
// and mean and SD.
inline std::string LimitsGfjPath() { return std::string(KORVALE_TEST_DATA) + "/gfj/limits.GFJ"; }
inline std::string SigmasGfjPath() { return std::string(KORVALE_TEST_DATA) + "/gfj/sigmas.GFJ"; }

}  // namespace korvale::testing
