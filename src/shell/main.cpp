// korvale-gui: the desktop program. Files named on the command line are the
// files handed to it at launch (as a file manager does for Integrate files);
// Begin then runs them without the file panel.
#include <QApplication>
#include <QFileInfo>

#include "shell/AppController.h"
#include "shell/CalculatorRun.h"
#include "store/SettingsStore.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Korvale"));
    QApplication::setApplicationName(QStringLiteral("Korvale"));
    QApplication::setApplicationVersion(QStringLiteral(KORVALE_VERSION_TEXT));
    QGuiApplication::setDesktopFileName(QStringLiteral("korvale-gui"));

    korvale::AppController controller(std::make_unique<korvale::SettingsStore>(),
                                      korvale::MakeCalculatorRun);
    QObject::connect(&controller, &korvale::AppController::quitRequested, &app,
                     &QCoreApplication::quit, Qt::QueuedConnection);
    controller.awakeFromNib();

    QStringList files;
    for (const QString& argument : QCoreApplication::arguments().mid(1))
        files << QFileInfo(argument).absoluteFilePath();
    if (!files.isEmpty()) controller.openFiles(files);
    return app.exec();
}
