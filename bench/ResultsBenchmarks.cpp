// Opening a results file and drawing its charts, as the results window and
// `korvale plot` do: reading and checking the file, building the eight chart
// models, and drawing them offscreen (into an image, and into a PNG file).
// The argument is the number of crystals in the file's crystal table (400 is
// a typical dataset, 32767 the largest); the correlation table has 60 rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/Format.h"
#include "io/ResultsReader.h"
#include "plot/ChartExport.h"
#include "plot/ChartModel.h"

namespace korvale {
namespace {

// The distances run in steps of 0.025, so 60 rows reach from 0.025 to 1.5.
constexpr int kRows = 60;

// A results file of the writer's layout with plausible numbers.
std::string MakeResultsText(int crystals) {
    // The text is appended section by section in file order. ReadResultsFile has to accept it, so
    // section marks, labels and column order must change together with the format it reads.
    std::string t =
        "bench.Int\nKorvale v1.0.0\nBenchmark dataset\n"
        "============ Begin Processing Parameters ============\n";
    for (int i = 0; i < 60; ++i)
        t += "setting" + std::to_string(i) + ": " + std::to_string(i) + "\n";
    t += "numEnvelopeRuns: 100\nconfidence: 96\noutputSigmas: NO\n"
         "============ End Processing Parameters ============\nHoles File: none\n"
         "============ Begin Single-scale Statistics ============\n";
    for (int i = 0; i < 49; ++i)
        t += "Statistic " + std::to_string(i) + ":\t" + FormatE7(0.1 * i) +
             (i % 5 == 0 ? "\tEnv Min:\t" + FormatE7(0.09 * i) + "\tEnv Max:\t" + FormatE7(0.11 * i)
                         : "") +
             "\n";
    t += "Decile#\tDecile value\n";
    for (int i = 1; i <= 9; ++i) t += std::to_string(i) + "\t" + FormatE7(0.01 * i) + "\n";
    t += "============ End Single-scale Statistics ============\n"
         "============ Begin Correlation Functions ============\n"
         "NumXlsUsed in L/PCF/MCF:\t400\nMean R of Xls used in L/PCF/MCF:\t0.068986\nhDistance(cm)";
    // Each curve adds three headings, value, minimum and maximum, in the order in which the rows
    // below write their numbers. Only L and Lgd have " value" after the name in the first of them.
    for (const char* c : kResultsCurveNames) {
        const std::string name = c;
        t += "\t" + name + (name == "L" || name == "Lgd" ? " value" : "") + "\t" + name + " Min\t" +
             name + " Max";
    }
    t += "\n";
    for (int r = 1; r <= kRows; ++r) {
        const double h = 0.025 * r;
        t += FormatE7(h) + "\t";
        for (std::size_t c = 0; c < kResultsCurveCount; ++c) {
            // A damped sine, shifted in phase by the curve's index, moves each curve around its
            // Poisson value by less than 0.1. As the bounds are v - 0.1 and v + 0.1, the Poisson
            // value always falls between them.
            const double v =
                PoissonValue(c) + 0.1 * std::sin(7 * h + static_cast<double>(c)) * std::exp(-h);
            t += FormatE7(v) + "\t" + FormatE7(v - 0.1) + "\t" + FormatE7(v + 0.1) + "\t";
        }
        t += "\n";
    }
    t += "============ Begin Crystal Dataset ============\n"
         "n\tx\ty\tz\tr\tvact\tvext\ts\tid\tnear\tdist\tvpoly\tedgeToEdge\n";
    for (int i = 0; i < crystals; ++i) {
        // Stepping by a fixed fraction spreads x over 0 to 2 without a random generator, so the
        // text is the same each time. Crystal 1 gets x = 1.236068, hence y = 0.763932, z =
        // 0.618034 and r = 0.0809017.
        const double x = std::fmod(i * 0.618034, 1.0) * 2;
        // The row number counts from 0 but the id from 1. The neighbour is simply the next row,
        // and the remainder wraps the last one round: of 400 crystals, row 399 names row 0.
        t += std::to_string(i) + "\t" + FormatE7(x) + "\t" + FormatE7(2 - x) + "\t" +
             FormatE7(x / 2) + "\t" + FormatE7(0.05 + x / 40) + "\t" + FormatE7(0.001) + "\t" +
             FormatE7(0.001) + "\t0\t" + std::to_string(i + 1) + "\t" +
             std::to_string((i + 1) % crystals) + "\t" + FormatE7(0.2) + "\t0.0000000E+00\t" +
             FormatE7(0.1) + "\n";
    }
    t += "============ End Crystal Dataset ============";
    return t;
}

// One file per size, written once into the temporary folder.
const std::string& ResultsFile(int crystals) {
    // Entries of a std::map stay where they are when others are added, so the returned references
    // remain valid for the whole run.
    static std::map<int, std::string> paths;
    auto found = paths.find(crystals);
    if (found != paths.end()) return found->second;
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("korvale-bench-" + std::to_string(crystals) + ".Korvale"))
                                 .string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the path is handed out. Binary mode keeps the line ends as they are on every platform.
    std::ofstream(path, std::ios::binary) << MakeResultsText(crystals);
    return paths[crystals] = path;
}

// The path is fetched before the loop, which keeps generating and writing the file out of the
// timing.
void BM_ReadResults(benchmark::State& state) {
    const std::string& path = ResultsFile(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(ReadResultsFile(path));
}
BENCHMARK(BM_ReadResults)->Arg(400)->Arg(32767)->Unit(benchmark::kMillisecond);

// Open the file and draw all eight charts into an image of the default size.
void BM_OpenAndDrawAllCharts(benchmark::State& state) {
    const std::string& path = ResultsFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const ResultsData d = ReadResultsFile(path);
        const auto charts = plot::MakeCurveCharts(d, plot::ParseCurveList(""));
        QImage image(2080, 760, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        plot::RenderCharts(charts, painter, QRectF(0, 0, 2080, 760));
        // Ends the painting before the pixels are accessed below.
        painter.end();
        benchmark::DoNotOptimize(image.bits());
    }
}
BENCHMARK(BM_OpenAndDrawAllCharts)->Arg(400)->Arg(32767)->Unit(benchmark::kMillisecond);

// The same written out as `korvale plot` does, per format.
void BM_OpenAndSaveAllCharts(benchmark::State& state, const char* extension) {
    // The size is fixed here and only the extension varies; SaveCharts learns the format from
    // nothing but the output name.
    const std::string& path = ResultsFile(400);
    const std::string out =
        (std::filesystem::temp_directory_path() / (std::string("korvale-bench-out") + extension))
            .string();
    for (auto _ : state) {
        const ResultsData d = ReadResultsFile(path);
        plot::SaveCharts(plot::MakeCurveCharts(d, plot::ParseCurveList("")), out, QSize(2080, 760));
    }
    // Every iteration writes to the same path, so one removal after the loop is enough.
    std::filesystem::remove(out);
}
BENCHMARK_CAPTURE(BM_OpenAndSaveAllCharts, png, ".png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndSaveAllCharts, svg, ".svg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_OpenAndSaveAllCharts, pdf, ".pdf")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace korvale

int main(int argc, char** argv) {
    // Must come before QApplication is constructed, since that is when the platform plugin is
    // chosen. It replaces a value set in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Qt has already taken its own options out of argv, and this call takes out the benchmark
    // ones. Whatever is left is reported as unrecognised and ends the program with 1.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // ResultsFile supplies the paths again; for a size that a filter left out, it writes the file
    // first and the removal follows at once.
    for (int n : {400, 32767}) std::filesystem::remove(korvale::ResultsFile(n));
    return 0;
}
