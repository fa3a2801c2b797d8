/*
 * Turns results already read into export text, either JSON or a delimited table. ResultsJson
 * gathers members in an OrderedJsonObject, so they and the table columns keep their order, and
 * passes numbers through Number so that no NaN or infinity reaches the JSON. CorrelationTable
 * walks the correlation columns row by row and adds the Poisson value after each curve. Both
 * return the whole text and write nothing themselves.
 */
#include "cli/ResultsExport.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <stdexcept>

#include "cli/ExportValues.h"
#include "cli/GlobalTestsExport.h"
#include "cli/OrderedJson.h"
#include "cli/TableCells.h"
#include "core/Format.h"

namespace korvale {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// JSON has no NaN or infinity: both become null.
QJsonValue Number(double v) { return std::isfinite(v) ? QJsonValue(v) : QJsonValue(); }

// A value that is not finite keeps its place as null, so the same index means the same row in
// every column.
QJsonArray Numbers(const std::vector<double>& values) {
    QJsonArray a;
    for (double v : values) a.append(Number(v));
    return a;
}

// The columns in the file's order, hDistance first.
OrderedJsonObject Columns(const ResultsTable& t) {
    OrderedJsonObject o;
    // Needs at least as many columns as headings, since both are read with the same index.
    for (std::size_t c = 0; c < t.headings.size(); ++c)
        o.insert(Q(t.headings[c]), Numbers(t.columns[c]));
    return o;
}

// The order again as a list, for readers whose JSON objects forget it.
QJsonArray Headings(const ResultsTable& t) {
    QJsonArray a;
    for (const std::string& h : t.headings) a.append(Q(h));
    return a;
}

// These words are part of the exported JSON, so changing one changes what its readers see. A kind
// other than the two named gives "none".
const char* EnvelopeName(EnvelopeKind k) {
    switch (k) {
        case EnvelopeKind::Limits:
            return "limits";
        case EnvelopeKind::MeanSD:
            return "mean_sd";
        default:
            return "none";
    }
}

// The envelope members depend on its kind: a minimum and maximum, a mean and SD, or neither. This
// is a plain QJsonObject, which sorts its keys, so the order of the inserts does not show in the
// output.
QJsonObject SingleScale(const SingleScaleLine& s) {
    QJsonObject o;
    o.insert("label", Q(s.label));
    o.insert("quantity", Q(s.quantity));
    o.insert("value", Number(s.value));
    // Written only when false; a reader takes a missing member as calculated.
    if (!s.calculated) o.insert("calculated", false);
    if (s.envelope == EnvelopeKind::Limits) {
        o.insert("env_min", Number(s.envMin));
        o.insert("env_max", Number(s.envMax));
    } else if (s.envelope == EnvelopeKind::MeanSD) {
        o.insert("env_mean", Number(s.envMean));
        o.insert("env_sd", Number(s.envSD));
    }
    return o;
}

std::string Cell(double v) { return TableCell(v); }

std::string Field(const std::string& text, char separator) { return TableField(text, separator); }

}  // namespace

// Members appear in the order inserted here. Absence is shown in two ways: shave_step, region,
// num_simulations, holes and correlation stay as null, while crystals, distance_functions and
// global_tests are left out with the members that belong to them.
std::string ResultsJson(const ResultsData& r, const std::optional<DistanceFunctions>& distance,
                        const std::optional<RegionStatement>& region,
                        const std::optional<GlobalTestsReport>& tests) {
    OrderedJsonObject o;
    o.insert("dataset", Q(r.dataset));
    o.insert("version", Q(r.version));
    o.insert("description", Q(r.description));
    // A negative step means there is none and becomes null; 0 is kept as a number. The number of
    // simulations below follows the same rule.
    o.insert("shave_step", r.shaveStep >= 0 ? QJsonValue(r.shaveStep) : QJsonValue());
    o.insert("parameters", TypedParameters(r.parameters));
    o.insert("region", region ? QJsonValue(RegionJson(*region)) : QJsonValue());
    const int simulations = r.numSimulations();
    o.insert("num_simulations", simulations >= 0 ? QJsonValue(simulations) : QJsonValue());
    o.insert("holes", r.hasHoles() ? QJsonValue(Q(r.holes)) : QJsonValue());
    QJsonArray single;
    for (const SingleScaleLine& s : r.singleScale) single.append(SingleScale(s));
    o.insert("single_scale", single);
    o.insert("deciles", Numbers(r.deciles));
    if (r.hasCorrelation) {
        o.insert("correlation", Columns(r.correlation.table));
        o.insert("correlation_columns", Headings(r.correlation.table));
        QJsonObject about;
        about.insert("crystals_used", r.correlation.numXlsUsed);
        about.insert("mean_radius", Number(r.correlation.meanRadius));
        about.insert("envelope", EnvelopeName(r.correlation.envelope));
        o.insert("correlation_info", about);
    } else {
        // Only this member stays, as null; correlation_columns and correlation_info are absent in
        // this case.
        o.insert("correlation", QJsonValue());
    }
    if (r.hasCrystals) {
        o.insert("crystals", Columns(r.crystals));
        o.insert("crystals_columns", Headings(r.crystals));
    }
    if (distance) {
        o.insert("distance_functions", Columns(distance->table));
        o.insert("distance_functions_columns", Headings(distance->table));
        QJsonArray notes;
        // Takes off one leading space, so " a" becomes "a" and "  a" becomes " a". An empty
        // comment passes unchanged.
        for (const std::string& c : distance->comments)
            notes.append(Q(c.size() > 0 && c[0] == ' ' ? c.substr(1) : c));
        o.insert("distance_functions_notes", notes);
    }
    if (tests) o.insert("global_tests", GlobalTestsJson(*tests));
    return o.toJson();
}

// Column 0 is the distance and curve c has columns 3c + 1 to 3c + 3, so curve 1 reads 4, 5 and 6.
// The table must therefore hold at least 3 * kResultsCurveCount + 1 columns, in the order of
// kResultsCurveNames.
std::string CorrelationTable(const ResultsData& r, char separator) {
    if (!r.hasCorrelation)
        throw std::runtime_error(r.path +
                                 ": has no correlation functions (the run had doLMcfPcf off); "
                                 "--format json exports the rest");
    const CorrelationSection& cf = r.correlation;
    const ResultsTable& t = cf.table;
    std::string out = Field(t.headings[0], separator);
    for (std::size_t c = 0; c < kResultsCurveCount; ++c) {
        // The separator goes before a field, never after it, so no line ends in one. The rows
        // below repeat this loop structure; a column added to one has to be added to the other.
        for (std::size_t k = 1; k <= 3; ++k)
            out += separator + Field(t.headings[3 * c + k], separator);
        out += separator + Field(std::string(kResultsCurveNames[c]) + " theo", separator);
    }
    out += '\n';
    for (std::size_t row = 0; row < t.rowCount(); ++row) {
        out += Cell(t.columns[0][row]);
        for (std::size_t c = 0; c < kResultsCurveCount; ++c) {
            for (std::size_t k = 1; k <= 3; ++k) out += separator + Cell(t.columns[3 * c + k][row]);
            // Depends on the curve alone, so the same value repeats down the column.
            out += separator + FormatC("%g", PoissonValue(c));
        }
        out += '\n';
    }
    return out;
}

}  // namespace korvale
