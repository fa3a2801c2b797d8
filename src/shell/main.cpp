// korvale-gui: the desktop program. Files named on the command line are the
// files handed to it at launch (as a file manager does for Integrate files):
// they are listed in the settings window and Begin runs them.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include "shell/AppController.h"
#include "shell/CalculatorRun.h"
#include "store/SettingsStore.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvale"));
    QApplication::setApplicationName(QStringLiteral("Korvale"));
    QApplication::setApplicationVersion(QStringLiteral(KORVALE_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvale-gui"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Korvale, the desktop program: spatial statistics of crystal populations.\n"
        "The datasets named are listed in the settings window; Begin runs them."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("datasets"),
                                 QStringLiteral("Integrate files to analyse."),
                                 QStringLiteral("[DATASET...]"));
    // For timing the program (bench/gui_vs_cli.sh): press Begin as soon as
    // the worker is ready. Not for users, so not in --help.
    QCommandLineOption beginNow(QStringLiteral("begin-now"));
    beginNow.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(beginNow);
    parser.process(app);  // answers --help and --version itself

    korvale::AppController controller(std::make_unique<korvale::SettingsStore>(),
                                      korvale::MakeCalculatorRun);
    QObject::connect(&controller, &korvale::AppController::quitRequested, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    controller.awakeFromNib();

    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) controller.openFiles(files);
    if (parser.isSet(beginNow)) {
        // Begin is enabled once the worker thread has announced itself.
        auto* poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, &controller, [poll, &controller] {
            if (!controller.workerReady()) return;
            poll->stop();
            controller.beginAnalysis();
        });
        poll->start(10);
    }
    return app.exec();
}
