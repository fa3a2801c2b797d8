// korvale-gui: the desktop program. Files named on the command line are the
// files handed to it at launch (as a file manager does for Integrate files):
// they are listed in the settings window and Begin runs them.
#include <QApplication>
#include <QCommandLineParser>
#include <QMenu>
#include <QTimer>
#include <cstring>

#include "shell/AppController.h"
#include "shell/CalculatorRun.h"
#include "shell/MainMenu.h"
#include "shell/SettingsWindow.h"
#include "shell/results/ResultsOpener.h"
#include "shell/results/SceneView.h"
#include "store/SettingsStore.h"

namespace {

void NameTheProgram() {
    QCoreApplication::setOrganizationName(QStringLiteral("Korvale"));
    QCoreApplication::setApplicationName(QStringLiteral("Korvale"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVALE_VERSION_TEXT));
}

// For timing the program (bench/gui_vs_cli.sh): press Begin as soon as the
// worker is ready. Not for users, so not in --help.
const QCommandLineOption& BeginNowOption() {
    static const QCommandLineOption option = [] {
        QCommandLineOption o(QStringLiteral("begin-now"));
        o.setFlags(QCommandLineOption::HiddenFromHelp);
        return o;
    }();
    return option;
}

void DescribeOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(
        QStringLiteral("Korvale, the desktop program: spatial statistics of crystal populations.\n"
                       "The datasets named are listed in the settings window; Begin runs them."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("datasets"),
                                 QStringLiteral("Integrate files to analyse, or results files "
                                                "(.Korvale) to show."),
                                 QStringLiteral("[DATASET...]"));
    parser.addOption(BeginNowOption());
}

// --help and --version are answered without a display.
bool AsksOnlyForInformation(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-h", "--help", "--help-all", "-v", "--version"})
            if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

// The results window's ways in from the settings window: File > Open
// Results..., Open Recent Results, and the results of a completed run (except
// when timing the program, which quits after its run).
void AddResultsToSettingsWindow(korvale::AppController& controller, korvale::ResultsOpener& results,
                                bool quitAfterRun) {
    korvale::MainMenu* menu = controller.menu();
    QWidget* window = controller.mainWindow();
    menu->addFileAction(QStringLiteral("Open Results\u2026"),
                        QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                        [&results, window] { results.chooseAndOpen(window); });
    const QList<QAction*> actions = menu->fileMenu()->actions();
    const qsizetype after = actions.indexOf(menu->recentMenu()->menuAction()) + 1;
    menu->fileMenu()->insertMenu(after < actions.size() ? actions[after] : nullptr,
                                 results.makeRecentMenu(menu->fileMenu()));
    if (!quitAfterRun)
        controller.setResultsViewer([&results](const QStringList& files, const QString& holes) {
            results.open(files, holes);  // the window opens once the files are read
            return true;
        });
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksOnlyForInformation(argc, argv)) {
        QCoreApplication core(argc, argv);
        NameTheProgram();
        QCommandLineParser parser;
        DescribeOptions(parser);
        parser.process(core);  // prints and exits
        return 0;
    }

    korvale::SceneView::PrepareGraphics();  // before the application object
    QApplication app(argc, argv);
    NameTheProgram();
    QGuiApplication::setDesktopFileName(QStringLiteral("korvale-gui"));
    QCommandLineParser parser;
    DescribeOptions(parser);
    parser.process(app);  // a usage error ends the program here

    korvale::AppController controller(std::make_unique<korvale::SettingsStore>(),
                                      korvale::MakeCalculatorRun);
    QObject::connect(&controller, &korvale::AppController::quitRequested, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    controller.start();
    korvale::ResultsOpener results;
    QObject::connect(&results, &korvale::ResultsOpener::quitRequested, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    AddResultsToSettingsWindow(controller, results, parser.isSet(BeginNowOption()));

    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) controller.openFiles(files);
    if (parser.isSet(BeginNowOption())) {
        // Begin is enabled once the worker thread has announced itself.
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &controller, [poll, &controller] {
            if (!controller.workerReady()) return;
            poll->stop();
            controller.beginAnalysis();
        });
        poll->start(5);
    }
    return app.exec();
}
