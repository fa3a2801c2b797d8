#pragma once
// One table across many results files: a row per dataset with its size, its
// single-scale statistics and their envelope verdicts, and each curve's global
// test p-values. `korvale summary` writes it as CSV, TSV or JSON.
#include <string>
#include <vector>

#include "io/ResultsReader.h"

namespace korvale {

// The global test p-values of one curve of a dataset (NaN when missing).
struct CurvePValues {
    std::string curve;  // "L", "PCF", ...
    double erl = 0;
    double dclf = 0;
};

// What the summary knows of one dataset.
struct SummarySource {
    ResultsData results;
    std::string resultsName;  // the results file as the user named it
    std::vector<CurvePValues> globalTests;
    // Why there are no p-values (empty when `globalTests` were read).
    std::string globalTestsNote;
};

// Fills `source.globalTests` from NAME.GlobalTests beside its results file,
// or says in `source.globalTestsNote` why there are none.
void ReadGlobalTestsForSummary(SummarySource& source);

struct SummaryCell {
    enum class Kind { Missing, Number, Text };
    Kind kind = Kind::Missing;
    std::string text;  // a number as written in the results file, or the text
};

struct SummaryTable {
    std::vector<std::string> columns;
    std::vector<std::vector<SummaryCell>> rows;  // rows[dataset][column]
};

// The table's columns, in order: dataset, results, crystals_used, volume,
// intensity, volume_fraction, then every other single-scale quantity of any
// source (in the order the files give them), each statistic that has an
// envelope in some source followed by QUANTITY_verdict (below, inside,
// above; missing without an envelope); then CURVE_erl_p and CURVE_dclf_p for
// the eight correlation curves and every other curve a source has tests for;
// then global_tests_note.
SummaryTable BuildSummaryTable(const std::vector<SummarySource>& sources);

// One heading row and one row per dataset, `separator` between fields (none
// after the last), NA for a missing cell, fields holding the separator, a
// quote or a line break quoted.
std::string SummaryDelimited(const SummaryTable& table, char separator);
// A JSON array with one object per dataset, members in column order,
// numbers as numbers and missing cells null.
std::string SummaryJson(const SummaryTable& table);

}  // namespace korvale
