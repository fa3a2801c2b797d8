#pragma once
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/AppController.h"
#include "shell/EngineRun.h"
#include "support/TempDir.h"

class QAbstractButton;
class QMessageBox;

namespace korvale::testing {

// Runs the event loop until cond holds or the time is up.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 5000);

// The open alert, or null.
QMessageBox* ActiveMessageBox();
// The texts of an alert's buttons, in the order shown.
QStringList ButtonTexts(QMessageBox* box);
// The alert's button with this text, or null.
QAbstractButton* ButtonNamed(QMessageBox* box, const QString& text);

// A sequence of steps run from a timer, so it goes on inside the modal
// sessions that its own clicks open (a pause, an alert). Clicks are made from
// a separate timer event for the same reason.
class Script : public QObject {
  public:
    Script();
    // A step returns true when it is done; the next step starts then.
    Script& step(std::function<bool()> fn);
    Script& run(std::function<void()> fn);
    Script& waitFor(std::function<bool()> cond, int timeoutMs = 5000);
    Script& waitMs(int ms);
    Script& click(std::function<QAbstractButton*()> button);
    Script& clickAlertButton(const QString& text);
    void start();
    bool done() const { return next_ >= steps_.size(); }

  private:
    void tick();
    std::vector<std::function<bool()>> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
};

// An engine of the test's making, run on the worker thread like the real one.
struct FakeEngine {
    using Body = std::function<bool(Host& host, const std::vector<std::string>& paths,
                                    const std::string& holes)>;
    Body body = [](Host&, const std::vector<std::string>&, const std::string&) { return true; };
    std::atomic<int> runs{0};
    std::vector<std::string> lastPaths;  // written on the worker, read after the run
    std::string lastHoles;
    // The run's cancel token, as the engine got it (written on the worker
    // before the body runs).
    CancelToken cancel;

    EngineFactory factory();
};

// A controller on a store of its own, with its worker ready.
class ControllerFixture {
  public:
    ControllerFixture();
    ~ControllerFixture();

    TempDir dir;
    FakeEngine engine;
    std::unique_ptr<AppController> controller;
    std::vector<bool> finished;  // every runFinished, in order
    int quitRequests = 0;

    void set(const std::string& key, const std::string& value);
    std::string current(const std::string& key) const;
    // A file of this name in the test's folder (made empty if it is not
    // there yet): the desktop program lists only files that exist.
    QString existing(const std::string& name);
    // Starts a run of these files the way files handed over at launch do.
    void begin(const QStringList& files);
};

}  // namespace korvale::testing
