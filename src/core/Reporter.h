#pragma once
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/CancelToken.h"

namespace korvale {

class Host;

// One progress phase as the host shows it. A text left empty (nullopt)
// keeps what the host shows; the range runs from min to max and starts at cur.
struct ProgressPhase {
    std::string message;
    double min = 0, max = 0, cur = 0;
    bool indeterminate = false;
    std::optional<std::string> shaveMessage, envMessage, title;
    short increments = -1;
};

// A phase whose length is known: min .. max, starting at cur.
ProgressPhase Phase(std::string message, double min, double max, double cur);
// A phase without a range (the host shows a busy indicator).
ProgressPhase Indeterminate(std::string message);

// An alert for the user. Without buttons the host offers "OK" and "Cancel".
struct Alert {
    Alert(std::string text, std::string heading, std::vector<std::string> buttonTitles = {},
          short defaultIndex = -1, double dismissAfter = -1)
        : message(std::move(text)),
          title(std::move(heading)),
          buttons(std::move(buttonTitles)),
          defaultButton(defaultIndex),
          dismissIn(dismissAfter) {}

    std::string message;
    std::string title;
    std::vector<std::string> buttons;
    short defaultButton = -1;  // the index that answers Return, -1 none
    double dismissIn = -1;     // accepted, not used by any host
};

// Everything the engine tells the user or asks of them during a run:
// progress, stop checks, alerts and the run log. It is the engine's only
// user of the Host, which stays the boundary to the two front ends.
class Reporter {
  public:
    // At most about this many progress values are forwarded per phase.
    static constexpr int kNumberOfProgressCalls = 10;

    // host may be null (nothing is shown, no stop is asked of it);
    // verbose is the setting itself, read at every log call; a stop check
    // ends the work once `cancel` is cancelled, whatever the host says.
    Reporter(Host* host, const bool& verbose, CancelToken cancel = {});
    ~Reporter();
    Reporter(const Reporter&) = delete;
    Reporter& operator=(const Reporter&) = delete;

    // The host it forwards to (null: none).
    Host* HostOrNone() const { return host_; }

    void setupProgress(const ProgressPhase& phase);
    // Forwards x only when it exceeds the last forwarded value by more than
    // a tenth of the phase's range (1 / calls of it after SetProgressCalls).
    void progress(double x);
    // About how many progress values to forward per phase from the next
    // phase on: more for a host that ends work from its progress calls.
    void SetProgressCalls(int calls) { progressCalls_ = calls < 1 ? 1 : calls; }
    void setProgMessage(const std::string& text);
    void setProgTitle(const std::string& text);
    void setEnvMessage(const std::string& text);
    void setShaveMessage(const std::string& text);
    // Returns the chosen button's index (0 for the first).
    int postError(const Alert& alert);
    // The text of the last alert posted (for a closing list of what failed).
    const std::string& LastAlert() const { return lastAlert_; }
    void ClearLastAlert() { lastAlert_.clear(); }
    bool shouldStopCalculating();
    // Throws StopRequested when the host asks to stop.
    void StopCheck();
    // The text of the step under way: the last phase message (or title)
    // shown, for an error that names where it came.
    const std::string& CurrentStep() const { return step_; }

    // The run log, written only when `verbose` is on and a log is open;
    // texts carry their own line ends. The driver opens the log's file and
    // hands in what writes to it.
    using LogSink = std::function<void(const std::string& text)>;
    void Log(const std::string& text);
    void OpenLog(LogSink sink);
    void CloseLog();
    bool LogOpen() const { return static_cast<bool>(logSink_); }
    // The `verbose` setting: whether log lines are worth composing.
    bool Verbose() const { return verbose_; }

  private:
    Host* host_;
    const bool& verbose_;
    CancelToken cancel_;
    LogSink logSink_;
    std::string lastAlert_;
    std::string step_;
    double progLast_ = 0, progStep_ = 0;
    int progressCalls_ = kNumberOfProgressCalls;
};

}  // namespace korvale
