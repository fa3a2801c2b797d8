/*
 * Builds CSV or TSV text from parsed results data. Each table function writes a heading through
 * Row and then one Row per record, so the separator and the line end are settled in one place, and
 * real numbers get their text from Cell.
 */
#include "cli/ExportTables.h"

#include <cmath>

#include "cli/TableCells.h"
#include "io/EnvelopePlace.h"

namespace korvale {

namespace {

std::string Cell(double v) { return TableCell(v); }

std::string Field(const std::string& text, char separator) { return TableField(text, separator); }

// The separator goes before every field but the first: the fields a and b with a comma give a,b
// and a line feed.
std::string Row(const std::vector<std::string>& fields, char separator) {
    std::string row;
    for (std::size_t i = 0; i < fields.size(); ++i)
        row += (i ? std::string(1, separator) : std::string()) + Field(fields[i], separator);
    return row + "\n";
}

}  // namespace

std::string SingleScaleTable(const ResultsData& r, char sep) {
    std::string out = Row(
        {"quantity", "label", "value", "env_min", "env_max", "env_mean", "env_sd", "verdict"}, sep);
    for (const SingleScaleLine& s : r.singleScale) {
        const bool limits = s.envelope == EnvelopeKind::Limits;
        const bool meanSD = s.envelope == EnvelopeKind::MeanSD;
        // A null or empty word becomes NA below; the pointer is tested before it is read.
        const char* verdict = EnvelopePlaceWord(PlaceAgainstEnvelope(s).place);
        // A calculated count that is not NaN keeps its own text instead of passing through Cell.
        // An envelope has one kind, so a row fills the limits pair or the mean and SD pair, not
        // both.
        out += Row({s.quantity, s.label,
                    s.isCount && s.calculated && !std::isnan(s.value) ? s.text : Cell(s.value),
                    limits ? Cell(s.envMin) : "NA", limits ? Cell(s.envMax) : "NA",
                    meanSD ? Cell(s.envMean) : "NA", meanSD ? Cell(s.envSD) : "NA",
                    verdict && *verdict ? verdict : "NA"},
                   sep);
    }
    return out;
}

std::string DecilesTable(const ResultsData& r, char sep) {
    std::string out = Row({"decile", "radius_cm"}, sep);
    for (std::size_t i = 0; i < r.deciles.size(); ++i)
        out += Row({std::to_string(i + 1), Cell(r.deciles[i])}, sep);
    return out;
}

std::string ParametersTable(const ResultsData& r, char sep) {
    std::string out = Row({"key", "value"}, sep);
    for (const auto& [key, value] : r.parameters) out += Row({key, value}, sep);
    return out;
}

}  // namespace korvale
