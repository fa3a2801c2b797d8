#pragma once
// Reading the distance-function table written beside a dataset
// (NAME.GFJ): comment lines starting with "#", a heading row, then
// tab-separated rows of numbers with NA for a missing value.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "io/ResultsReader.h"

namespace korvale {

struct DistanceFunctions {
    std::string path;                   // the file read
    std::vector<std::string> comments;  // the "#" lines, without the "#"
    std::size_t headingLine = 0;        // the heading row's line in the file, 1-based
    ResultsTable table;                 // missing values are NaN

    // The text after "# KEY:\t" ("Dataset" -> "run7.Int"); empty when absent.
    std::string note(std::string_view key) const;
    std::string dataset() const { return note("Dataset"); }
    // "# Simulations:" as a number; -1 when absent or unreadable.
    int simulations() const;
    // "# Shave iteration:"; -1 for a plain reduction.
    int shaveStep() const;
    // The confidence of the limits named by "# Envelopes:" ("96 % ..."); -1
    // when the line states none (mean and SD, or absent).
    int confidence() const;
    // Which envelope columns an estimate ("G_rs") has: NAME_lo and NAME_hi
    // (Limits), NAME_mean and NAME_sd (MeanSD), or neither (None).
    EnvelopeKind envelopeOf(std::string_view estimate) const;
    // The column headed `heading`. Throws ResultsReadError naming the file
    // and the heading row when there is none.
    const std::vector<double>& require(std::string_view heading) const;
};

// Throws ResultsReadError naming the file and line. Any columns are read;
// the heading row must start with "r" and name each column once.
DistanceFunctions ReadDistanceFunctions(const std::string& path);
DistanceFunctions ParseDistanceFunctions(const std::string& bytes, const std::string& path);
// The .GFJ file beside a results file, read; nothing when there is none or
// when it belongs to another run (io/ReportStamp.h): then `leftOut`, when
// given, receives "NAME.GFJ is left out: why". Throws ResultsReadError when
// it is there but cannot be read.
std::optional<DistanceFunctions> ReadDistanceFunctionsBeside(const ResultsData& results,
                                                             std::string* leftOut = nullptr);

}  // namespace korvale
