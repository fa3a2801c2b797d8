#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/Host.h"
#include "engine/PrefStruct.h"

namespace korvale {

class MessagePump;
class ShellHost;

// The application controller as the worker thread sees it: the engine's Host,
// turning every call into a message to the main thread through the pump.
// One-way messages return at once; the others wait for the main thread's
// answer. Once the pump is closed (the program is ending) the stop question
// answers yes and every other request throws the stop code, so a running
// engine winds down the way a stopped run does.
class BridgeHost : public Host {
  public:
    BridgeHost(MessagePump* pump, ShellHost* shell);

    // Host
    void setupProgress(const char* progMessage, const char* shaveMessage, const char* envMessage,
                       const char* title, short increments, double min, double max, double cur,
                       bool indeterminate) override;
    void progress(double x) override;
    void setProgMessage(const char* text) override;
    void setProgTitle(const char* text) override;
    void setEnvMessage(const char* text) override;
    void setShaveMessage(const char* text) override;
    int postError(const char* message, const char* title, const std::vector<std::string>& buttons,
                  short defaultButton, double dismissIn) override;
    bool shouldStopCalculating() override;
    std::vector<std::pair<std::string, std::string>> getDefaultValues() override;
    std::string versionText() override;
    std::string logFolder() override;
    std::string settingText(const std::string& key) override;
    bool simulationFilesRequested() override;

    // The worker's own messages to the controller.
    void setMediatorDOServer();
    PrefStruct getPrefStruct();
    QStringList getInputFiles();
    std::optional<QString> getHolesFile();
    void runEnded(bool completed);

  private:
    template <typename R, typename F>
    R ask(F&& fn);

    MessagePump* pump_;
    ShellHost* shell_;
};

}  // namespace korvale
