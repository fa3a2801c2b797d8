#include "io/DistanceFunctionsReader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/Format.h"
#include "io/ReportStamp.h"
#include "io/TabFields.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

// The heading row names the distance column first and every column once, so
// that a column can be found by its name.
void CheckHeadings(const std::vector<std::string>& fields, const std::string& path,
                   std::size_t line) {
    if (fields[0] != "r")
        throw ResultsReadError(
            path, line, "the heading row must start with \"r\", found \"" + fields[0] + "\"");
    for (std::size_t c = 0; c < fields.size(); ++c) {
        if (fields[c].empty())
            throw ResultsReadError(
                path, line, "column " + std::to_string(c + 1) + " of the heading row has no name");
        // Each name is compared with those before it: in "r, G_rs, G_rs" the third meets the
        // second and is refused, since a lookup by name could not tell them apart.
        for (std::size_t e = 0; e < c; ++e)
            if (fields[e] == fields[c])
                throw ResultsReadError(path, line,
                                       "the heading row names \"" + fields[c] + "\" twice");
    }
}

// The leading whole number of a text ("96 % confidence ..." -> 96).
int LeadingNumber(const std::string& text) {
    std::size_t used = 0;
    const auto v = ParseIntC(text, &used);
    // The upper bound keeps the cast to int in range; -1 stands for no number, a negative one or
    // one too large.
    if (!v || used == 0 || *v < 0 || *v > 1000000000) return -1;
    return static_cast<int>(*v);
}

}  // namespace

std::string DistanceFunctions::note(std::string_view key) const {
    // Comments are stored without "#" but with the space after it, so the prefix starts with that
    // space. The first matching line wins.
    const std::string prefix = " " + std::string(key) + ":\t";
    for (const std::string& c : comments)
        if (c.compare(0, prefix.size(), prefix) == 0) return c.substr(prefix.size());
    return {};
}

int DistanceFunctions::simulations() const {
    const std::string n = note("Simulations");
    std::size_t used = 0;
    const auto v = ParseIntC(n, &used);
    // The whole text must be the number: "99" gives 99, but "99 runs" gives -1, unlike
    // LeadingNumber, which would accept it.
    return v && used == n.size() && !n.empty() && *v >= 0 && *v <= 1000000000 ? int(*v) : -1;
}

int DistanceFunctions::shaveStep() const {
    const std::string n = note("Shave iteration");
    return n.empty() ? -1 : LeadingNumber(n);
}

int DistanceFunctions::confidence() const {
    const std::string n = note("Envelopes");
    // "96 % confidence limits over the simulations" gives 96; a mean and SD line lacks the word
    // and gives -1 whatever it starts with.
    return n.find("confidence") == std::string::npos ? -1 : LeadingNumber(n);
}

EnvelopeKind DistanceFunctions::envelopeOf(std::string_view estimate) const {
    const std::string e(estimate);
    // Both columns of a pair are needed, and limits win when an estimate has both pairs.
    if (table.find(e + "_lo") >= 0 && table.find(e + "_hi") >= 0) return EnvelopeKind::Limits;
    if (table.find(e + "_mean") >= 0 && table.find(e + "_sd") >= 0) return EnvelopeKind::MeanSD;
    return EnvelopeKind::None;
}

const std::vector<double>& DistanceFunctions::require(std::string_view heading) const {
    const int c = table.find(heading);
    if (c < 0)
        throw ResultsReadError(path, headingLine,
                               "the heading row has no column \"" + std::string(heading) + "\"");
    // The reference points into this object's table, so it must not outlive the object or a change
    // to its columns.
    return table.columns[static_cast<std::size_t>(c)];
}

DistanceFunctions ParseDistanceFunctions(const std::string& bytes, const std::string& path) {
    if (!IsValidUtf8(bytes)) throw ResultsReadError(path, 0, "is not UTF-8 text");
    DistanceFunctions d;
    d.path = path;
    std::size_t start = 0, number = 0;
    bool headed = false;
    // start may equal the size: after a final line feed one more empty line is read and skipped. A
    // last line without a line feed sets start to size + 1, which ends the loop.
    while (start <= bytes.size()) {
        std::size_t lf = bytes.find('\n', start);
        std::string line = bytes.substr(start, lf == std::string::npos ? lf : lf - start);
        start = lf == std::string::npos ? bytes.size() + 1 : lf + 1;
        // Counted before anything is skipped, so blank and comment lines keep the numbers in
        // messages true to the file.
        ++number;
        // Files with CRLF line ends would otherwise carry a CR in their last column.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            // Comments below the heading row are skipped without being kept.
            if (!headed) d.comments.push_back(line.substr(1));
            continue;
        }
        std::vector<std::string> fields = SplitTabFields(line);
        if (!headed) {
            CheckHeadings(fields, path, number);
            d.table.headings = fields;
            d.table.columns.assign(fields.size(), {});
            d.headingLine = number;
            headed = true;
            continue;
        }
        // Equal field counts keep all columns the same length, so one index addresses the same row
        // in each of them.
        if (fields.size() != d.table.headings.size())
            throw ResultsReadError(path, number,
                                   "a row has " + std::to_string(fields.size()) +
                                       " columns, expected " +
                                       std::to_string(d.table.headings.size()));
        for (std::size_t c = 0; c < fields.size(); ++c) {
            const std::string& f = fields[c];
            if (f == "NA") {
                d.table.columns[c].push_back(std::numeric_limits<double>::quiet_NaN());
                continue;
            }
            std::size_t used = 0;
            auto v = ParseDoubleC(f, &used);
            // The number must fill the field: "1.5x" stops after three characters and is refused,
            // as is an empty field.
            if (!v || used != f.size() || f.empty())
                throw ResultsReadError(
                    path, number,
                    "column \"" + d.table.headings[c] + "\" is not a number: \"" + f + "\"");
            // A NaN spelled out as a number is stored as the same quiet NaN that "NA" gives,
            // whatever its sign.
            d.table.columns[c].push_back(std::isnan(*v) ? std::numeric_limits<double>::quiet_NaN()
                                                        : *v);
        }
    }
    // A table with a heading row and no data rows is accepted and has empty columns.
    if (!headed) throw ResultsReadError(path, 0, "has no heading row");
    return d;
}

DistanceFunctions ReadDistanceFunctions(const std::string& path) {
    // Binary mode hands over the bytes unchanged, so the parser alone deals with line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ResultsReadError(path, 0, "cannot be opened for reading");
    // The extra parentheses keep this from being read as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseDistanceFunctions(bytes, path);
}

std::optional<DistanceFunctions> ReadDistanceFunctionsBeside(const ResultsData& results,
                                                             std::string* leftOut) {
    return ReadSideTableIfItBelongs<DistanceFunctions>(results, results.siblingPath(".GFJ"),
                                                       ReadDistanceFunctions, leftOut);
}

}  // namespace korvale
