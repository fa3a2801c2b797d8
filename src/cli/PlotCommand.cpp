#include "cli/PlotCommand.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <memory>
#include <optional>
#include <stdexcept>

#include "cli/ExitStatus.h"
#include "core/Format.h"
#include "io/ResultsReader.h"
#include "plot/ChartExport.h"
#include "plot/ChartModel.h"

namespace korvale {

namespace {

constexpr int kPanelWidth = 520, kPanelHeight = 380;
constexpr int kLargestSide = 20000;

constexpr const char* kPlotFooter = R"(
One panel per curve, in the order of --curves: the observed curve, its envelope
band from the simulations (the confidence limits, or mean +/- SD when the run
had outputSigmas on), the dashed value of a random (Poisson) pattern (0 for L
and Lgd, 1 for the others), distances h in cm. The title names the dataset and
the number of simulations. Values the file marks as missing leave gaps.

The curves are L, Lgd, PCF, PCFgd, MCF, MCF3, MCFgd and MCF3gd. The drawing
needs no display. FILE appears whole or not at all.

Exit status: 0 done, 1 the results file could not be read (or has no
correlation functions) or FILE not written, 2 usage error.)";

// "1200x800" -> the size; nothing when it does not read so.
std::optional<QSize> ParseSize(const std::string& text) {
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    std::size_t usedW = 0, usedH = 0;
    const auto w = ParseIntC(text.substr(0, x), &usedW);
    const auto h = ParseIntC(text.substr(x + 1), &usedH);
    if (!w || !h || usedW != x || usedH != text.size() - x - 1) return std::nullopt;
    if (*w < 1 || *h < 1 || *w > kLargestSide || *h > kLargestSide) return std::nullopt;
    return QSize(static_cast<int>(*w), static_cast<int>(*h));
}

// Qt's own warnings go to the command's error stream, except the one about
// a missing XDG_RUNTIME_DIR, which the offscreen platform does not need.
std::ostream* qtMessages = nullptr;
void ForwardQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg || !qtMessages || text.contains("XDG_RUNTIME_DIR"))
        return;
    *qtMessages << "korvale plot: Qt: " << text.toStdString() << '\n';
}

}  // namespace

CLI::App* AddPlotCommand(CLI::App& app, PlotRequest& request) {
    CLI::App* command = app.add_subcommand(
        "plot", "Draw the correlation curves of a results file as PNG, SVG or PDF");
    command->add_option("RESULTS", request.results, "The results file (NAME.Korvale)")
        ->type_name("FILE")
        ->required();
    command->add_option("--out", request.out, "The picture; .png, .svg or .pdf sets the format")
        ->type_name("FILE")
        ->required();
    command->add_option("--curves", request.curves, "Curves to draw, one panel each (default: all)")
        ->type_name("L,PCF,MCF,...");
    command
        ->add_option("--size", request.size,
                     "Picture size in pixels (PDF: 96 per inch); default 520x380 per panel")
        ->type_name("WxH");
    command->footer(kPlotFooter);
    return command;
}

int PlotResults(const PlotRequest& request, const Terminal& terminal) {
    if (!plot::ImageFormatForPath(request.out)) {
        terminal.err << "korvale plot: --out " << request.out
                     << ": the name must end in .png, .svg or .pdf\n";
        return kExitUsage;
    }
    std::vector<std::size_t> curves;
    try {
        curves = plot::ParseCurveList(request.curves);
    } catch (const std::invalid_argument& e) {
        terminal.err << "korvale plot: --curves: " << e.what() << '\n';
        return kExitUsage;
    }
    const QSize grid = plot::PanelGrid(curves.size());
    QSize size(grid.width() * kPanelWidth, grid.height() * kPanelHeight);
    if (!request.size.empty()) {
        const std::optional<QSize> given = ParseSize(request.size);
        if (!given) {
            terminal.err << "korvale plot: --size " << request.size
                         << ": expected WxH in pixels, each from 1 to " << kLargestSide
                         << " (for example 1600x900)\n";
            return kExitUsage;
        }
        size = *given;
    }
    try {
        const ResultsData results = ReadResultsFile(request.results);
        const std::vector<plot::CurveChart> charts = plot::MakeCurveCharts(results, curves);
        // Qt Charts needs a widget application; the offscreen platform gives
        // one without a display.
        qtMessages = &terminal.err;
        const QtMessageHandler previous = qInstallMessageHandler(ForwardQtMessage);
        struct Restore {
            QtMessageHandler handler;
            ~Restore() {
                qInstallMessageHandler(handler);
                qtMessages = nullptr;
            }
        } restore{previous};
        std::unique_ptr<QApplication> app;
        if (!QApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "korvale";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QApplication>(argc, argv);
        }
        plot::SaveCharts(charts, request.out, size);
        return kExitCompleted;
    } catch (const std::exception& e) {
        terminal.err << "korvale plot: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace korvale
