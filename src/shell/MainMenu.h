#pragma once
#include <QKeySequence>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QAction;
class QMainWindow;
class QMenu;

namespace korvale {

// The settings window's menu bar: File (the actions that bring files in,
// Open Recent, Quit) and Help (About Korvale). Each further action is one
// call: addFileAction or addHelpAction.
class MainMenu : public QObject {
    Q_OBJECT
  public:
    explicit MainMenu(QMainWindow* window);

    // A File action, placed above Open Recent in the order added.
    QAction* addFileAction(const QString& text, const QKeySequence& shortcut,
                           std::function<void()> triggered);
    QAction* addHelpAction(const QString& text, std::function<void()> triggered);

    // Fills Open Recent (newest first); empty disables it.
    void setRecentFiles(const QStringList& paths);

    QMenu* fileMenu() const { return file_; }
    QMenu* recentMenu() const { return recent_; }
    QMenu* helpMenu() const { return help_; }
    QAction* quitAction() const { return quit_; }
    // The File or Help action with this text (without its "&"), or null.
    QAction* action(const QString& text) const;

  signals:
    void recentFileChosen(const QString& path);
    void recentListCleared();
    void quitChosen();

  private:
    QMenu* file_;
    QMenu* recent_;
    QMenu* help_;
    QAction* recentAnchor_;  // the File action new ones go above
    QAction* quit_;
};

}  // namespace korvale
