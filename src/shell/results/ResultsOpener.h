#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSettings;
class QWidget;

namespace korvale {

class ResultsWindow;

// Opens results windows and keeps the list of recently opened results files.
// Every way of opening one ends here: the end of a run, File > Open
// Results..., Open Recent, a drop of .Korvale files and the command line.
class ResultsOpener : public QObject {
    Q_OBJECT
  public:
    // The recent list is kept in the INI file at recentStorePath, or in the
    // program's settings store when that is empty.
    explicit ResultsOpener(const QString& recentStorePath = QString(), QObject* parent = nullptr);
    ~ResultsOpener() override;

    // One window for these results files (a batch lists its datasets in it).
    // The files are read on a worker thread and this returns at once; then
    // the window opens and `opened` says so, or files that cannot be read
    // are named in an alert (`opened` with null when none could be).
    // holesPath: the holes file of the run that wrote them, when known (the
    // results name it without its folder).
    void open(const QStringList& resultsPaths, const QString& holesPath = QString());
    // The results of a completed run: the results files its datasets have
    // (false, and nothing opens, when it wrote none).
    bool openAfterRun(const QStringList& datasetPaths);
    // The file panel, then open().
    void chooseAndOpen(QWidget* parent);

    QStringList recentFiles() const;
    // Fills a menu with the recent files (most recent first) and a Clear entry.
    void fillRecentMenu(QMenu* menu);
    // Adds "Open Results..." and an "Open Recent Results" submenu to a File menu.
    void addFileMenuEntries(QMenu* fileMenu, QWidget* panelParent);
    // An "Open Recent Results" menu that lists the recent files whenever it opens.
    QMenu* makeRecentMenu(QWidget* parent);
    // Lets a window accept drops of .Korvale files (other drops pass on).
    void acceptDropsOn(QWidget* window);

    // Where alerts go; replaceable for tests. Default: a warning box.
    void setAlert(std::function<void(const QString& message)> alert) { alert_ = std::move(alert); }
    // The open results windows.
    std::vector<ResultsWindow*> windows() const;

  signals:
    void quitRequested();
    // A window asked for with open() is up (null: no file could be read).
    void opened(ResultsWindow* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Read;
    void show(Read read, const QString& holesPath);
    void remember(const QString& path);
    std::unique_ptr<QSettings> store_;
    std::function<void(const QString&)> alert_;
    std::vector<QPointer<ResultsWindow>> windows_;
};

}  // namespace korvale
