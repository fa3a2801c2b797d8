#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/PrefStruct.h"

namespace korvale {

// What the engine's requests become on the main thread: the host side of the
// application controller. The worker bridge calls these only from the main
// thread, in the order the engine sent them; its progress messages go to the
// progress feed instead (ProgressFeed). An absent text (nullopt) means none.
class ShellHost {
  public:
    virtual ~ShellHost() = default;

    // The worker thread is ready for runs.
    virtual void workerStarted() = 0;

    // The run has ended (after every progress message of it).
    virtual void runEnded(bool completed) = 0;

    // Synchronous requests: the worker waits for the answer.
    virtual PrefStruct getPrefStruct() = 0;
    virtual QStringList getInputFiles() = 0;
    virtual std::optional<QString> getHolesFile() = 0;
    virtual std::vector<std::pair<std::string, std::string>> getDefaultValues() = 0;
    virtual bool shouldStopCalculating() = 0;
    // Shows the alert and returns at once, the main thread's event loop
    // going on meanwhile; `answer` gets ButtonAnswer(i) for the button of
    // index i (core/AlertAnswer.h) once the user has chosen. The worker
    // waits for it.
    virtual void postError(const std::optional<QString>& message,
                           const std::optional<QString>& title, const QStringList& buttons,
                           short defaultButton, double dismissIn,
                           std::function<void(int)> answer) = 0;
    virtual std::string settingText(const std::string& key) = 0;
    virtual std::string logFolder() = 0;
    virtual bool simulationFilesRequested() = 0;
};

}  // namespace korvale
