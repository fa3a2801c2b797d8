/*
 * Renders one parsed GlobalTestsReport either as a JSON object or as delimited text. Both forms
 * take their rows from the same list and the same verdict text, and differ in how they mark a gap:
 * null in JSON, NA in the table. Notes, the reason for no tests and the bands go only into the
 * JSON.
 */
#include "cli/GlobalTestsExport.h"

#include <QJsonArray>
#include <cmath>
#include <iterator>

#include "core/Format.h"
#include "io/GlobalTestsFile.h"

namespace korvale {

namespace {

QJsonValue Number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

QJsonArray Numbers(const std::vector<double>& values) {
    QJsonArray a;
    for (double v : values) a.append(Number(v));
    return a;
}

std::string Cell(double v) { return std::isfinite(v) ? FormatE7(v) : std::string("NA"); }

}  // namespace

QJsonObject GlobalTestsJson(const GlobalTestsReport& report) {
    QJsonObject o;
    QJsonArray notes;
    // Just one leading space is dropped, so a comment indented by three spaces keeps two.
    for (const std::string& c : report.comments)
        notes.append(QString::fromStdString(c.size() > 0 && c[0] == ' ' ? c.substr(1) : c));
    o.insert("notes", notes);
    o.insert("no_tests", report.noTests().empty()
                             ? QJsonValue()
                             : QJsonValue(QString::fromStdString(report.noTests())));
    QJsonArray rows;
    for (const GlobalTestRow& row : report.rows) {
        QJsonObject r;
        r.insert("curve", QString::fromStdString(row.curve));
        r.insert("test", QString::fromStdString(row.test));
        r.insert("statistic", Number(row.statistic));
        r.insert("p_value", Number(row.pValue));
        // The range is given only for a tested row, whatever rangeLow and rangeHigh hold
        // otherwise; the statistic and the p-value depend only on being finite.
        r.insert("r_min", row.Tested() ? Number(row.rangeLow) : QJsonValue());
        r.insert("r_max", row.Tested() ? Number(row.rangeHigh) : QJsonValue());
        r.insert("distances", static_cast<qint64>(row.distances));
        r.insert("simulations", static_cast<qint64>(row.simulations));
        r.insert("verdict", VerdictText(row));
        // An empty list and null mean different things here: a tested row of this test without
        // exits gives [], while an untested row or another test gives null.
        if (row.test == kErlTestName && row.Tested()) {
            QJsonArray exits;
            for (const BandExit& e : row.exits)
                exits.append(QJsonObject{{"side", e.above ? "above" : "below"},
                                         {"from", Number(e.from)},
                                         {"to", Number(e.to)}});
            r.insert("outside", exits);
        } else {
            r.insert("outside", QJsonValue());
        }
        rows.append(r);
    }
    o.insert("rows", rows);
    QJsonObject bands;
    // QJsonObject::insert replaces the value of an existing key, so if two bands named the same
    // curve, the later one would remain.
    for (const GlobalBand& b : report.bands)
        bands.insert(QString::fromStdString(b.curve), QJsonObject{{"r", Numbers(b.r)},
                                                                  {"lower", Numbers(b.lower)},
                                                                  {"upper", Numbers(b.upper)}});
    o.insert("bands", bands);
    return o;
}

std::string GlobalTestsTable(const GlobalTestsReport& report, char separator) {
    const char* headings[] = {"curve", "test",      "statistic",   "p_value", "r_min",
                              "r_max", "distances", "simulations", "verdict", "outside"};
    std::string out;
    for (const char* h : headings) {
        // The text is empty only before the first heading, so this puts separators between
        // headings and none in front.
        if (!out.empty()) out += separator;
        out += h;
    }
    out += '\n';
    // Quotes a field only if it holds the separator, a double quote or a line break, and doubles
    // the quotes inside: x"y becomes "x""y". With a tab as separator, a,b stays bare; with a comma
    // it is quoted.
    auto field = [separator](const std::string& text) {
        if (text.find_first_of(std::string(1, separator) + "\"\r\n") == std::string::npos)
            return text;
        std::string quoted = "\"";
        for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        return quoted + "\"";
    };
    for (const GlobalTestRow& row : report.rows) {
        // The cells must stay in the order of the headings above, since nothing but position ties
        // the two arrays together. A column added to one needs its partner in the other.
        const std::string cells[] = {row.curve,
                                     row.test,
                                     Cell(row.statistic),
                                     Cell(row.pValue),
                                     row.Tested() ? Cell(row.rangeLow) : "NA",
                                     row.Tested() ? Cell(row.rangeHigh) : "NA",
                                     FormatC("%zu", row.distances),
                                     FormatC("%zu", row.simulations),
                                     VerdictText(row),
                                     OutsideText(row)};
        // The index decides about the separator here, because the text already holds the heading
        // row and is no longer empty.
        for (std::size_t c = 0; c < std::size(cells); ++c) {
            if (c > 0) out += separator;
            out += field(cells[c]);
        }
        out += '\n';
    }
    return out;
}

}  // namespace korvale
