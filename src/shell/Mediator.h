#pragma once
#include <QObject>
#include <QThread>
#include <memory>

#include "engine/PrefStruct.h"
#include "shell/BridgeHost.h"
#include "shell/EngineRun.h"

namespace korvale {

class MessagePump;
class ProgressFeed;
class ShellHost;

// The worker object. It lives on the worker thread for the life of the
// program, announces itself to the controller, and runs one analysis per
// runAnalysis() request with a fresh engine.
class Mediator : public QObject {
    Q_OBJECT
  public:
    Mediator(MessagePump* pump, ShellHost* shell, EngineFactory factory,
             ProgressFeed* feed = nullptr);
    ~Mediator() override;

    // Worker thread: announce the worker to the controller (the worker's
    // start; the controller then enables Begin).
    Q_INVOKABLE void connectWithPorts();
    // Worker thread: one run (settings, files, engine, result), ended early
    // once `cancel` is cancelled.
    void runAnalysis(CancelToken cancel);

    // The engine of the current or last run; none until the first run.
    std::unique_ptr<EngineRun> calc;

  private:
    BridgeHost host_;
    EngineFactory factory_;
    PrefStruct prefs_;
};

// The long-lived worker thread with its Mediator. Owned by the controller;
// ending it closes nothing else, so close the pump first.
class WorkerThread {
  public:
    WorkerThread(MessagePump* pump, ShellHost* shell, EngineFactory factory,
                 ProgressFeed* feed = nullptr);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Main thread: the one-way request for a run, with its cancel token.
    void runAnalysis(CancelToken cancel);

  private:
    QThread thread_;
    Mediator* mediator_;
};

}  // namespace korvale
