/*
 * Saves charts built from a small results file as PNG, SVG and PDF, then reads the files back from
 * a temporary folder to check their signatures, sizes and content. Failed saves must name the path
 * in their error and leave the folder empty. The same chart model is also shown in a QChartView
 * and compared with what the view holds. Tests that render call EnsureApplication first, because
 * Qt needs an application object for text and widgets.
 */
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QImage>
#include <QSvgRenderer>
#include <QValueAxis>
#include <filesystem>

#include "io/ResultsReader.h"
#include "plot/ChartExport.h"
#include "plot/ChartModel.h"
#include "plot/CurveChartView.h"
#include "plot/PlotTestSupport.h"
#include "support/TempDir.h"

namespace korvale::plot {
namespace {

using korvale::testing::EnsureApplication;
using korvale::testing::SmallResultsPath;
using korvale::testing::TempDir;

std::vector<CurveChart> Charts(const std::string& curves) {
    return MakeCurveCharts(ReadResultsFile(SmallResultsPath()), ParseCurveList(curves));
}

// Pixels of the observed curve's blue.
int BluePixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // White (255, 255, 255) fails on red and green, and so does an antialiased edge once
            // blending lifts its red to 80. The count is therefore lower than the number of pixels
            // the curve touches.
            if (c.blue() > 120 && c.red() < 80 && c.green() < 120) ++n;
        }
    return n;
}

TEST(Render, PngIsARealImageOfTheRequestedSize) {
    EnsureApplication();
    TempDir dir;
    const std::string path = dir.file("curves.png");
    SaveCharts(Charts("L,PCF,MCF"), path, QSize(900, 500));
    const std::string bytes = TempDir::read(path);
    ASSERT_GE(bytes.size(), 8u);
    // The signature contains both \r\n and a lone \n, so a translation of line ends on the way to
    // disk would show here.
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    QImage image;
    ASSERT_TRUE(image.load(QString::fromStdString(path), "PNG"));
    EXPECT_EQ(image.size(), QSize(900, 500));
    EXPECT_GT(BluePixels(image), 100);  // the curves were drawn, not just a blank page
}

TEST(Render, SvgHasAnSvgRoot) {
    EnsureApplication();
    TempDir dir;
    // The upper-case extension checks that the format is picked without regard to case.
    const std::string path = dir.file("curves.SVG");
    SaveCharts(Charts("PCF"), path, QSize(640, 480));
    const std::string text = TempDir::read(path);
    EXPECT_NE(text.find("<svg"), std::string::npos);
    EXPECT_NE(text.find("</svg>"), std::string::npos);
    QSvgRenderer svg(QString::fromStdString(path));
    EXPECT_TRUE(svg.isValid());
    // The view box stays in pixels while the width is a physical length: 640 / 96 * 25.4 = 169.333
    // mm.
    EXPECT_EQ(svg.viewBoxF(), QRectF(0, 0, 640, 480));
    EXPECT_NE(text.find("width=\"169.333mm\""), std::string::npos);  // 640 px at 96 per inch
}

TEST(Render, PdfHasAPdfHeaderAndEnd) {
    EnsureApplication();
    TempDir dir;
    const std::string path = dir.file("curves.pdf");
    SaveCharts(Charts(""), path, QSize(1600, 800));
    const std::string bytes = TempDir::read(path);
    // Has to end the test on a short file: below 16 bytes, the unsigned size() - 16 would wrap
    // round to a huge offset.
    ASSERT_GT(bytes.size(), 1000u);
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.find("%%EOF", bytes.size() - 16), std::string::npos);
}

TEST(Render, FailuresLeaveNoFile) {
    EnsureApplication();
    TempDir dir;
    const auto charts = Charts("L");
    struct Case {
        std::string path, says;
    };
    const Case cases[] = {{dir.file("missing/folder/c.png"), "cannot be written"},
                          {dir.file("c.gif"), ".png, .svg or .pdf"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            SaveCharts(charts, c.path, QSize(400, 300));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            // Searching backwards from position 0 can match only at the start, so the message must
            // begin with the path.
            EXPECT_EQ(std::string(e.what()).rfind(c.path + ": ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// The desktop program shows the same chart in a view.
TEST(Render, ChartForAView) {
    EnsureApplication();
    const CurveChart model = Charts("PCF").front();
    QChartView view;
    ShowInView(&view, model);
    ShowInView(&view, model);  // replaces the chart it showed
    QChart* chart = view.chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->title().toStdString(), model.title);
    // The band, the reference line and one unbroken observed run.
    EXPECT_EQ(chart->series().size(), 3);
    const auto x = chart->axes(Qt::Horizontal);
    const auto y = chart->axes(Qt::Vertical);
    ASSERT_EQ(x.size(), 1);
    ASSERT_EQ(y.size(), 1);
    EXPECT_EQ(x.front()->titleText().toStdString(), "h (cm)");
    EXPECT_EQ(y.front()->titleText().toStdString(), "PCF(h)");
    const auto* yAxis = qobject_cast<QValueAxis*>(y.front());
    ASSERT_NE(yAxis, nullptr);
    // Compared exactly, so the axis must take the model's range as it is, without rounding it to
    // neater ticks.
    EXPECT_EQ(yAxis->min(), model.yMin);
    EXPECT_EQ(yAxis->max(), model.yMax);
}

TEST(Render, PanelGrid) {
    // Three panels leave one cell of a 2 x 2 grid free; the other counts fill theirs exactly,
    // eight as 4 x 2.
    EXPECT_EQ(PanelGrid(1), QSize(1, 1));
    EXPECT_EQ(PanelGrid(2), QSize(2, 1));
    EXPECT_EQ(PanelGrid(3), QSize(2, 2));
    EXPECT_EQ(PanelGrid(6), QSize(3, 2));
    EXPECT_EQ(PanelGrid(8), QSize(4, 2));
}

}  // namespace
}  // namespace korvale::plot
