#pragma once
// Writing one or several curve charts as a PNG, SVG or PDF file, laid out in
// a grid of panels. Needs a QApplication (the offscreen platform will do).
#include <QSize>
#include <optional>
#include <string>
#include <vector>

#include "plot/ChartModel.h"

class QPainter;
class QRectF;

namespace korvale::plot {

enum class ImageFormat { Png, Svg, Pdf };

// The format named by a path's extension (case-insensitive), if any.
std::optional<ImageFormat> ImageFormatForPath(const std::string& path);
// Columns and rows of the panel grid for n charts.
QSize PanelGrid(std::size_t n);
// Draws the charts into `target` of the painter, one panel each.
void RenderCharts(const std::vector<CurveChart>& charts, QPainter& painter, const QRectF& target);
// Writes the charts to `path` (format from its extension) at `size` pixels
// (PDF: points at 96 dpi). The file appears whole or not at all. Throws
// std::runtime_error naming the file.
void SaveCharts(const std::vector<CurveChart>& charts, const std::string& path, QSize size);

}  // namespace korvale::plot
