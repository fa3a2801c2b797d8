/*
 * Turns a set of parsed results files into one table, a row per file, and writes it as delimited
 * text or JSON. ReadGlobalTestsForSummary fills a source's global-test p-values or a note on why
 * there are none, so it has to run before BuildSummaryTable, which only reads the sources. The
 * builder first gathers the quantities and curves of the whole set, so that rows from differing
 * files line up under the same columns. Cells carry their kind along with their text, and the two
 * writers use it to decide on quoting and on how a missing value appears.
 */
#include "io/ResultsSummary.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "core/Format.h"
#include "io/EnvelopePlace.h"
#include "io/GlobalTestsReader.h"
#include "io/ReportStamp.h"

namespace korvale {

namespace {

// The leading statistics and their summary column names.
struct Leading {
    const char* quantity;
    const char* column;
};
// These columns come first and exist even when no source has the quantity. The first name is
// looked up in the results; the second is what the heading shows.
constexpr Leading kLeading[] = {{"num_crystals", "crystals_used"},
                                {"total_volume", "volume"},
                                {"intensity", "intensity"},
                                {"volume_fraction", "volume_fraction"}};

SummaryCell Missing() { return {}; }
SummaryCell Text(std::string s) { return {SummaryCell::Kind::Text, std::move(s)}; }

// JSON's number grammar, which the results file's numbers nearly always
// follow already ("1.2500000E+00", "400").
bool IsJsonNumber(const std::string& s) {
    std::size_t i = 0;
    const std::size_t n = s.size();
    auto digits = [&] {
        const std::size_t start = i;
        while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
        return i > start;
    };
    if (i < n && s[i] == '-') ++i;
    // A leading zero must stand alone: in "007" the scan stops after the first 0, so the final
    // check for the end of the text fails. Empty text fails in digits().
    if (i < n && s[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && s[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == n;
}

// Keeps the digits as written where JSON allows them, so "1.2500000E+00" is not rounded or
// reformatted. Other finite values, and those given without text, are printed to nine significant
// digits. NaN and infinity become missing cells, since JSON has no number for them.
SummaryCell Number(double v, const std::string& written = {}) {
    if (!std::isfinite(v)) return Missing();
    if (IsJsonNumber(written)) return {SummaryCell::Kind::Number, written};
    return {SummaryCell::Kind::Number, FormatC("%.9g", v)};
}

SummaryCell Value(const SingleScaleLine* line) {
    if (!line || !line->calculated) return Missing();
    return Number(line->value, line->text);
}

// Missing covers both a file without the quantity and a line that has no envelope to be judged
// against.
SummaryCell Verdict(const SingleScaleLine* line) {
    if (!line) return Missing();
    const EnvelopeRange r = PlaceAgainstEnvelope(*line);
    if (r.place == EnvelopePlace::NoEnvelope) return Missing();
    return Text(EnvelopePlaceWord(r.place));
}

struct Quantity {
    std::string name;
    std::string column;
    bool hasEnvelope = false;
};

// Collects the union over all sources: the leading four, then the others in order of first
// appearance, with the quantity name as heading.
std::vector<Quantity> Quantities(const std::vector<SummarySource>& sources) {
    std::vector<Quantity> out;
    for (const Leading& l : kLeading) out.push_back({l.quantity, l.column});
    for (const SummarySource& s : sources)
        for (const SingleScaleLine& line : s.results.singleScale) {
            auto it = std::find_if(out.begin(), out.end(),
                                   [&](const Quantity& q) { return q.name == line.quantity; });
            // The insertion may move the vector's storage, so the iterator is taken from its
            // return value before it is used below.
            if (it == out.end()) it = out.insert(out.end(), {line.quantity, line.quantity});
            // One source with an envelope is enough to give the quantity a verdict column for
            // every row.
            if (line.envelope != EnvelopeKind::None) it->hasEnvelope = true;
        }
    return out;
}

// The eight standard curves keep their places even without tests; further curve names found in the
// sources follow them.
std::vector<std::string> Curves(const std::vector<SummarySource>& sources) {
    std::vector<std::string> out(kResultsCurveNames.begin(), kResultsCurveNames.end());
    for (const SummarySource& s : sources)
        for (const CurvePValues& p : s.globalTests)
            if (std::find(out.begin(), out.end(), p.curve) == out.end()) out.push_back(p.curve);
    return out;
}

// Quotes a field only if it holds the separator, a quote or a line break, and doubles inner
// quotes: a"b becomes "a""b".
std::string Quoted(const std::string& text, char separator) {
    if (text.find_first_of(std::string(1, separator) + "\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            out += FormatC("\\u%04x", c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

// Leaves either p-values or a note in the source. An unreadable report ends up in the note instead
// of stopping the summary of the other files.
void ReadGlobalTestsForSummary(SummarySource& source) {
    const std::string path = source.results.siblingPath(".GlobalTests");
    const std::string name = std::filesystem::path(path).filename().string();
    std::optional<GlobalTestsReport> report;
    std::string leftOut;  // why a file of another run is left out
    try {
        report = ReadGlobalTestsBeside(source.results, &leftOut);
    } catch (const ResultsReadError& e) {
        source.globalTestsNote = name + " cannot be read: " + e.what();
        return;
    }
    if (!report) {
        source.globalTestsNote =
            !leftOut.empty() ? leftOut : "no " + name + " beside the results file";
        return;
    }
    if (!report->noTests().empty()) {
        source.globalTestsNote = "no global tests: " + report->noTests();
        return;
    }
    // NAN stands for a test that is absent or was not carried out; Number() later turns it into a
    // missing cell.
    auto pValue = [&](const std::string& curve, const char* test) {
        const GlobalTestRow* row = report->find(curve, test);
        return row && row->Tested() ? row->pValue : NAN;
    };
    for (const GlobalTestRow& row : report->rows) {
        // A curve can have several report rows, one per test, but gets a single entry holding both
        // p-values.
        const bool seen = std::any_of(source.globalTests.begin(), source.globalTests.end(),
                                      [&](const CurvePValues& p) { return p.curve == row.curve; });
        if (!seen)
            source.globalTests.push_back(
                {row.curve, pValue(row.curve, "ERL"), pValue(row.curve, "DCLF")});
    }
}

SummaryTable BuildSummaryTable(const std::vector<SummarySource>& sources) {
    SummaryTable t;
    const std::vector<Quantity> quantities = Quantities(sources);
    const std::vector<std::string> curves = Curves(sources);
    // Even without sources there are 2 + 4 + 16 + 1 = 23 columns: names, leading quantities, two
    // p-values for each of eight curves, and the note.
    t.columns = {"dataset", "results"};
    for (const Quantity& q : quantities) {
        t.columns.push_back(q.column);
        if (q.hasEnvelope) t.columns.push_back(q.column + "_verdict");
    }
    for (const std::string& c : curves) {
        t.columns.push_back(c + "_erl_p");
        t.columns.push_back(c + "_dclf_p");
    }
    t.columns.push_back("global_tests_note");

    // Cells must be pushed in exactly the order of the headings above, with one for each column
    // even when the value is missing, because SummaryJson indexes rows by column number.
    for (const SummarySource& s : sources) {
        std::vector<SummaryCell> row;
        row.push_back(Text(s.results.dataset));
        row.push_back(Text(s.resultsName.empty() ? s.results.path : s.resultsName));
        for (const Quantity& q : quantities) {
            const SingleScaleLine* line = s.results.find(q.name);
            row.push_back(Value(line));
            if (q.hasEnvelope) row.push_back(Verdict(line));
        }
        for (const std::string& c : curves) {
            auto it = std::find_if(s.globalTests.begin(), s.globalTests.end(),
                                   [&](const CurvePValues& p) { return p.curve == c; });
            row.push_back(it == s.globalTests.end() ? Missing() : Number(it->erl));
            row.push_back(it == s.globalTests.end() ? Missing() : Number(it->dclf));
        }
        row.push_back(s.globalTestsNote.empty() ? Missing() : Text(s.globalTestsNote));
        t.rows.push_back(std::move(row));
    }
    return t;
}

std::string SummaryDelimited(const SummaryTable& table, char separator) {
    std::string out;
    // Shared by headings and data rows; the text callback turns either a string or a cell into its
    // field.
    auto line = [&](const auto& fields, auto text) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) out += separator;
            out += text(fields[i]);
        }
        out += '\n';
    };
    line(table.columns, [&](const std::string& c) { return Quoted(c, separator); });
    for (const auto& row : table.rows)
        line(row, [&](const SummaryCell& c) {
            return c.kind == SummaryCell::Kind::Missing ? std::string("NA")
                                                        : Quoted(c.text, separator);
        });
    return out;
}

std::string SummaryJson(const SummaryTable& table) {
    std::string out = "[";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        out += r ? ",\n  {" : "\n  {";
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const SummaryCell& cell = table.rows[r][c];
            out += (c ? ", " : "") + JsonString(table.columns[c]) + ": ";
            // Number cells go out unquoted, which is valid only because Number() admits nothing
            // but JSON-style numerals.
            out += cell.kind == SummaryCell::Kind::Missing  ? std::string("null")
                   : cell.kind == SummaryCell::Kind::Number ? cell.text
                                                            : JsonString(cell.text);
        }
        out += "}";
    }
    // An empty table gives "[]" on one line; otherwise the bracket closes on its own line.
    return out + (table.rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace korvale
