#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/PrefStruct.h"

namespace korvale {

// What the engine's messages become on the main thread: the host side of the
// application controller. The worker bridge calls these only from the main
// thread, in the order the engine sent its messages. An absent text
// (nullopt) means "leave that text unchanged".
class ShellHost {
  public:
    virtual ~ShellHost() = default;

    // The worker thread is ready for runs.
    virtual void setMediatorDOServer() = 0;

    // One-way messages.
    virtual void setupProgress(const std::optional<QString>& progMessage,
                               const std::optional<QString>& shaveMessage,
                               const std::optional<QString>& envMessage,
                               const std::optional<QString>& title, short increments, double min,
                               double max, double cur, bool indeterminate) = 0;
    virtual void progress(double x) = 0;
    virtual void setProgMessage(const std::optional<QString>& text) = 0;
    virtual void setProgTitle(const std::optional<QString>& text) = 0;
    virtual void setEnvMessage(const std::optional<QString>& text) = 0;
    virtual void setShaveMessage(const std::optional<QString>& text) = 0;
    virtual void runEnded(bool completed) = 0;

    // Synchronous requests: the worker waits for the answer.
    virtual PrefStruct getPrefStruct() = 0;
    virtual QStringList getInputFiles() = 0;
    virtual std::optional<QString> getHolesFile() = 0;
    virtual std::vector<std::pair<std::string, std::string>> getDefaultValues() = 0;
    virtual bool shouldStopCalculating() = 0;
    // Returns 1000 for the first button, 1001 for the second, and so on.
    virtual int postError(const std::optional<QString>& message,
                          const std::optional<QString>& title, const QStringList& buttons,
                          short defaultButton, double dismissIn) = 0;
    virtual std::string settingText(const std::string& key) = 0;
    virtual std::string logFolder() = 0;
    virtual bool simulationFilesRequested() = 0;
};

}  // namespace korvale
