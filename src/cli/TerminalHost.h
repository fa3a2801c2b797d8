#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cli/Terminal.h"
#include "core/Host.h"
#include "engine/PrefStruct.h"
#include "progress/RunProgress.h"

namespace korvale {

// How `korvale run` answers the engine, from its options.
struct TerminalHostOptions {
    bool quiet = false;               // no progress output at all
    bool saveSimulations = false;     // write every envelope simulation as an Integrate file
    std::string logDir;               // empty: the desktop folder
    std::string boundsError = "ask";  // ask, discard or new-box
    // Without a terminal: the least time between two lines of the envelope
    // counter ("Envelope 37 of 100 (37 %)"), in seconds.
    double plainCounterSeconds = 5;
};

// The engine's host on a terminal. Progress goes to the error stream: a live
// bar redrawn in place when it is a terminal, one plain line per phase
// otherwise, nothing when quiet. Alerts are printed as "TITLE: message";
// a question with buttons is asked with numbered choices when the input is a
// terminal, otherwise its default button (the first when it has none) is
// taken and the choice printed, so no run ever waits for an answer that
// cannot come.
class TerminalHost : public Host {
    // What the progress display shows for one dataset.
    struct Display {
        std::string label;  // "" for a lone dataset, else "[LABEL] "
        std::string progMessage, shaveMessage, envMessage, title;
        // The bar and the time left (the whole envelope phase while
        // simulations run).
        RunProgress progress;
        // Without a terminal: the phase messages already printed (each
        // phase is said once, not once per simulation; a new shave step
        // says them again), and when the envelope counter was last printed.
        std::set<std::string> said;
        double counterSaidAt = -1e300;
    };

  public:
    // `stopRequested` answers shouldStopCalculating (in the program, whether
    // the run's cancel token, which the first Ctrl-C cancels, is cancelled).
    // `prefs` is the run's record, overrides included.
    TerminalHost(TerminalHostOptions options, const PrefStruct& prefs, const Terminal& terminal,
                 std::function<bool()> stopRequested);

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

    // Whether an alert titled "Korvale Error" was shown during the run.
    bool errorPosted() const { return errorPosted_; }
    // Whether shouldStopCalculating ever answered true.
    bool stopSeen() const { return stopSeen_; }
    // Clears the live bar so later output starts on a clean line.
    void finish();

    // The host of one dataset among several analysed at the same time: the
    // same terminal, with every progress line and alert headed by the
    // dataset's label ("[LABEL] "), and a progress display of its own (the
    // live bar shows the dataset that reported last). Its messages may come
    // from any thread; they reach the terminal one at a time.
    class Job : public Host {
      public:
        Job(TerminalHost& terminal, std::string label);
        void setupProgress(const char* progMessage, const char* shaveMessage,
                           const char* envMessage, const char* title, short increments, double min,
                           double max, double cur, bool indeterminate) override;
        void progress(double x) override;
        void setProgMessage(const char* text) override;
        void setProgTitle(const char* text) override;
        void setEnvMessage(const char* text) override;
        void setShaveMessage(const char* text) override;
        int postError(const char* message, const char* title,
                      const std::vector<std::string>& buttons, short defaultButton,
                      double dismissIn) override;
        bool shouldStopCalculating() override;
        std::vector<std::pair<std::string, std::string>> getDefaultValues() override;
        std::string versionText() override;
        std::string logFolder() override;
        std::string settingText(const std::string& key) override;
        bool simulationFilesRequested() override;
        // Takes this dataset's line off the live display.
        ~Job() override;

      private:
        TerminalHost& terminal_;
        Display display_;
    };

  private:
    bool live() const { return !options_.quiet && terminal_.errIsTerminal; }
    void doSetup(Display& d, const char* progMessage, const char* shaveMessage,
                 const char* envMessage, const char* title, double min, double max, double cur,
                 bool indeterminate);
    void doProgress(Display& d, double x);
    void doText(Display& d, std::string Display::*field, const char* text);
    int doPostError(const std::string& label, const char* message, const char* title,
                    const std::vector<std::string>& buttons, short defaultButton);
    // Without a terminal: the envelope counter, at most every plainCounterSeconds.
    void sayCounter(Display& d);
    void redraw();
    void clearLine();
    void say(const std::string& line);  // one whole line on the error stream
    int ask(const std::vector<std::string>& buttons, int defaultIndex);
    double now() const;

    TerminalHostOptions options_;
    const PrefStruct& prefs_;
    const Terminal& terminal_;
    std::function<bool()> stopRequested_;
    std::chrono::steady_clock::time_point clockStart_ = std::chrono::steady_clock::now();

    Display main_;
    const Display* shown_ = &main_;  // the display the live bar shows
    bool lineShown_ = false;
    int spinner_ = 0;

    std::atomic<bool> errorPosted_{false};
    std::atomic<bool> stopSeen_{false};
    bool logFolderWarned_ = false;
    // Held by every message of a Job while it uses the terminal.
    std::recursive_mutex mutex_;
};

}  // namespace korvale
