#pragma once
// Qt Charts parts for one curve chart: the same drawing serves the desktop
// results window and `korvale plot`. Needs a QApplication.
#include "plot/ChartModel.h"

class QChart;
class QChartView;

namespace korvale::plot {

// A new chart holding the model's series and axes; the caller owns it.
QChart* CreateQChart(const CurveChart& model);
// Puts a new chart for the model into the view (which owns it and deletes the
// chart it showed before) and turns antialiasing on.
void ShowInView(QChartView* view, const CurveChart& model);

}  // namespace korvale::plot
