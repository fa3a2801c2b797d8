/*
 * Adds the results of global tests to finished charts: TestedCurveOf picks the name under which a
 * chart is looked up in the report, and that name serves both the title suffix and the envelope.
 */
#include "plot/GlobalTestsOverlay.h"

#include "core/Format.h"

namespace korvale::plot {

std::string TestedCurveOf(const CurveChart& chart) {
    return chart.observedLabel.empty() || chart.observedLabel == "observed" ? chart.name
                                                                            : chart.observedLabel;
}

std::string GlobalTestsTitleSuffix(const GlobalTestsReport& report, const std::string& curve) {
    std::string tests;
    for (const char* test : {kErlTestName, kDclfTestName}) {
        const GlobalTestRow* row = report.find(curve, test);
        // A test without a row, or with a row not tested, is left out, so the suffix may name just
        // one test.
        if (!row || !row->Tested()) continue;
        tests +=
            (tests.empty() ? "" : ", ") + std::string(test) + FormatC(" p = %.3g", row->pValue);
    }
    return tests.empty() ? std::string() : " - global tests: " + tests;
}

void AddGlobalTests(std::vector<CurveChart>& charts,
                    const std::optional<GlobalTestsReport>& report) {
    if (!report) return;
    for (CurveChart& chart : charts) {
        const std::string curve = TestedCurveOf(chart);
        // This appends, so a second call on the same charts would repeat the suffix.
        chart.title += GlobalTestsTitleSuffix(*report, curve);
        if (const GlobalBand* band = report->band(curve)) {
            chart.globalBand = SplitBand(band->r, band->lower, band->upper);
            chart.globalBandLabel = "95% global envelope (ERL)";
            SetRanges(chart);
        }
    }
}

}  // namespace korvale::plot
