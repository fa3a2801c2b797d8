/*
 * Converts a region statement to tab-separated "key, values" lines and back. Reading loads the
 * whole file, then parses it in one pass: plain lines fill the statement, while "#" lines are set
 * aside and searched afterwards for the run stamp, dataset and shave step. Those facts decide
 * whether a region file found beside a results file belongs to it; a direct read by path skips
 * that check. The key names and comment prefixes are spelled out separately in the writer and the
 * parser, so a change to one needs the same change in the other.
 */
#include "io/RegionFile.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/Format.h"
#include "io/ReportStamp.h"
#include "io/ResultsReader.h"
#include "io/TabFields.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

// Seven significant digits are kept, so 1234.56789 is written as 1234.568 and a value read back
// may differ slightly from the one in memory. NaN becomes "NA", which ParseNumber turns back into
// NaN.
std::string Number(double v) { return std::isnan(v) ? std::string("NA") : FormatC("%.7g", v); }

double ParseNumber(const std::string& text, const std::string& path, std::size_t line) {
    if (text == "NA") return std::nan("");
    std::size_t used = 0;
    const auto v = ParseDoubleC(text, &used);
    // The field has to be a number from end to end: "12 cm" is refused although it starts with
    // one.
    if (!v || used != text.size() || text.empty())
        throw ResultsReadError(path, line, "\"" + text + "\" is not a number");
    return *v;
}

struct Parsed {
    RegionStatement statement;
    SideFileFacts facts;
};

Parsed Parse(const std::string& bytes, const std::string& path) {
    if (!IsValidUtf8(bytes)) throw ResultsReadError(path, 0, "is not UTF-8 text");
    Parsed p;
    RegionStatement& s = p.statement;
    std::vector<std::string> comments;
    std::size_t start = 0, number = 0;
    bool sawKind = false;
    while (start <= bytes.size()) {
        const std::size_t lf = bytes.find('\n', start);
        std::string line = bytes.substr(start, lf == std::string::npos ? lf : lf - start);
        // Moving start past the size ends the loop after a last line without a line feed. Text
        // that does end in one gives a final empty line, which is skipped below.
        start = lf == std::string::npos ? bytes.size() + 1 : lf + 1;
        // Blank and comment lines are counted too, so the number in an error is the line's real
        // place in the file.
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            // Only the "#" is dropped; the space after it stays and is part of the prefix that
            // note() looks for.
            comments.push_back(line.substr(1));
            continue;
        }
        const std::vector<std::string> f = SplitTabFields(line);
        auto need = [&](std::size_t n) {
            // f[0] is the key, so a line with three values must have four fields.
            if (f.size() != n + 1)
                throw ResultsReadError(path, number,
                                       "\"" + f[0] + "\" takes " + std::to_string(n) +
                                           " value(s), found " + std::to_string(f.size() - 1));
        };
        auto num = [&](std::size_t i) { return ParseNumber(f[i], path, number); };
        const std::string& key = f[0];
        if (key == "kind") {
            // need() has to come first here and in the branches below: it throws on a wrong field
            // count before f[1] or later fields are indexed.
            need(1), s.kind = f[1], sawKind = true;
        } else if (key == "chosen") {
            need(1), s.chosen = f[1];
        } else if (key == "centre") {
            need(3), s.centre = {num(1), num(2), num(3)};
        } else if (key == "dimensions") {
            need(3), s.dimensions = {num(1), num(2), num(3)};
        } else if (key == "facets") {
            need(1), s.facets = static_cast<std::size_t>(num(1));
        } else if (key == "volume") {
            need(1), s.volume = num(1);
        } else if (key == "hull_volume") {
            need(1), s.hullVolume = num(1);
        } else if (key == "stated_bounds") {
            need(1), s.stated = f[1];
        } else if (key == "stated_volume") {
            need(1), s.statedVolume = num(1);
        } else if (key == "crystals") {
            need(1), s.crystals = static_cast<std::size_t>(num(1));
        } else if (key == "outside_stated_bounds") {
            need(1), s.outsideStated = static_cast<std::size_t>(num(1));
        } else if (key == "warning") {
            need(1), s.warnings.push_back(f[1]);
        }
        // Keys of a later version are passed over.
    }
    if (!sawKind) throw ResultsReadError(path, 0, "states no region kind");
    auto note = [&comments](std::string_view key) {
        const std::string prefix = " " + std::string(key) + ":\t";
        // The first matching comment wins, and an absent one gives an empty string.
        for (const std::string& c : comments)
            if (c.compare(0, prefix.size(), prefix) == 0) return c.substr(prefix.size());
        return std::string();
    };
    ReadRunStamp(note, p.facts);
    p.facts.dataset = note("Dataset");
    const std::string shave = note("Shave iteration");
    // No shave line means -1, matching the writer, which leaves the line out for a negative shave
    // number.
    p.facts.shaveStep = shave.empty() ? -1 : static_cast<int>(ParseNumber(shave, path, 0));
    return p;
}

Parsed ReadParsed(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ResultsReadError(path, 0, "cannot be opened for reading");
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(bytes, path);
}

}  // namespace

std::string RegionPathFor(const std::string& resultsPath) {
    static const std::string kResults = ".Korvale";
    std::string base = resultsPath;
    // The results extension is replaced only when the path ends in it; otherwise the new one is
    // appended, so "run.txt" gives "run.txt.Region".
    if (base.size() >= kResults.size() &&
        base.compare(base.size() - kResults.size(), kResults.size(), kResults) == 0)
        base.resize(base.size() - kResults.size());
    return base + ".Region";
}

std::vector<std::string> RegionFileLines(const RegionStatement& s, const std::string& dataset,
                                         const std::string& versionLine, short shaveNumber,
                                         const RunIdentity& run, const std::string& resultsDigest) {
    std::vector<std::string> lines = {"# Dataset:\t" + dataset, "# " + versionLine};
    if (!run.empty())
        for (std::string& stamp : RunStampLines(run, resultsDigest)) lines.push_back(stamp);
    if (shaveNumber >= 0) lines.push_back(FormatC("# Shave iteration:\t%d", shaveNumber));
    lines.push_back(
        "# The region analysed; lengths in cm, volumes in cm³. dimensions: a prism's edges "
        "x y z, a cylinder's radius and height, a hull's extents x y z.");
    lines.push_back("kind\t" + s.kind);
    lines.push_back("chosen\t" + s.chosen);
    lines.push_back("centre\t" + Number(s.centre.x) + "\t" + Number(s.centre.y) + "\t" +
                    Number(s.centre.z));
    lines.push_back("dimensions\t" + Number(s.dimensions.x) + "\t" + Number(s.dimensions.y) + "\t" +
                    Number(s.dimensions.z));
    // Written for a hull only; for other kinds the reader finds no such line and leaves the count
    // at its initial value.
    if (s.kind == "convex hull") lines.push_back(FormatC("facets\t%zu", s.facets));
    lines.push_back("volume\t" + Number(s.volume));
    lines.push_back("hull_volume\t" + Number(s.hullVolume));
    lines.push_back("stated_bounds\t" + s.stated);
    lines.push_back("stated_volume\t" + Number(s.statedVolume));
    lines.push_back(FormatC("crystals\t%zu", s.crystals));
    lines.push_back(FormatC("outside_stated_bounds\t%zu", s.outsideStated));
    for (const std::string& w : s.warnings) lines.push_back("warning\t" + w);
    return lines;
}

void WriteRegionFile(const std::string& path, const std::vector<std::string>& lines) {
    stringFile out(true, path);
    out.lines = lines;
    out.writeOrThrow();
}

RegionStatement ReadRegionFile(const std::string& path) { return ReadParsed(path).statement; }

std::optional<RegionStatement> ReadRegionBeside(const ResultsData& results, std::string* leftOut) {
    const std::string path = results.siblingPath(".Region");
    std::error_code ec;
    // With an error code passed, a failed file query does not throw but counts as no region file.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    Parsed p = ReadParsed(path);
    // An empty mismatch text means the file belongs to these results. Otherwise the reason goes to
    // leftOut, which stays untouched when the file is simply absent; a malformed file still throws
    // from ReadParsed.
    if (const std::string mismatch = SideFileMismatch(results, p.facts); !mismatch.empty()) {
        if (leftOut) *leftOut = LeftOutText(path, mismatch);
        return std::nullopt;
    }
    return p.statement;
}

}  // namespace korvale
