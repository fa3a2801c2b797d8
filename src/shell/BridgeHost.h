#pragma once
#include <QString>
#include <QStringList>
#include <optional>

#include "core/CancelToken.h"
#include "core/Host.h"
#include "engine/PrefStruct.h"

namespace korvale {

class MessagePump;
class ProgressFeed;
class ShellHost;

// The version text the engine writes into its reports, also shown by
// Help > About Korvale.
std::string HostVersionText();

// The application controller as the worker thread sees it: the engine's
// Host. One-way progress messages go into the progress feed and return at
// once; the synchronous requests become messages to the main thread through
// the pump and wait for its answer (an alert's answer comes once the user
// has chosen, the main thread's event loop going on meanwhile). The stop
// question is answered from the run's cancel token without a round trip,
// except while the main thread holds a modal session: then it waits like
// any request. A paused run waits at its stop check on the engine's own
// thread (ProgressFeed::waitWhilePaused) until it is resumed or stopped. Once the pump is closed
// (the program is ending) the stop question answers yes and every other request throws the stop
// code, so a running engine winds down the way a stopped run does.
//
// An alert without buttons only informs, and the engine ignores its answer.
// It is held back until the engine's next message, so that a note followed
// at once by the "Korvale Error" alert of the same failure (the reader's
// "Unexpected End of File" before the error naming the file and line) gives
// the user one alert, not two.
class BridgeHost : public Host {
  public:
    // feed may be null (tests of the bridge alone): progress is then
    // dropped. Until a run starts (startRun) the stop question always asks
    // the main thread.
    BridgeHost(MessagePump* pump, ShellHost* shell, ProgressFeed* feed = nullptr);

    // Worker thread: a run starts; `cancel` is its token, which the
    // controller cancels when the user confirms a stop.
    void startRun(CancelToken cancel);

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
    // Every setting's text in one request to the main thread.
    std::vector<std::pair<std::string, std::string>> settingTexts() override;

    // The worker's own messages to the controller.
    void workerStarted();
    PrefStruct getPrefStruct();
    QStringList getInputFiles();
    std::optional<QString> getHolesFile();
    void runEnded(bool completed);

  private:
    template <typename R, typename F>
    R ask(F&& fn);
    // A request whose answer the main thread gives later, through a reply.
    template <typename R, typename F>
    R askForReply(F&& fn);
    int showAlert(const std::optional<QString>& message, const std::optional<QString>& title,
                  const QStringList& buttons, short defaultButton, double dismissIn);
    // Shows a held note before anything else happens.
    void settle();

    MessagePump* pump_;
    ShellHost* shell_;
    ProgressFeed* feed_;
    std::optional<CancelToken> cancel_;  // worker thread only

    struct Note {
        std::optional<QString> message, title;
        double dismissIn = -1;
    };
    std::optional<Note> heldNote_;  // worker thread only
};

}  // namespace korvale
