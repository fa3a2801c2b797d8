/*
 * Builds the user guide as one Markdown text, joining a slice of the bundled README to a generated
 * table of statistics, and shows it in a single reusable window. The text is put together when a
 * window is created, so raising an open one does no new work.
 */
#include "shell/UserGuide.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <QWidget>

#include "io/StatisticMeanings.h"

namespace korvale {

namespace {

// Passes the length along because a string_view need not end in a null character.
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }

// The README's chapters for users: from the first one after the build
// instructions up to the source layout, which is for developers.
QString UsageChapters() {
    QFile file(QStringLiteral(":/korvale/README.md"));
    // Without the resource the guide still opens, with its title and the statistics table only.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString readme = QString::fromUtf8(file.readAll());
    // The leading newline ties the match to a heading at the start of a line.
    const qsizetype from = readme.indexOf(QStringLiteral("\n## Starting from a segmentation"));
    const qsizetype to = readme.indexOf(QStringLiteral("\n## Layout"));
    if (from < 0) return readme;
    // Skips that newline: with from = 100 and to = 500 this takes 400 characters from 101, ending
    // just before "## Layout". If that heading is missing or comes earlier, -1 takes everything to
    // the end.
    return readme.mid(from + 1, to > from ? to - from : -1);
}

QString StatisticsChapter() {
    QString text = QStringLiteral(
        "## What each statistic means\n\n"
        "The Statistics tab of the results window and the single-scale section of a results "
        "file, in the file's order. Lengths are in cm and volumes in cm³, as the datasets give "
        "them.\n\n"
        "| Statistic | Unit | Meaning |\n| --- | --- | --- |\n");
    // The three texts go into one arg call, so a percent sign followed by a digit in a label is
    // not taken for a placeholder.
    for (const StatisticMeaning& m : StatisticMeanings())
        text += QStringLiteral("| %1 | %2 | %3 |\n").arg(Q(m.label), Q(m.unit), Q(m.meaning));
    return text;
}

}  // namespace

QString UserGuideMarkdown() {
    return QStringLiteral("# Korvale User Guide\n\n") + UsageChapters() + QLatin1Char('\n') +
           StatisticsChapter();
}

QWidget* ShowUserGuide(QWidget* parent) {
    // The QPointer turns null when the window is deleted, by closing it or with its parent, and
    // the next call then builds a new one. While a window is open, the parent passed in is
    // ignored.
    static QPointer<QWidget> open;
    if (!open) {
        auto* window = new QWidget(parent, Qt::Window);
        window->setObjectName(QStringLiteral("userGuide"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Korvale User Guide"));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* text = new QTextBrowser(window);
        text->setObjectName(QStringLiteral("userGuideText"));
        text->setOpenExternalLinks(true);
        // The README names its screenshots docs/NAME.png, bundled beside it.
        text->setSearchPaths({QStringLiteral(":/korvale")});
        text->setMarkdown(UserGuideMarkdown());
        layout->addWidget(text);
        window->resize(820, 720);
        open = window;
    }
    open->show();
    open->raise();
    open->activateWindow();
    return open;
}

}  // namespace korvale
