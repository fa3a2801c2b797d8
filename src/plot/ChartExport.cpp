/*
 * Draws a list of charts into a grid of equal panels and saves the picture in the format that the
 * file name's ending selects. SaveCharts checks the name and size first, then sets up a painter
 * for the chosen format and lets RenderCharts do the drawing for all three. The output collects in
 * a memory buffer, and the target file is touched only after rendering has succeeded. Failures on
 * the way leave as exceptions that start with the path.
 */
#include "plot/ChartExport.h"

#include <QBuffer>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "io/AtomicWrite.h"
#include "plot/CurveChartView.h"

namespace korvale::plot {

std::optional<ImageFormat> ImageFormatForPath(const std::string& path) {
    const QString p = QString::fromStdString(path).toLower();
    if (p.endsWith(".png")) return ImageFormat::Png;
    if (p.endsWith(".svg")) return ImageFormat::Svg;
    if (p.endsWith(".pdf")) return ImageFormat::Pdf;
    return std::nullopt;
}

QSize PanelGrid(std::size_t n) {
    const int cols = n <= 1 ? 1 : n <= 4 ? 2 : n <= 6 ? 3 : 4;
    // Rounds up, so that a partly filled last row counts: 5 charts give 3 columns and (5 + 2) / 3
    // = 2 rows. Zero charts are treated as one, which keeps both numbers positive for the
    // divisions in RenderCharts.
    const int rows = static_cast<int>((std::max<std::size_t>(n, 1) + cols - 1) / cols);
    return {cols, rows};
}

void RenderCharts(const std::vector<CurveChart>& charts, QPainter& painter, const QRectF& target) {
    if (charts.empty()) return;
    const QSize grid = PanelGrid(charts.size());
    const double w = target.width() / grid.width();
    const double h = target.height() / grid.height();
    for (std::size_t i = 0; i < charts.size(); ++i) {
        const int col = static_cast<int>(i) % grid.width();
        const int row = static_cast<int>(i) / grid.width();
        // A scene per chart keeps the charts from overlapping, since they all sit at the origin,
        // and frees each one before the next is built.
        QGraphicsScene scene;
        QChart* chart = CreateQChart(charts[i]);
        scene.addItem(chart);  // the scene owns and deletes it
        chart->resize(w, h);
        // Layouts are normally carried out later by the event loop; here the chart is drawn at
        // once, so the new size must take effect now.
        chart->layout()->activate();
        // Panels fill row by row: with 5 charts on 900 x 600, w and h are 300, and chart 3 lands
        // in column 0, row 1, at (0, 300). Source and target have the same size, so nothing is
        // scaled.
        const QRectF panel(target.left() + col * w, target.top() + row * h, w, h);
        scene.render(&painter, panel, QRectF(0, 0, w, h));
    }
}

namespace {

[[noreturn]] void Fail(const std::string& path, const QString& why) {
    throw std::runtime_error(path + ": cannot be written: " + why.toStdString());
}

}  // namespace

void SaveCharts(const std::vector<CurveChart>& charts, const std::string& path, QSize size) {
    const std::optional<ImageFormat> format = ImageFormatForPath(path);
    if (!format) throw std::runtime_error(path + ": the file name must end in .png, .svg or .pdf");
    if (size.width() <= 0 || size.height() <= 0)
        throw std::runtime_error(path + ": the size must be positive");
    // Rendered in memory, then written beside the target and renamed over
    // it (a failure names the system's reason, "No space left on device").
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    const QRectF all(0, 0, size.width(), size.height());
    switch (*format) {
        case ImageFormat::Png: {
            QImage image(size, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds undefined pixels, so the background must be filled before
            // drawing.
            image.fill(Qt::white);
            {
                // The inner scope ends the painter before the image is saved.
                QPainter painter(&image);
                painter.setRenderHint(QPainter::Antialiasing);
                RenderCharts(charts, painter, all);
            }
            if (!image.save(&file, "PNG")) Fail(path, file.errorString());
            break;
        }
        case ImageFormat::Svg: {
            QSvgGenerator svg;
            svg.setOutputDevice(&file);
            svg.setSize(size);
            svg.setResolution(96);  // the resolution the charts lay their text out for
            svg.setViewBox(all);
            svg.setTitle(
                QString::fromStdString(charts.empty() ? std::string() : charts.front().title));
            QPainter painter;
            if (!painter.begin(&svg)) Fail(path, "the SVG generator did not start");
            painter.setRenderHint(QPainter::Antialiasing);
            RenderCharts(charts, painter, all);
            // Ending the painter completes the document in the buffer, so it must come before the
            // buffer is closed and its bytes are written.
            painter.end();
            break;
        }
        case ImageFormat::Pdf: {
            QPdfWriter pdf(&file);
            pdf.setResolution(96);
            // A point is 1/72 inch and the resolution is 96 dpi, hence 72 / 96 = 0.75: a size of
            // 800 x 600 gives a page of 600 x 450 points, which is again 800 x 600 device units.
            pdf.setPageSize(
                QPageSize(QSizeF(size.width() * 0.75, size.height() * 0.75), QPageSize::Point));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setTitle(
                QString::fromStdString(charts.empty() ? std::string() : charts.front().title));
            QPainter painter;
            if (!painter.begin(&pdf)) Fail(path, "the PDF writer did not start");
            painter.setRenderHint(QPainter::Antialiasing);
            // Uses the writer's own measure of the page, which equals the full page only because
            // the margins are zero.
            RenderCharts(charts, painter, QRectF(0, 0, pdf.width(), pdf.height()));
            painter.end();
            break;
        }
    }
    file.close();
    const std::string reason = WriteFileAtomically(path, bytes.toStdString());
    if (!reason.empty()) Fail(path, QString::fromStdString(reason));
}

}  // namespace korvale::plot
