/*
 * Checks that parsed results files, joined with p-values of global tests, become a table with one
 * row per dataset, and that this table is written correctly as delimited text and as JSON. The
 * first two tests take their input from the same two sources, a hand-made file and an edited copy
 * of it, and pass it through BuildSummaryTable. The last one gives the hand-made text a path in an
 * empty temporary directory, to see what is noted when no global tests file lies there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "io/ResultsReader.h"
#include "io/ResultsSummary.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

const std::string kSmall = std::string(KORVALE_TEST_DATA) + "/results/small.Korvale";

// A file that cannot be opened gives an empty string, not a failure here. Binary mode keeps the
// line ends as stored, which matters because a text replaced below includes its "\n".
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Changes the first occurrence only. If the text is not there, the test is marked as failed but
// goes on with the input unchanged, so an edit to the data file cannot silently turn the variant
// into a plain copy.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The hand-made results file, and a variant under another dataset name whose
// ordering index has a mean and SD envelope that it lies below, and without
// the quadrat line.
std::vector<SummarySource> TwoSources() {
    const std::string small = ReadAll(kSmall);
    // The comma and the quotes in this name make the delimited and JSON tests exercise quoting and
    // escaping.
    std::string other = Replaced(small, "small.Int", "rock, \"B\".Int");
    // Mean 1.0 and SD 0.05 give limits of 0.9 and 1.1 at 2 SD, so 0.8 is "below". The unedited
    // file has 1.25 against a maximum of 1.1, hence "above".
    other = Replaced(
        other, "Ordering index:\t1.2500000E+00\tEnv Min:\t9.0000000E-01\tEnv Max:\t1.1000000E+00",
        "Ordering index:\t8.0000000E-01\tEnv Mean:\t1.0000000E+00\tEnv SD:\t5.0000000E-02");
    other = Replaced(other, "Quadrat stat mean:\tnot calculated\n", "");
    std::vector<SummarySource> s(2);
    s[0].results = ParseResults(small, "dir/small.Korvale");
    // The NAN has to come out as a missing cell, while 0.5 beside it is kept.
    s[0].globalTests = {{"L", 0.004, 0.01}, {"G_rs", 0.5, NAN}};
    s[1].results = ParseResults(other, "other.Korvale");
    // This name takes the place of the parsed path in the results column; the first source sets
    // none and shows "dir/small.Korvale".
    s[1].resultsName = "given/other.Korvale";
    s[1].globalTestsNote = "no other.GlobalTests beside the results file";
    return s;
}

// Looks a cell up by column name. An unknown column fails the test and returns "?" before the end
// iterator could be used as an index. Missing cells read as "NA", so the expected values can be
// plain strings.
std::string Cell(const SummaryTable& t, std::size_t row, const std::string& column) {
    const auto it = std::find(t.columns.begin(), t.columns.end(), column);
    EXPECT_NE(it, t.columns.end()) << column;
    if (it == t.columns.end()) return "?";
    const SummaryCell& c = t.rows.at(row).at(static_cast<std::size_t>(it - t.columns.begin()));
    return c.kind == SummaryCell::Kind::Missing ? "NA" : c.text;
}

TEST(ResultsSummary, OneRowPerDatasetWithVerdictsAndPValues) {
    const SummaryTable t = BuildSummaryTable(TwoSources());
    ASSERT_EQ(t.rows.size(), 2u);
    // Missing values still take up a cell; otherwise the column index used by Cell would point at
    // the wrong value.
    for (const auto& row : t.rows) EXPECT_EQ(row.size(), t.columns.size());
    const std::vector<std::string> leading(t.columns.begin(), t.columns.begin() + 6);
    EXPECT_EQ(leading, (std::vector<std::string>{"dataset", "results", "crystals_used", "volume",
                                                 "intensity", "volume_fraction"}));
    EXPECT_EQ(t.columns.back(), "global_tests_note");

    // Values as written, verdicts from limits and from mean ± 2 SD.
    const std::vector<std::tuple<std::size_t, std::string, std::string>> cells = {
        {0, "dataset", "small.Int"},
        {0, "results", "dir/small.Korvale"},
        {1, "results", "given/other.Korvale"},
        {0, "crystals_used", "2"},
        {0, "volume", "NA"},  // not in this file
        {0, "mean_radius", "1.5000000E-01"},
        {0, "excess_kurtosis", "NA"},  // NAN
        {0, "ordering_index", "1.2500000E+00"},
        {0, "ordering_index_verdict", "above"},
        {1, "ordering_index_verdict", "below"},
        {0, "mean_separation_verdict", "inside"},
        {0, "min_separation_verdict", "NA"},  // cleared envelope
        {0, "quadrat_mean", "NA"},            // not calculated
        {1, "quadrat_mean", "NA"},            // absent
        {0, "L_erl_p", "0.004"},
        {0, "L_dclf_p", "0.01"},
        {0, "PCF_erl_p", "NA"},
        {0, "G_rs_erl_p", "0.5"},
        {0, "G_rs_dclf_p", "NA"},
        {1, "G_rs_erl_p", "NA"},
        {0, "global_tests_note", "NA"},
        {1, "global_tests_note", "no other.GlobalTests beside the results file"},
    };
    for (const auto& [row, column, text] : cells)
        EXPECT_EQ(Cell(t, row, column), text) << row << " " << column;
    // Quantities without an envelope get no verdict column.
    EXPECT_EQ(std::count(t.columns.begin(), t.columns.end(), "mean_radius_verdict"), 0);
    // The eight correlation curves always, then the other tested curves.
    const auto at = [&](const char* c) { return std::find(t.columns.begin(), t.columns.end(), c); };
    // An absent MCF3gd_dclf_p would give the end iterator, which is less than nothing in the
    // range, so this also fails if that column is dropped.
    EXPECT_LT(at("MCF3gd_dclf_p"), at("G_rs_erl_p"));
}

TEST(ResultsSummary, DelimitedAndJsonForms) {
    const SummaryTable t = BuildSummaryTable(TwoSources());
    const std::string csv = SummaryDelimited(t, ',');
    std::vector<std::string> lines;
    std::istringstream in(csv);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // One header and two rows. Splitting at line ends works because no field here contains one.
    ASSERT_EQ(lines.size(), 3u);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means the
    // line has this prefix.
    EXPECT_EQ(lines[0].rfind("dataset,results,crystals_used,volume,", 0), 0u);
    EXPECT_EQ(lines[2].rfind("\"rock, \"\"B\"\".Int\",given/other.Korvale,2,NA,", 0), 0u)
        << lines[2];
    EXPECT_NE(csv.back(), ',');
    const std::string tsv = SummaryDelimited(t, '\t');
    // A quote in a field quotes it in either form.
    EXPECT_NE(tsv.find("\n\"rock, \"\"B\"\".Int\"\tgiven/other.Korvale\t2\tNA\t"),
              std::string::npos);

    const std::string json = SummaryJson(t);
    EXPECT_EQ(json.front(), '[');
    EXPECT_NE(json.find("\"dataset\": \"rock, \\\"B\\\".Int\""), std::string::npos);
    // The comma straight after the 2 shows that the count is written as a number, not as a quoted
    // string.
    EXPECT_NE(json.find("\"crystals_used\": 2,"), std::string::npos);
    EXPECT_NE(json.find("\"volume\": null"), std::string::npos);
    EXPECT_NE(json.find("\"L_erl_p\": 0.004"), std::string::npos);
    EXPECT_EQ(SummaryJson(BuildSummaryTable({})), "[]\n");
}

TEST(ResultsSummary, GlobalTestsNoteNamesTheMissingFile) {
    testing::TempDir dir;
    SummarySource s;
    // Only the text comes from the hand-made file; nothing is written to the directory. The source
    // gets no other name, so "run7" in the note can come only from this path.
    s.results = ParseResults(ReadAll(kSmall), (dir.path() / "run7.Korvale").string());
    ReadGlobalTestsForSummary(s);
    EXPECT_TRUE(s.globalTests.empty());
    EXPECT_EQ(s.globalTestsNote, "no run7.GlobalTests beside the results file");
}

}  // namespace
}  // namespace korvale
