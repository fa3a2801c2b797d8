/*
 * Runs analyses one at a time on a dedicated engine thread. Requests come in as queued calls, so
 * the caller goes on at once and a second request waits for the first to return. Each run reads
 * settings and files through the host, builds an engine, and reports its result or failure through
 * the same host.
 */
#include "shell/Mediator.h"

#include "engine/Errors.h"
#include "shell/FailedDatasets.h"
#include "shell/ShellLog.h"

namespace korvale {

Mediator::Mediator(MessagePump* pump, ShellHost* shell, EngineFactory factory, ProgressFeed* feed)
    : host_(pump, shell, feed), factory_(std::move(factory)) {}

Mediator::~Mediator() = default;

void Mediator::connectWithPorts() { host_.workerStarted(); }

void Mediator::runAnalysis(CancelToken cancel) {
    host_.startRun(cancel);
    try {
        prefs_ = host_.getPrefStruct();
        // Destroys the last engine before the next is built; if the factory then throws, calc
        // stays empty.
        calc.reset();
        calc = factory_(&host_, &prefs_, std::move(cancel));
        const QStringList files = host_.getInputFiles();
        const std::optional<QString> holes = host_.getHolesFile();
        const std::string holesPath = holes ? holes->toStdString() : std::string();
        std::vector<std::string> paths;
        for (const QString& file : files) paths.push_back(file.toStdString());
        const bool result = calc->runAnalysis(paths, holesPath);
        // The batch went on past the datasets that failed: name them at the end.
        if (const std::string text = FailedDatasetsText(calc->failures(), paths.size());
            !text.empty())
            host_.postError(text.c_str(), "Korvale Error", {}, -1, -1);
        host_.runEnded(result);
        return;
    } catch (const MessageError& e) {
        // Only what happens before the engine starts lands here (an
        // unreadable stored setting); the engine reports its own messages.
        try {
            // Reporting may itself throw; swallowing that still lets runEnded(false) below go out.
            host_.postError(e.what(), "Korvale Error", {}, -1, -1);
        } catch (...) {
        }
    } catch (...) {
        try {
            host_.postError(kUnidentifiedErrorText, "Korvale Error", {}, -1, -1);
        } catch (...) {
            // The program is ending; nobody is left to tell.
        }
    }
    host_.runEnded(false);
}

WorkerThread::WorkerThread(MessagePump* pump, ShellHost* shell, EngineFactory factory,
                           ProgressFeed* feed)
    : mediator_(new Mediator(pump, shell, std::move(factory), feed)) {
    thread_.setObjectName(QStringLiteral("Korvale engine"));
    mediator_->moveToThread(&thread_);
    thread_.start();
    // Queued, so it runs on the worker thread once its event loop is up, not here on the caller's.
    QMetaObject::invokeMethod(mediator_, &Mediator::connectWithPorts, Qt::QueuedConnection);
}

WorkerThread::~WorkerThread() {
    // Quitting takes effect only once the current call returns, so wait() lasts through a run in
    // progress. After it the thread has ended, so the mediator can be deleted from this one.
    thread_.quit();
    thread_.wait();
    delete mediator_;
}

void WorkerThread::runAnalysis(CancelToken cancel) {
    QMetaObject::invokeMethod(
        mediator_, [mediator = mediator_, cancel] { mediator->runAnalysis(cancel); },
        Qt::QueuedConnection);
}

}  // namespace korvale
