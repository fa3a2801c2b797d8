/*
 * Runs the full analysis on example datasets and reads the results file back as text, much as a
 * parsing script would. Each case copies its dataset into a temporary directory, runs a Calculator
 * over it and splits the report into lines. Section markers are located by exact match and must
 * follow a fixed order. The later checks count lines from those markers, so the offsets are
 * themselves part of the tested layout.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "core/Format.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

// A final newline yields no extra empty line, so whether the text ends in one has to be checked on
// the text itself.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

// Empty fields are kept: "1\t2\t" gives "1", "2" and "", which is how a trailing tab is noticed.
std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? tab : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// A "%.7E" field as the report writes it, or NAN.
bool IsE7(const std::string& f) {
    if (f == "NAN") return true;
    std::size_t used = 0;
    auto v = ParseDoubleC(f, &used);
    // The whole field must be consumed and hold a capital E, so "0.5" is refused.
    return v && used == f.size() && f.find('E') != std::string::npos;
}

// A missing marker gives the number of lines, which is no valid index; callers check for it before
// using the position.
std::size_t IndexOf(const std::vector<std::string>& lines, const std::string& marker) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == marker) return i;
    return lines.size();
}

// The whole pipeline on the bundled examples, checked for the layout that
// scripts parsing the results file rely on.
class EndToEnd : public ::testing::TestWithParam<const char*> {};

TEST_P(EndToEnd, ResultsFileHasItsSectionsInOrderAndParses) {
    TempDir dir;
    const std::string name = GetParam();
    std::filesystem::copy_file(std::string(KORVALE_EXAMPLES_DIR) + "/" + name + ".Int",
                               dir.file(name + ".Int"));
    PrefStruct prefs = DefaultPrefs();
    prefs.numEnvelopeRuns = 3;
    prefs.outputCrystals = true;
    RecordingHost host;
    host.prefs = &prefs;
    host.logDir = dir.path().string();
    Calculator calc(&host, &prefs);
    ASSERT_TRUE(calc.runAnalysis({dir.file(name + ".Int")}, ""));
    // The streamed message is evaluated only on failure, so alerts[0] is not touched when the list
    // is empty.
    EXPECT_TRUE(host.alerts.empty()) << host.alerts[0].message;

    const std::string text = TempDir::read(dir.file(name + ".Korvale"));
    ASSERT_FALSE(text.empty());
    EXPECT_NE(text.back(), '\n');
    const std::vector<std::string> lines = SplitLines(text);
    EXPECT_EQ(lines[0], name + ".Int");
    EXPECT_EQ(lines[1], "Korvale v1.0");

    // Listed in file order. The checks below refer to entries by position, so inserting one shifts
    // them.
    const char* markers[] = {
        "============ Begin Processing Parameters ============",
        "============ End Processing Parameters ============",
        "============ Begin Single-scale Statistics ============",
        "============ End Single-scale Statistics ============",
        "============ Begin Correlation Functions ============",
        "============ Begin Crystal Dataset ============",
        "============ End Crystal Dataset ============",
    };
    std::size_t previous = 0;
    for (const char* m : markers) {
        std::size_t at = IndexOf(lines, m);
        ASSERT_LT(at, lines.size()) << m;
        EXPECT_GT(at, previous) << m;
        previous = at;
    }

    // The parameters: every setting of the table, in its order.
    std::size_t p = IndexOf(lines, markers[0]) + 1;
    // Searching backwards from position 0 can match only at the start, making this a prefix test.
    // Afterwards p must stand on the end marker, so surplus lines fail too.
    for (const SettingInfo& info : SettingsTable())
        EXPECT_EQ(lines[p++].rfind(std::string(info.key) + ": ", 0), 0u) << info.key;
    EXPECT_EQ(lines[p], markers[1]);

    // Single-scale lines: a label, then numbers (or the envelope labels).
    for (std::size_t i = IndexOf(lines, markers[2]) + 1;
         i < IndexOf(lines, "Decile#\tDecile value"); ++i) {
        std::vector<std::string> f = Fields(lines[i]);
        ASSERT_GE(f.size(), 2u) << lines[i];
        EXPECT_EQ(f[0].back(), ':') << lines[i];
    }

    // Correlation rows: the distance and 8 curves with two envelope columns
    // each, every number followed by a tab.
    std::size_t heading = IndexOf(lines, markers[4]) + 3;
    // One distance plus 8 times 3 columns makes 25 headings; rows split into 26 because of their
    // trailing tab.
    ASSERT_EQ(Fields(lines[heading]).size(), 25u) << lines[heading];
    std::size_t rows = 0;
    for (std::size_t i = heading + 1; i < IndexOf(lines, markers[5]); ++i, ++rows) {
        std::vector<std::string> f = Fields(lines[i]);
        ASSERT_EQ(f.size(), 26u) << lines[i];
        EXPECT_EQ(f.back(), "") << lines[i];
        f.pop_back();
        for (const std::string& v : f) EXPECT_TRUE(IsE7(v)) << lines[i];
    }
    EXPECT_GT(rows, 10u);

    // The crystal table holds one row per crystal used.
    std::size_t crystals = IndexOf(lines, markers[6]) - IndexOf(lines, markers[5]) - 2;
    // The subtraction above leaves out the begin marker and one heading line: markers at 100 and
    // 114 mean 12 crystals.
    const std::string used = Fields(lines[IndexOf(lines, markers[4]) + 1]).at(1);
    EXPECT_EQ(std::to_string(crystals), used);
}

// Each name needs a matching .Int file in the examples directory and must yield more than 10
// correlation rows.
INSTANTIATE_TEST_SUITE_P(Examples, EndToEnd, ::testing::Values("granite_prism", "basalt_hull"));

}  // namespace
}  // namespace korvale
