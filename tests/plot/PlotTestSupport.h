#pragma once
#include <QApplication>
#include <memory>
#include <string>

#include "io/ResultsReader.h"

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

inline std::string SmallResultsPath() {
    return std::string(KORVALE_TEST_DATA) + "/results/small.Korvale";
}

}  // namespace korvale::testing
