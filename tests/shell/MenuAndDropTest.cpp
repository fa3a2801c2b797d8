// The settings window's menu bar, files dropped on it, and the list of
// datasets that Begin runs.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDropEvent>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTextBrowser>
#include <QUrl>

#include "ShellTestSupport.h"
#include "io/StatisticMeanings.h"
#include "shell/BridgeHost.h"
#include "shell/MainMenu.h"
#include "shell/SettingsWindow.h"
#include "shell/UserGuide.h"
#include "store/SettingsStore.h"

namespace korvale {
namespace {

using testing::ControllerFixture;
using testing::Script;

class MenuAndDropTest : public ::testing::Test, public ControllerFixture {
  protected:
    SettingsWindow& window() { return *controller->mainWindow(); }
    MainMenu& menu() { return *controller->menu(); }
    QString makeFile(const std::string& name) {
        const QString path = QString::fromStdString(dir.file(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x\n");
        return path;
    }
    QStringList listed() {
        QStringList paths;
        for (int i = 0;
             i < window().findChild<QListWidget*>(QStringLiteral("datasetList"))->count(); ++i) {
            const QVariant path = window()
                                      .findChild<QListWidget*>(QStringLiteral("datasetList"))
                                      ->item(i)
                                      ->data(Qt::UserRole);
            if (path.isValid()) paths << path.toString();
        }
        return paths;
    }
    void drop(const QStringList& paths) {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
        data.setUrls(urls);
        // What the window gets from a drag that ends on it (a real drag
        // needs a drag source; the events are the same).
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        static_cast<QObject&>(window()).event(&enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent event(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<QObject&>(window()).event(&event);
    }
};

TEST_F(MenuAndDropTest, MenusHoldTheirActions) {
    QStringList file;
    for (QAction* a : menu().fileMenu()->actions())
        if (!a->isSeparator()) file << a->text().remove(QLatin1Char('&'));
    EXPECT_EQ(file, (QStringList{QStringLiteral("Open Dataset…"), QStringLiteral("Import…"),
                                 QStringLiteral("Open Recent"), QStringLiteral("Quit")}));
    QStringList help;
    for (QAction* a : menu().helpMenu()->actions()) help << a->text();
    EXPECT_EQ(help, (QStringList{QStringLiteral("User Guide"), QStringLiteral("About Korvale")}));
    // Nothing opened yet: nothing recent.
    EXPECT_FALSE(menu().recentMenu()->isEnabled());
}

TEST_F(MenuAndDropTest, AboutShowsTheVersionText) {
    QString text;
    Script script;
    script.waitFor([] { return testing::ActiveMessageBox() != nullptr; })
        .run([&] { text = testing::ActiveMessageBox()->text(); })
        .run([] { testing::ActiveMessageBox()->accept(); });
    script.start();
    menu().action(QStringLiteral("About Korvale"))->trigger();
    // Opened, not run in a loop of its own: the trigger returns at once.
    EXPECT_TRUE(testing::WaitUntil([&] { return script.done(); }));
    EXPECT_TRUE(text.contains(QString::fromStdString(HostVersionText()))) << text.toStdString();
}

// Help > User Guide opens the bundled guide: the README's usage and what
// each statistic means, with its unit; asked again, the same window.
TEST_F(MenuAndDropTest, TheUserGuideOpensFromTheHelpMenu) {
    menu().action(QStringLiteral("User Guide"))->trigger();
    QWidget* guide = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("userGuide") && w->isVisible()) guide = w;
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->windowTitle(), QStringLiteral("Korvale User Guide"));
    auto* text = guide->findChild<QTextBrowser*>(QStringLiteral("userGuideText"));
    ASSERT_NE(text, nullptr);
    const QString shown = text->toPlainText();
    for (const char* words :
         {"Starting from a segmentation", "Using it", "korvale run", "The results window",
          "What each statistic means", "Ordering index", "cm⁻³", "Mean radius"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(words))) << words;
    // The screenshots come with it.
    EXPECT_FALSE(text->loadResource(QTextDocument::ImageResource,
                                    QUrl(QStringLiteral("docs/settings-window.png")))
                     .isNull());
    // The developers' chapter stays out.
    EXPECT_FALSE(shown.contains(QStringLiteral("\nLayout\n")));
    for (const StatisticMeaning& m : StatisticMeanings())
        EXPECT_TRUE(UserGuideMarkdown().contains(
            QString::fromUtf8(m.meaning.data(), int(m.meaning.size()))))
            << m.quantity;
    menu().action(QStringLiteral("User Guide"))->trigger();
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QStringLiteral("userGuide") && w->isVisible()) ++open;
    EXPECT_EQ(open, 1);
    guide->close();
}

TEST_F(MenuAndDropTest, QuitAsksTheProgramToEnd) {
    menu().quitAction()->trigger();
    EXPECT_EQ(quitRequests, 1);
    EXPECT_EQ(engine.runs, 0);
}

TEST_F(MenuAndDropTest, OpenDatasetListsTheChosenFilesWithoutRunning) {
    const QString a = makeFile("a.Int");
    menu().action(QStringLiteral("Open Dataset…"))->trigger();
    QFileDialog* panel = controller->openPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Choose Integrate Files"));
    emit panel->filesSelected({a});
    panel->reject();
    EXPECT_EQ(listed(), QStringList{a});
    EXPECT_EQ(controller->progressController(), nullptr);
    EXPECT_EQ(engine.runs, 0);
}

TEST_F(MenuAndDropTest, DroppedFilesAreSortedByKindAndBeginRunsTheDatasets) {
    const QString a = makeFile("a.Int"), b = makeFile("b"), results = makeFile("a.Korvale");
    drop({a, results, QString::fromStdString(dir.path().string()), b, a});
    // Datasets once each, in the order dropped; the rest named in the status bar.
    EXPECT_EQ(listed(), (QStringList{a, b}));
    const QString status = window().statusBar()->currentMessage();
    EXPECT_TRUE(status.contains(QStringLiteral("a.Korvale"))) << status.toStdString();
    EXPECT_TRUE(status.contains(QString::fromStdString(dir.path().string())))
        << status.toStdString();
    EXPECT_EQ(engine.runs, 0);

    // They are recent now, newest first.
    ASSERT_TRUE(menu().recentMenu()->isEnabled());
    EXPECT_EQ(menu().recentMenu()->actions().first()->data().toString(), a);

    window().findChild<QPushButton*>(QStringLiteral("beginButton"))->click();
    EXPECT_EQ(controller->openPanel(), nullptr);  // no file panel: the list is the choice
    ASSERT_TRUE(testing::WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(engine.lastPaths, (std::vector<std::string>{a.toStdString(), b.toStdString()}));
}

// The list takes only files that exist, says which were refused, and lets
// one dataset go by the Delete key or the context menu's Remove.
TEST_F(MenuAndDropTest, TheListTakesFilesThatExistAndRemovesOne) {
    const QString a = makeFile("a.Int"), b = makeFile("b.Int"), c = makeFile("c.Int");
    const QString missing = QString::fromStdString(dir.file("missing.Int"));
    drop({a, missing, b});
    EXPECT_EQ(listed(), (QStringList{a, b}));
    EXPECT_TRUE(window().statusBar()->currentMessage().contains(missing +
                                                                QStringLiteral(" does not exist.")))
        << window().statusBar()->currentMessage().toStdString();
    // Not among the recent files either.
    for (QAction* recent : menu().recentMenu()->actions())
        EXPECT_NE(recent->data().toString(), missing);
    controller->openFiles({c});
    EXPECT_EQ(listed(), (QStringList{a, b, c}));

    auto* list = window().findChild<QListWidget*>(QStringLiteral("datasetList"));
    QAction* remove = nullptr;
    for (QAction* action : list->actions())
        if (action->text() == QStringLiteral("Remove")) remove = action;
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(list->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_FALSE(remove->isEnabled());  // nothing chosen yet

    window().show();
    window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(listed(), (QStringList{a, c}));

    list->setCurrentRow(0);
    ASSERT_TRUE(remove->isEnabled());
    remove->trigger();
    EXPECT_EQ(listed(), QStringList{c});
    // Begin runs what is left.
    window().findChild<QPushButton*>(QStringLiteral("beginButton"))->click();
    ASSERT_TRUE(testing::WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(engine.lastPaths, std::vector<std::string>{c.toStdString()});
}

// A recent file that has gone since is refused with the same words.
TEST_F(MenuAndDropTest, ARecentFileThatHasGoneIsRefused) {
    const QString a = makeFile("a.Int");
    controller->openFiles({a});
    controller->clearDatasets();
    ASSERT_TRUE(QFile::remove(a));
    menu().recentMenu()->actions().first()->trigger();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(
        window().statusBar()->currentMessage().contains(a + QStringLiteral(" does not exist.")))
        << window().statusBar()->currentMessage().toStdString();
}

TEST_F(MenuAndDropTest, OpenRecentAndClearTheList) {
    const QString a = makeFile("a.Int"), b = makeFile("b.Int");
    controller->openFiles({a});
    controller->openFiles({b});
    EXPECT_EQ(listed(), (QStringList{a, b}));
    window().findChild<QPushButton*>(QStringLiteral("clearDatasetsButton"))->click();
    EXPECT_TRUE(listed().isEmpty());

    // The recent list outlives the controller (it is kept beside the store).
    controller.reset();
    controller = std::make_unique<AppController>(
        std::make_unique<SettingsStore>(dir.file("Korvale.conf")), engine.factory());
    QAction* recent = controller->menu()->recentMenu()->actions().first();
    EXPECT_EQ(recent->data().toString(), b);
    recent->trigger();
    EXPECT_EQ(controller->filesToOpen(), QStringList{b});
}

}  // namespace
}  // namespace korvale
