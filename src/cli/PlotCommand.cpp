/*
 * Declares the plot subcommand and carries it out. AddPlotCommand only ties the options to the
 * fields of a PlotRequest; PlotResults later checks those texts, reads the results and the files
 * beside them, builds the charts and saves them as one picture. The usage checks come before any
 * file is read, so a mistyped option ends with kExitUsage, while an exception from the later steps
 * becomes one line on the error stream and kExitError. Qt's messages reach that stream through a
 * file-level pointer that is set only while drawing.
 */
#include "cli/PlotCommand.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <memory>
#include <optional>
#include <stdexcept>

#include "cli/ExitStatus.h"
#include "core/Format.h"
#include "io/DistanceFunctionsReader.h"
#include "io/ResultsReader.h"
#include "plot/ChartExport.h"
#include "plot/ChartSelection.h"
#include "plot/GlobalTestsOverlay.h"

namespace korvale {

namespace {

// The size of one panel when --size is not given. The limit below applies to a requested side, not
// to a size worked out from the panels.
constexpr int kPanelWidth = 520, kPanelHeight = 380;
constexpr int kLargestSide = 20000;

constexpr const char* kPlotFooter = R"(
One panel per curve, in the order of --curves: the observed curve, its envelope
band from the simulations (the confidence limits, or mean +/- SD when the run
had outputSigmas on), the dashed value of a random (Poisson) pattern (0 for L
and Lgd, 1 for the others), distances h in cm. The title names the dataset and
the number of simulations. When NAME.GlobalTests lies beside the results, each
chart also shows its curve's 95 % global envelope (ERL, dash-dotted lines) and
its title the ERL and DCLF p-values of the global tests. Values the file marks
as missing leave gaps.

The curves are L, Lgd, PCF, PCFgd, MCF, MCF3, MCFgd and MCF3gd, and the
distance functions G, F and J from NAME.GFJ beside the results (written by
korvale run --distance-functions): G with G_rs and G_han, F with F_rs and F_cs,
each with its band, the dashed Poisson curve 1 - exp(-4/3 pi intensity r^3);
J_rs with its band and the line 1; distances r in cm. By default all eight
curves, then G, F and J when NAME.GFJ exists. The drawing needs no display.
FILE appears whole or not at all.

Exit status: 0 done, 1 the results file or NAME.GFJ could not be read (or the
results have no correlation functions, or G, F or J was asked for without
NAME.GFJ) or FILE not written, 2 usage error.)";

// "1200x800" -> the size; nothing when it does not read so.
std::optional<QSize> ParseSize(const std::string& text) {
    // For "1200x800" x is 4, so the width must use up 4 characters and the height 8 - 4 - 1 = 3.
    // Comparing the used counts refuses trailing text: in "800x600x2" the height part is "600x2",
    // of which the number covers only 3 of 5 characters.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos) return std::nullopt;
    std::size_t usedW = 0, usedH = 0;
    const auto w = ParseIntC(text.substr(0, x), &usedW);
    const auto h = ParseIntC(text.substr(x + 1), &usedH);
    if (!w || !h || usedW != x || usedH != text.size() - x - 1) return std::nullopt;
    // The range is checked before the casts to int below, so these cannot overflow.
    if (*w < 1 || *h < 1 || *w > kLargestSide || *h > kLargestSide) return std::nullopt;
    return QSize(static_cast<int>(*w), static_cast<int>(*h));
}

// Qt's own warnings go to the command's error stream, except the one about
// a missing XDG_RUNTIME_DIR, which the offscreen platform does not need.
std::ostream* qtMessages = nullptr;
// Qt takes a plain function as its handler, which cannot carry a stream with it; hence the pointer
// above. Debug and info messages are dropped, and so is everything while the pointer is null.
void ForwardQtMessage(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg || !qtMessages || text.contains("XDG_RUNTIME_DIR"))
        return;
    *qtMessages << "korvale plot: Qt: " << text.toStdString() << '\n';
}

}  // namespace

// The parser keeps references to the fields of request, so request must outlive the parsing.
// Curves and size are stored as plain text here, and an option that is not given leaves its field
// as it was.
CLI::App* AddPlotCommand(CLI::App& app, PlotRequest& request) {
    CLI::App* command = app.add_subcommand(
        "plot", "Draw the correlation curves (and G, F, J) of a results file as PNG, SVG or PDF");
    command->add_option("RESULTS", request.results, "The results file (NAME.Korvale)")
        ->type_name("FILE")
        ->required();
    command->add_option("--out", request.out, "The picture; .png, .svg or .pdf sets the format")
        ->type_name("FILE")
        ->required();
    command
        ->add_option("--curves", request.curves,
                     "Curves to draw, one panel each (default: all, G, F, J when NAME.GFJ exists)")
        ->type_name("L,PCF,MCF,...,G,F,J");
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
    // Stays empty when no curves were named; the default choice has to wait until the results have
    // been read.
    std::vector<plot::ChartChoice> choices;
    try {
        choices = plot::ParseChartList(request.curves);
    } catch (const std::invalid_argument& e) {
        terminal.err << "korvale plot: --curves: " << e.what() << '\n';
        return kExitUsage;
    }
    std::optional<QSize> size;
    if (!request.size.empty()) {
        size = ParseSize(request.size);
        if (!size) {
            terminal.err << "korvale plot: --size " << request.size
                         << ": expected WxH in pixels, each from 1 to " << kLargestSide
                         << " (for example 1600x900)\n";
            return kExitUsage;
        }
    }
    try {
        const ResultsData results = ReadResultsFile(request.results);
        // The .GFJ file is read only when its charts are drawn.
        std::optional<DistanceFunctions> distance;
        std::string leftOut;
        if (choices.empty()) {
            // Without a list the distance functions are looked for first, because whether they
            // were found decides which charts the default holds.
            distance = ReadDistanceFunctionsBeside(results, &leftOut);
            choices = plot::DefaultCharts(results, distance.has_value());
        } else if (plot::WantsDistanceFunctions(choices)) {
            distance = ReadDistanceFunctionsBeside(results, &leftOut);
        }
        // By now choices is filled on both routes. If it holds no G, F or J, the reason is only a
        // note on the error stream and the other charts are still drawn.
        if (!leftOut.empty()) {
            // Asked-for charts of another run's file are refused, not drawn.
            if (plot::WantsDistanceFunctions(choices))
                throw std::runtime_error(leftOut + "; G, F and J cannot be drawn");
            terminal.err << "korvale plot: " << leftOut << '\n';
        }
        std::vector<plot::CurveChart> charts = plot::MakeCharts(results, distance, choices);
        std::string testsLeftOut;
        // Adds to charts that already exist, so it follows MakeCharts. A reason returned in
        // testsLeftOut is reported and the picture is drawn without stopping.
        plot::AddGlobalTests(charts, ReadGlobalTestsBeside(results, &testsLeftOut));
        if (!testsLeftOut.empty()) terminal.err << "korvale plot: " << testsLeftOut << '\n';
        // The default depends on how many charts there are, so it is worked out only now: a grid 3
        // wide and 2 high gives 1560x760.
        if (!size) {
            const QSize grid = plot::PanelGrid(charts.size());
            size = QSize(grid.width() * kPanelWidth, grid.height() * kPanelHeight);
        }
        // Qt Charts needs a widget application; the offscreen platform gives
        // one without a display.
        qtMessages = &terminal.err;
        const QtMessageHandler previous = qInstallMessageHandler(ForwardQtMessage);
        // Puts the old handler back on a normal return and on an exception alike, and only then
        // clears the stream pointer. It is declared before app, so app is destroyed first and its
        // closing messages are still forwarded.
        struct Restore {
            QtMessageHandler handler;
            ~Restore() {
                qInstallMessageHandler(handler);
                qtMessages = nullptr;
            }
        } restore{previous};
        std::unique_ptr<QApplication> app;
        // Qt allows one application object per process, so an existing one is used as it is. The
        // platform is chosen when the object is constructed, so the variable has to be set before
        // that.
        if (!QApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            // QApplication keeps references to argc and argv for as long as it lives, so these are
            // static and not temporaries.
            static int argc = 1;
            static char name[] = "korvale";
            static char* argv[] = {name, nullptr};
            app = std::make_unique<QApplication>(argc, argv);
        }
        plot::SaveCharts(charts, request.out, *size);
        return kExitCompleted;
    } catch (const std::exception& e) {
        terminal.err << "korvale plot: " << e.what() << '\n';
        return kExitError;
    }
}

}  // namespace korvale
