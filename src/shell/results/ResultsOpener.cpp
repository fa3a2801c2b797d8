/*
 * Opens results files in windows and keeps the list of recent ones in a settings store. The end of
 * a run, the file dialog, the recent menu and drops all lead to open(), which reads on a worker
 * thread and hands the outcome to show() back on the opener's own thread. There the paths are
 * remembered, problems go to the alert, and one window takes all the documents that could be read.
 * The windows get no Qt parent, so the opener tracks them through guarded pointers and deletes
 * those still alive when it is destroyed.
 */
#include "shell/results/ResultsOpener.h"

#include <QAction>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QUrl>
#include <QWidget>
#include <QtConcurrent/QtConcurrentRun>

#include "io/ResultsReader.h"
#include "shell/results/ResultsPaths.h"
#include "shell/results/ResultsWindow.h"

namespace korvale {

namespace {

constexpr int kMaxRecent = 10;
// Changing this key would leave lists already stored under it unread.
const char* const kRecentKey = "recentResultsFiles";

QStringList LocalResultsFiles(const QMimeData* mime) {
    QStringList out;
    if (!mime || !mime->hasUrls()) return out;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile() && results_paths::IsResultsFile(url.toLocalFile()))
            out << url.toLocalFile();
    return out;
}

}  // namespace

ResultsOpener::ResultsOpener(const QString& recentStorePath, QObject* parent)
    : QObject(parent),
      store_(recentStorePath.isEmpty()
                 ? std::make_unique<QSettings>()
                 : std::make_unique<QSettings>(recentStorePath, QSettings::IniFormat)),
      alert_([](const QString& message) {
          auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Korvale Error"),
                                      QStringLiteral("Korvale Error"));
          // Nobody keeps a pointer to the box, so it has to delete itself when closed.
          box->setAttribute(Qt::WA_DeleteOnClose);
          box->setInformativeText(message);
          // Application-modal as before, but shown without a loop of its own.
          box->setWindowModality(Qt::ApplicationModal);
          box->show();
      }) {}

ResultsOpener::~ResultsOpener() {
    // Closed windows delete themselves and leave a null pointer here. The others hold a plain
    // pointer back to this opener, so they must not outlive it.
    for (const auto& w : windows_)
        if (w) delete w.data();
}

std::vector<ResultsWindow*> ResultsOpener::windows() const {
    std::vector<ResultsWindow*> out;
    // A closed window lingers until its deferred deletion; it no longer counts.
    for (const auto& w : windows_)
        if (w && w->isVisible()) out.push_back(w.data());
    return out;
}

// What the worker read: the documents, their absolute paths, the problems.
struct ResultsOpener::Read {
    std::vector<ResultsData> docs;
    QStringList paths, problems;
};

void ResultsOpener::open(const QStringList& resultsPaths, const QString& holesPath) {
    // Each call has its own watcher, so several reads can run side by side without replacing one
    // another. As a child of the opener it goes with it, and the handler then no longer runs.
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcher<Read>::finished, this, [this, watcher, holesPath] {
        watcher->deleteLater();
        show(watcher->result(), holesPath);
    });
    // Connected before the future is set, so even a read that ends at once is reported. The worker
    // holds a copy of the paths and touches no member.
    watcher->setFuture(QtConcurrent::run([resultsPaths] {
        Read read;
        for (const QString& path : resultsPaths) {
            // Caught file by file, so one unreadable file does not cost the rest of the batch.
            try {
                const QString absolute = QFileInfo(path).absoluteFilePath();
                // Read before the path is noted: a read that throws adds neither, and docs and
                // paths stay in step.
                read.docs.push_back(ReadResultsFile(absolute.toStdString()));
                read.paths << absolute;
            } catch (const std::exception& e) {
                read.problems << QString::fromStdString(e.what());
            }
        }
        return read;
    }));
}

void ResultsOpener::show(Read read, const QString& holesPath) {
    // Each path goes to the front, so the last file of a batch ends up as the most recent: opening
    // a, then b, lists b, a.
    for (const QString& path : read.paths) remember(path);
    if (!read.problems.isEmpty()) alert_(read.problems.join(QStringLiteral("\n\n")));
    if (read.docs.empty()) {
        // Listeners waiting for the end of open() are told even when no window comes up.
        emit opened(nullptr);
        return;
    }
    auto* window = new ResultsWindow(std::move(read.docs), this, holesPath);
    // Drops the entries of windows deleted since, so the list does not grow with every file
    // opened.
    windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                  [](const QPointer<ResultsWindow>& w) { return w.isNull(); }),
                   windows_.end());
    windows_.push_back(window);
    window->show();
    window->raise();
    window->activateWindow();
    emit opened(window);
}

// True means that reading has started, not that a window is up; the `opened` signal tells that.
bool ResultsOpener::openAfterRun(const QStringList& datasetPaths) {
    QStringList found;
    for (const QString& dataset : datasetPaths) {
        const QString results = results_paths::ForDataset(dataset);
        if (QFileInfo::exists(results)) found << results;
    }
    if (found.isEmpty()) return false;  // the run wrote no results file (outputKorvale off)
    open(found);
    return true;
}

void ResultsOpener::chooseAndOpen(QWidget* parent) {
    const QStringList recent = recentFiles();
    // Starts in the folder of the most recent file; an empty string leaves the choice of folder to
    // the dialog.
    const QString folder = recent.isEmpty() ? QString() : QFileInfo(recent.first()).absolutePath();
    const QStringList files = QFileDialog::getOpenFileNames(
        parent, tr("Open Results"), folder, tr("Korvale results (*.Korvale);;All files (*)"));
    // A cancelled dialog returns an empty list, and nothing is opened or reported.
    if (!files.isEmpty()) open(files);
}

QStringList ResultsOpener::recentFiles() const {
    return store_->value(QLatin1String(kRecentKey)).toStringList();
}

void ResultsOpener::remember(const QString& path) {
    QStringList recent = recentFiles();
    // Removed before it is prepended, so a path is listed once: remembering c in a, b, c gives c,
    // a, b. The match is on the exact text, which is why open() passes absolute paths.
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kMaxRecent) recent.removeLast();
    store_->setValue(QLatin1String(kRecentKey), recent);
    // Written out at once rather than at some later time chosen by QSettings.
    store_->sync();
}

void ResultsOpener::fillRecentMenu(QMenu* menu) {
    menu->clear();
    const QStringList recent = recentFiles();
    for (const QString& path : recent) {
        QAction* a =
            menu->addAction(QFileInfo(path).fileName(), this, [this, path] { open({path}); });
        a->setToolTip(path);
        a->setStatusTip(path);
    }
    if (recent.isEmpty()) menu->addAction(tr("No recent results"))->setEnabled(false);
    menu->addSeparator();
    // Only the stored list is cleared here; the menu's own entries change at its next fill.
    QAction* clear = menu->addAction(tr("Clear Menu"), this, [this] {
        store_->remove(QLatin1String(kRecentKey));
        store_->sync();
    });
    clear->setEnabled(!recent.isEmpty());
}

void ResultsOpener::addFileMenuEntries(QMenu* fileMenu, QWidget* panelParent) {
    QAction* open = fileMenu->addAction(tr("Open &Results\u2026"), this,
                                        [this, panelParent] { chooseAndOpen(panelParent); });
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    fileMenu->addMenu(makeRecentMenu(fileMenu));
}

QMenu* ResultsOpener::makeRecentMenu(QWidget* parent) {
    auto* recent = new QMenu(tr("Open Recent Results"), parent);
    // Filled each time it opens, so every window shows the current list.
    connect(recent, &QMenu::aboutToShow, this, [this, recent] { fillRecentMenu(recent); });
    // Filled once now as well, so the submenu has entries before it is first opened.
    fillRecentMenu(recent);
    return recent;
}

void ResultsOpener::acceptDropsOn(QWidget* window) {
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

bool ResultsOpener::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both. The enter event
        // has to be accepted, or Qt sends the window no moves and no drop.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!LocalResultsFiles(drag->mimeData()).isEmpty()) {
            drag->acceptProposedAction();
            return true;
        }
    } else if (event->type() == QEvent::Drop) {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalResultsFiles(drop->mimeData());
        if (!files.isEmpty()) {
            drop->acceptProposedAction();
            open(files);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace korvale
