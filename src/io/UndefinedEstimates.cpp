/*
 * Turns zeros that stand for a missing guard-corrected estimate into NaN, in place, taking the NaN
 * cells of PCFgd as the marker.
 */
#include "io/UndefinedEstimates.h"

#include <cmath>
#include <limits>

#include "io/ResultsReader.h"

namespace korvale {

void MarkUndefinedGuardEstimates(CorrelationSection& cf) {
    const int reference = ResultsCurveIndex("PCFgd");
    const int curves[] = {ResultsCurveIndex("Lgd"), ResultsCurveIndex("MCF3gd")};
    std::vector<std::vector<double>>& columns = cf.table.columns;
    if (reference < 0 || columns.size() < 1 + 3 * kResultsCurveCount) return;
    for (std::size_t k = 1; k <= 3; ++k) {
        // Column 0 comes before the triples, so curve 2 has columns 7, 8 and 9; the size check
        // above covers the last curve's third column.
        const std::vector<double>& guard = columns[3 * static_cast<std::size_t>(reference) + k];
        for (const int curve : curves) {
            std::vector<double>& cells = columns[3 * static_cast<std::size_t>(curve) + k];
            for (std::size_t row = 0; row < cells.size() && row < guard.size(); ++row)
                if (std::isnan(guard[row]) && cells[row] == 0)
                    cells[row] = std::numeric_limits<double>::quiet_NaN();
        }
    }
}

}  // namespace korvale
