#pragma once
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "progress/RunProgress.h"

namespace korvale {

// The engine's one-way progress messages, coalesced: the engine's thread
// writes each message in here and returns at once, and the main thread reads
// the latest value of every field when it redraws (ProgressController, on a
// timer). Nothing here ever makes the engine wait for a redraw. An absent
// text (nullopt) leaves that text as it was. Thread-safe.
class ProgressFeed {
  public:
    ProgressFeed();

    // Seconds on a monotonic clock; replaceable for tests.
    void setClock(std::function<double()> clock);

    // A new run: every field back to its start.
    void reset();

    void setupProgress(const std::optional<QString>& progMessage,
                       const std::optional<QString>& shaveMessage,
                       const std::optional<QString>& envMessage,
                       const std::optional<QString>& title, double min, double max, double cur,
                       bool indeterminate);
    void progress(double x);
    void setProgMessage(const std::optional<QString>& text);
    void setProgTitle(const std::optional<QString>& text);
    void setEnvMessage(const std::optional<QString>& text);
    void setShaveMessage(const std::optional<QString>& text);

    // The time between pause and resume is left out of the estimates, and
    // the engine's thread waits in waitWhilePaused meanwhile.
    void pause();
    void resume();
    bool paused() const;
    // Engine thread: returns at once unless the run is paused; then waits
    // until it is resumed or `released` answers true (checked every few
    // milliseconds: a stop, or the program ending).
    void waitWhilePaused(const std::function<bool()>& released) const;

    struct View {
        std::uint64_t serial = 0;  // grows with every message
        bool setupSeen = false;    // a phase was announced: the window is wanted
        QString progMessage, shaveMessage, envMessage, title;
        RunProgress::Figure figure;
        double minValue = 0, maxValue = 0;
    };
    // The latest state, with the figure as of now.
    View view() const;
    std::uint64_t serial() const;

  private:
    void setText(QString View::*field, const std::optional<QString>& text, const char* what);

    mutable std::mutex mutex_;
    mutable std::condition_variable resumed_;
    bool paused_ = false;
    std::function<double()> clock_;
    View state_;
    RunProgress progress_;
};

}  // namespace korvale
