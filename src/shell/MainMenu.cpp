/*
 * Builds the File and Help menus on the main window's bar and turns what the user picks into
 * signals or calls of the functions given. The constructor sets up the fixed entries; later calls
 * slot further actions in and refill the recent list, which is rebuilt whole each time.
 */
#include "shell/MainMenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace korvale {

MainMenu::MainMenu(QMainWindow* window) : QObject(window) {
    QMenuBar* bar = window->menuBar();
    file_ = bar->addMenu(QStringLiteral("&File"));
    recent_ = new QMenu(QStringLiteral("Open &Recent"), file_);
    // addMenu returns the submenu's own action, which addFileAction needs as the position to
    // insert before.
    recentAnchor_ = file_->addMenu(recent_);
    file_->addSeparator();
    quit_ = file_->addAction(QStringLiteral("&Quit"));
    quit_->setShortcut(QKeySequence::Quit);
    quit_->setMenuRole(QAction::QuitRole);
    connect(quit_, &QAction::triggered, this, &MainMenu::quitChosen);
    help_ = bar->addMenu(QStringLiteral("&Help"));
    setRecentFiles({});
}

QAction* MainMenu::addFileAction(const QString& text, const QKeySequence& shortcut,
                                 std::function<void()> triggered) {
    auto* action = new QAction(text, file_);
    action->setShortcut(shortcut);
    connect(action, &QAction::triggered, this, std::move(triggered));
    file_->insertAction(recentAnchor_, action);
    return action;
}

QAction* MainMenu::addHelpAction(const QString& text, std::function<void()> triggered) {
    QAction* action = help_->addAction(text);
    connect(action, &QAction::triggered, this, std::move(triggered));
    return action;
}

void MainMenu::setRecentFiles(const QStringList& paths) {
    // Deletes the old entries, which the menu owns, and their connections with them.
    recent_->clear();
    for (const QString& path : paths) {
        QAction* entry = recent_->addAction(QFileInfo(path).fileName());
        entry->setToolTip(path);
        entry->setData(path);
        connect(entry, &QAction::triggered, this, [this, path] { emit recentFileChosen(path); });
    }
    if (!paths.isEmpty()) {
        recent_->addSeparator();
        connect(recent_->addAction(QStringLiteral("Clear Menu")), &QAction::triggered, this,
                &MainMenu::recentListCleared);
    }
    recent_->setEnabled(!paths.isEmpty());
}

// Searches File before Help, comparing case-sensitively with each "&" removed, so "Quit" finds
// "&Quit". Entries inside Open Recent aren't looked at, though the submenu's own action is.
QAction* MainMenu::action(const QString& text) const {
    for (QMenu* menu : {file_, help_})
        for (QAction* a : menu->actions())
            if (a->text().remove(QLatin1Char('&')) == text) return a;
    return nullptr;
}

}  // namespace korvale
