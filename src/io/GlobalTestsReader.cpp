/*
 * Parses the global-test reports back into rows and bands. ForEachRow does the work common to both
 * formats: it checks the encoding, splits lines, collects the "#" lines and checks the heading and
 * column count, then hands each data row to a callback that converts the fields. ReadGlobalTests
 * loads the tests file first and then adds the bands file, if there is one, to the same report.
 * Malformed content throws ResultsReadError, whereas the lookups on a finished report answer with
 * an empty text, -1 or null.
 */
#include "io/GlobalTestsReader.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "core/Format.h"
#include "io/GlobalTestsFile.h"
#include "io/ReportStamp.h"
#include "io/TabFields.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

// Compared as a whole with the heading row, so a renamed, added or reordered column is refused.
// The callbacks rely on this when they pick fields by position.
const std::vector<std::string> kTestsHeadings = {"curve",   "test",   "statistic", "p_value",
                                                 "r_min",   "r_max",  "distances", "simulations",
                                                 "verdict", "outside"};
const std::vector<std::string> kBandsHeadings = {"curve", "r", "lower", "upper"};

// The lines of a report, with their numbers; "#" lines before the heading
// go to `comments`, the heading row must be `headings`.
template <typename Row>
void ForEachRow(const std::string& bytes, const std::string& path,
                const std::vector<std::string>& headings, std::vector<std::string>* comments,
                Row row) {
    // Line number 0 goes with problems of the whole file rather than of one line.
    if (!IsValidUtf8(bytes)) throw ResultsReadError(path, 0, "is not UTF-8 text");
    std::size_t start = 0, number = 0;
    bool headed = false;
    // The last line may lack a line feed: start is then set past the end, which stops the loop.
    // For "a\nb" start runs 0, 2, 4, and 4 exceeds the size 3.
    while (start <= bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        std::string line = bytes.substr(start, lf == std::string::npos ? lf : lf - start);
        start = lf == std::string::npos ? bytes.size() + 1 : lf + 1;
        ++number;
        // Files with CRLF line ends read the same as those with LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are skipped, but they were already counted, so error messages keep the
        // file's true line numbers.
        if (line.empty()) continue;
        if (line[0] == '#') {
            // Only the "#" is removed; the space after it stays and is part of what note looks
            // for. Comment lines below the heading are dropped.
            if (!headed && comments) comments->push_back(line.substr(1));
            continue;
        }
        std::vector<std::string> fields = SplitTabFields(line);
        if (!headed) {
            if (fields != headings)
                throw ResultsReadError(path, number, "the heading row is not the expected one");
            headed = true;
            continue;
        }
        // This check lets the callbacks index their fields without testing the size.
        if (fields.size() != headings.size())
            throw ResultsReadError(path, number,
                                   "a row has " + std::to_string(fields.size()) +
                                       " columns, expected " + std::to_string(headings.size()));
        row(fields, number);
    }
    // A heading without rows is valid, as when nothing could be tested; a missing heading is not.
    if (!headed) throw ResultsReadError(path, 0, "has no heading row");
}

double Number(const std::string& f, const std::string& column, const std::string& path,
              std::size_t line) {
    if (f == "NA") return std::numeric_limits<double>::quiet_NaN();
    std::size_t used = 0;
    const auto v = ParseDoubleC(f, &used);
    // The number must fill the whole field: "1.5x" uses 3 of its 4 characters and is refused.
    if (!v || used != f.size() || f.empty())
        throw ResultsReadError(path, line,
                               "column \"" + column + "\" is not a number: \"" + f + "\"");
    return *v;
}

std::size_t Count(const std::string& f, const std::string& column, const std::string& path,
                  std::size_t line) {
    std::size_t used = 0;
    const auto v = ParseIntC(f, &used);
    // Negative values are refused here because the cast to size_t would turn -1 into a huge count.
    if (!v || used != f.size() || f.empty() || *v < 0)
        throw ResultsReadError(path, line,
                               "column \"" + column + "\" is not a count: \"" + f + "\"");
    return static_cast<std::size_t>(*v);
}

std::vector<BandExit> Exits(const std::string& f, const std::string& path, std::size_t line) {
    std::vector<BandExit> exits;
    // Both words give an empty list, so the difference between "not applicable" and "stayed
    // inside" is not kept in exits.
    if (f == "NA" || f == "none") return exits;
    std::size_t start = 0;
    // An empty field or a trailing ";" yields an empty run, which has no colon and therefore
    // throws.
    while (start <= f.size()) {
        std::size_t end = f.find(';', start);
        if (end == std::string::npos) end = f.size();
        const std::string run = f.substr(start, end - start);
        start = end + 1;
        // In "above:1.5..2.5" the colon is at 5 and the dots at 9, so from is the three characters
        // "1.5" and to is what follows position 11. The single decimal points do not match "..".
        const std::size_t colon = run.find(':'), dots = run.find("..");
        const std::string side = run.substr(0, colon);
        if (colon == std::string::npos || dots == std::string::npos || dots < colon ||
            (side != "above" && side != "below"))
            throw ResultsReadError(path, line,
                                   "column \"outside\" has a run that is not "
                                   "above:LO..HI or below:LO..HI: \"" +
                                       run + "\"");
        BandExit exit;
        exit.above = side == "above";
        exit.from = Number(run.substr(colon + 1, dots - colon - 1), "outside", path, line);
        exit.to = Number(run.substr(dots + 2), "outside", path, line);
        exits.push_back(exit);
    }
    return exits;
}

std::string Slurp(const std::string& path) {
    // Binary mode keeps the bytes as they are; carriage returns are dealt with in ForEachRow.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ResultsReadError(path, 0, "cannot be opened for reading");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

std::string GlobalTestsReport::note(std::string_view key) const {
    // The prefix for "Simulations" is " Simulations:" and a tab, so a longer key that merely
    // starts alike does not match. The first matching line wins.
    std::string prefix = " ";
    prefix += key;
    prefix += ":\t";
    for (const std::string& c : comments)
        if (c.compare(0, prefix.size(), prefix) == 0) return c.substr(prefix.size());
    return {};
}

int GlobalTestsReport::simulations() const {
    const std::string n = note("Simulations");
    std::size_t used = 0;
    const auto v = ParseIntC(n, &used);
    // The upper limit keeps the conversion to int in range.
    return v && used == n.size() && !n.empty() && *v >= 0 && *v <= 1000000000 ? int(*v) : -1;
}

int GlobalTestsReport::shaveStep() const {
    const std::string n = note("Shave iteration");
    std::size_t used = 0;
    const auto v = ParseIntC(n, &used);
    // 32767 is the largest value of a 16-bit short, the type in which the writer holds the shave
    // number.
    return v && !n.empty() && *v >= 0 && *v <= 32767 ? int(*v) : -1;
}

const GlobalTestRow* GlobalTestsReport::find(std::string_view curve, std::string_view test) const {
    // The pointer refers into rows, so it is valid only while the report lives and rows is not
    // changed. The same goes for band and bands.
    for (const GlobalTestRow& row : rows)
        if (row.curve == curve && row.test == test) return &row;
    return nullptr;
}

const GlobalBand* GlobalTestsReport::band(std::string_view curve) const {
    for (const GlobalBand& b : bands)
        if (b.curve == curve) return &b;
    return nullptr;
}

GlobalTestsReport ParseGlobalTests(const std::string& bytes, const std::string& path) {
    GlobalTestsReport report;
    report.path = path;
    ForEachRow(
        bytes, path, kTestsHeadings, &report.comments,
        [&](const std::vector<std::string>& f, std::size_t line) {
            GlobalTestRow row;
            row.curve = f[0];
            row.test = f[1];
            if (row.test != kErlTestName && row.test != kMadTestName && row.test != kDclfTestName)
                throw ResultsReadError(path, line, "unknown test \"" + row.test + "\"");
            row.statistic = Number(f[2], "statistic", path, line);
            row.pValue = Number(f[3], "p_value", path, line);
            row.rangeLow = Number(f[4], "r_min", path, line);
            row.rangeHigh = Number(f[5], "r_max", path, line);
            row.distances = Count(f[6], "distances", path, line);
            row.simulations = Count(f[7], "simulations", path, line);
            // The verdict is checked for a known word but not stored; VerdictText works it out
            // again from the row.
            if (f[8] != kVerdictDeparts && f[8] != kVerdictConsistent && f[8] != kVerdictNoTest)
                throw ResultsReadError(path, line, "unknown verdict \"" + f[8] + "\"");
            row.exits = Exits(f[9], path, line);
            report.rows.push_back(std::move(row));
        });
    return report;
}

void ParseGlobalBands(const std::string& bytes, const std::string& path,
                      GlobalTestsReport& report) {
    ForEachRow(bytes, path, kBandsHeadings, nullptr,
               [&](const std::vector<std::string>& f, std::size_t line) {
                   // A new band starts whenever the curve name changes, so rows L, L, PCF give
                   // bands of two points and one. If a curve's rows were split, they would form
                   // two bands and band would return only the first.
                   if (report.bands.empty() || report.bands.back().curve != f[0])
                       report.bands.push_back({f[0], {}, {}, {}});
                   GlobalBand& band = report.bands.back();
                   band.r.push_back(Number(f[1], "r", path, line));
                   band.lower.push_back(Number(f[2], "lower", path, line));
                   band.upper.push_back(Number(f[3], "upper", path, line));
               });
}

GlobalTestsReport ReadGlobalTests(const std::string& path) {
    GlobalTestsReport report = ParseGlobalTests(Slurp(path), path);
    std::string bands = path;
    const std::string kTests = ".GlobalTests";
    // A path with another ending is read alone, leaving bands empty, since there is no name to
    // derive the second path from.
    if (bands.size() >= kTests.size() &&
        bands.compare(bands.size() - kTests.size(), kTests.size(), kTests) == 0) {
        bands.resize(bands.size() - kTests.size());
        bands += ".GlobalBands";
        std::error_code ec;
        // With the error code a failed lookup counts as no bands file instead of throwing. A bands
        // file that is found but malformed still makes the whole read fail.
        if (std::filesystem::is_regular_file(bands, ec))
            ParseGlobalBands(Slurp(bands), bands, report);
    }
    return report;
}

std::optional<GlobalTestsReport> ReadGlobalTestsBeside(const ResultsData& results,
                                                       std::string* leftOut) {
    // ReadGlobalTests is handed over as the reading function, so finding the bands file is left to
    // it.
    return ReadSideTableIfItBelongs<GlobalTestsReport>(results, results.siblingPath(".GlobalTests"),
                                                       ReadGlobalTests, leftOut);
}

}  // namespace korvale
