// Reader of the size-distribution files: a fixed header (version, description,
// one or two count lines, title, column names) and rows of numbers.
#include "io/SizeDistributionReader.h"

#include "core/Errors.h"
#include "core/Format.h"
#include "io/SizeDistributionFiles.h"
#include "io/TabFields.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

// Adds the closing full stop itself, so `what` is passed without one.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
    throw MessageError("Cannot read the size-distribution file \"" + path + "\": " + what + ".");
}

}  // namespace

// Checks the header from the top down, then parses the rows into one vector per column. Any
// mismatch throws, so a caller never gets a partly read table.
SizeDistributionContents ReadSizeDistribution(const std::string& path, short kind) {
    // A range test is enough because the five distribution codes run from 0 to 4 without a gap.
    if (kind < kMeanCSDKind || kind > kRegCSDKind) Fail(path, "unknown kind of distribution");
    stringFile file(false, path);
    if (!file.readError.empty()) Fail(path, "the file " + file.readError);
    const std::vector<std::string>& lines = file.lines;
    // The nearest-neighbour file has one count line more than the others.
    const std::size_t countLines = kind == kNNCSDKind ? 2 : 1;
    // Gives 4 for most kinds, the fifth line, and 5 for the nearest-neighbour file.
    const std::size_t headerLine = 2 + countLines + 1;  // 0-based index of the column names
    // Makes the fixed indexes below valid. A file that ends right after its column names passes
    // and yields empty columns.
    if (lines.size() <= headerLine)
        Fail(path, FormatC("the file ends after line %zu, inside its header", lines.size()));
    if (lines[0].compare(0, 9, "Korvale v") != 0)
        Fail(path, "line 1 does not begin with \"Korvale v\"");
    SizeDistributionContents out;
    out.kind = kind;
    out.versionLine = lines[0];
    out.description = lines[1];
    out.title = lines[headerLine - 1];
    out.headers = SplitTabFields(lines[headerLine]);
    const std::size_t expected = (kind == kMeanCSDKind || kind == kMaxCSDKind) ? 3 : 2;
    if (out.headers.size() != expected || out.headers[0] != "bin")
        Fail(path, FormatC("line %zu is not the column names of this kind of file (\"bin\" and "
                           "%zu more)",
                           headerLine + 1, expected - 1));
    out.columns.assign(expected, {});
    for (std::size_t i = headerLine + 1; i < lines.size(); ++i) {
        std::vector<std::string> fields = SplitTabFields(lines[i]);
        if (fields.size() != expected)
            Fail(path, FormatC("line %zu holds %zu fields, expected %zu", i + 1, fields.size(),
                               expected));
        for (std::size_t k = 0; k < expected; ++k) {
            std::size_t used = 0;
            auto v = ParseDoubleC(fields[k], &used);
            // The number must fill the field apart from trailing spaces, so "1.5  " is accepted
            // and "1.5x" is not.
            if (!v || fields[k].find_first_not_of(' ', used) != std::string::npos)
                Fail(path, FormatC("line %zu, column %zu: \"%s\" is not a number", i + 1, k + 1,
                                   fields[k].c_str()));
            // Every field of a row adds one value to its own column, which keeps the columns
            // equally long.
            out.columns[k].push_back(*v);
        }
    }
    return out;
}

}  // namespace korvale
