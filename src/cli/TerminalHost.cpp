/*
 * Shows the progress, alerts and questions of a run on the error stream and answers the engine's
 * requests for settings, version and log folder. Progress calls update a Display and then either
 * redraw one live line or, without a live terminal, print plain lines. The host has its own
 * Display, and each Job has another with a label; both go through the same do... helpers, with
 * shown_ pointing at the Display updated last. Jobs take the host's mutex around those helpers
 * because they share that pointer, the live line and the stream.
 */
#include "cli/TerminalHost.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "cli/ProgressLine.h"
#include "core/AlertAnswer.h"
#include "core/Format.h"
#include "engine/SettingsDefaults.h"
#include "engine/SettingsTable.h"

#ifndef KORVALE_VERSION_TEXT
// Used when the build defines no version text.
#define KORVALE_VERSION_TEXT "unknown"
#endif

namespace korvale {

namespace {

// These titles are compared as well as shown: doPostError picks its behaviour by them, so they
// must match the titles the engine sends.
constexpr const char* kErrorTitle = "Korvale Error";
constexpr const char* kBoundsTitle = "Bounds Error";
// More wrong answers than this and the default is taken: a question must
// never hold a run for good.
constexpr int kMaxAnswerTries = 5;

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Strips blanks and line ends from both sides only: " a b\n" gives "a b", and text of nothing but
// blanks gives an empty string.
std::string TrimmedLine(const std::string& text) {
    std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// A leading "~/" or "$HOME/" (as a desktop folder is often written) names the
// home folder.
std::string ExpandHome(const std::string& path) {
    // Without a usable HOME the path is returned as written.
    const char* home = std::getenv("HOME");
    if (!home || !*home) return path;
    if (path == "~" || path == "$HOME") return home;
    // The slash is kept from the path: with HOME=/home/u, "~/Desktop" loses 1 character and
    // "$HOME/Desktop" loses 5, and both give "/home/u/Desktop". A form such as "~other/x" is left
    // alone.
    if (path.rfind("~/", 0) == 0) return std::string(home) + path.substr(1);
    if (path.rfind("$HOME/", 0) == 0) return std::string(home) + path.substr(5);
    return path;
}

}  // namespace

TerminalHost::TerminalHost(TerminalHostOptions options, const PrefStruct& prefs,
                           const Terminal& terminal, std::function<bool()> stopRequested)
    : options_(std::move(options)),
      prefs_(prefs),
      terminal_(terminal),
      stopRequested_(std::move(stopRequested)) {}

// Seconds since clockStart_. The steady clock never runs backwards, so a change of the system time
// cannot upset the time estimates or the pause between counters.
double TerminalHost::now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart_).count();
}

// ---- Progress ----------------------------------------------------------

void TerminalHost::setupProgress(const char* progMessage, const char* shaveMessage,
                                 const char* envMessage, const char* title, short /*increments*/,
                                 double min, double max, double cur, bool indeterminate) {
    doSetup(main_, progMessage, shaveMessage, envMessage, title, min, max, cur, indeterminate);
}

void TerminalHost::progress(double x) { doProgress(main_, x); }
void TerminalHost::setProgMessage(const char* text) { doText(main_, &Display::progMessage, text); }
void TerminalHost::setProgTitle(const char* text) { doText(main_, &Display::title, text); }
void TerminalHost::setEnvMessage(const char* text) { doText(main_, &Display::envMessage, text); }
void TerminalHost::setShaveMessage(const char* text) {
    doText(main_, &Display::shaveMessage, text);
}

// A null text keeps the one from before, while an empty one replaces it. shown_ must be set before
// redraw(), which draws whatever it points at. Without a live line, a message is printed only if
// it is new to d.said, so repeated setups with the same message print it once.
void TerminalHost::doSetup(Display& d, const char* progMessage, const char* shaveMessage,
                           const char* envMessage, const char* title, double min, double max,
                           double cur, bool indeterminate) {
    if (progMessage) d.progMessage = progMessage;
    if (shaveMessage) d.shaveMessage = shaveMessage;
    if (envMessage) d.envMessage = envMessage;
    if (title) d.title = title;
    d.progress.setupProgress(progMessage, envMessage, min, max, cur, indeterminate, now());
    shown_ = &d;

    if (options_.quiet) return;
    if (live())
        redraw();
    else if (progMessage && *progMessage && d.said.insert(progMessage).second)
        say(d.label + progMessage);
}

void TerminalHost::doProgress(Display& d, double x) {
    d.progress.progress(x, now());
    shown_ = &d;
    if (live()) redraw();
}

// The field to change is passed as a member pointer, so one function serves all four texts. The
// envelope message also goes to the progress estimate, and it alone prints a counter in plain
// mode. A new shave message empties d.said, so messages already printed can be printed again for
// the next stage.
void TerminalHost::doText(Display& d, std::string Display::*field, const char* text) {
    if (!text) return;
    d.*field = text;
    if (field == &Display::envMessage) d.progress.setEnvMessage(text, now());
    if (field == &Display::shaveMessage) d.said.clear();
    shown_ = &d;
    if (live())
        redraw();
    else if (field == &Display::envMessage && !options_.quiet)
        sayCounter(d);
}

void TerminalHost::sayCounter(Display& d) {
    const double t = now();
    // Limits plain counters to one per plainCounterSeconds: with 30, a counter said at 100 s
    // silences those before 130 s. An empty counter returns before the time is noted, so it does
    // not delay the next one.
    if (t - d.counterSaidAt < options_.plainCounterSeconds) return;
    const std::string counter = TrimmedLine(EnvelopeTextShown(d.envMessage));
    if (counter.empty()) return;
    d.counterSaidAt = t;
    const RunProgress::Figure figure = d.progress.figure(t);
    say(d.label + counter +
        (figure.determinate ? FormatC(" (%.0f %%)", 100 * figure.fraction) : std::string()));
}

// Joins the texts that are not blank, in the order shave, envelope, progress, as in "A | B"; the
// title stands in only when all three are blank. Needs shown_ to be set.
void TerminalHost::redraw() {
    const Display& d = *shown_;
    std::string status;
    const std::string envShown = EnvelopeTextShown(d.envMessage);
    for (const std::string* part : {&d.shaveMessage, &envShown, &d.progMessage}) {
        std::string text = TrimmedLine(*part);
        if (text.empty()) continue;
        if (!status.empty()) status += " | ";
        status += text;
    }
    if (status.empty()) status = d.title;
    status = d.label + status;

    const RunProgress::Figure figure = d.progress.figure(now());
    // A fraction of -1 stands for progress of unknown extent; real fractions are not negative.
    const double fraction = figure.determinate ? figure.fraction : -1;
    const std::string timeLeft =
        figure.determinate && figure.secondsLeft ? AboutTimeLeft(*figure.secondsLeft) : "";
    // The carriage return writes over the previous line, and the escape sequence erases what a
    // longer one left at its end. There is no line feed, so lineShown_ records that the cursor is
    // still on the live line.
    terminal_.err << '\r'
                  << ProgressLineText(status, fraction, timeLeft, spinner_++, terminal_.errColumns)
                  << "\x1b[K" << std::flush;
    lineShown_ = true;
}

void TerminalHost::clearLine() {
    if (!lineShown_) return;
    terminal_.err << "\r\x1b[K" << std::flush;
    lineShown_ = false;
}

// A permanent line must not be mixed into the live one, so the live line is erased first and drawn
// again below the new text.
void TerminalHost::say(const std::string& line) {
    bool wasShown = lineShown_;
    clearLine();
    terminal_.err << line << '\n' << std::flush;
    if (wasShown && live()) redraw();
}

void TerminalHost::finish() { clearLine(); }

// ---- Alerts and questions ----------------------------------------------

int TerminalHost::postError(const char* message, const char* title,
                            const std::vector<std::string>& buttons, short defaultButton,
                            double /*dismissIn*/) {
    return doPostError(main_.label, message, title, buttons, defaultButton);
}

// Prints the alert, then picks a button in this order: the bounds option, the user's answer, the
// default. The label tells which dataset is speaking. A missing title counts as the error title
// and so also sets errorPosted_.
int TerminalHost::doPostError(const std::string& label, const char* message, const char* title,
                              const std::vector<std::string>& buttons, short defaultButton) {
    std::string heading = title && *title ? title : kErrorTitle;
    std::string text = message ? message : "";
    if (heading == kErrorTitle) errorPosted_ = true;
    say(label + (text.empty() ? heading : heading + ": " + text));
    // Without buttons the alert only informs (the desktop's OK answers it).
    if (buttons.empty()) return kFirstButtonAnswer;

    const int count = static_cast<int>(buttons.size());
    // A default outside the list falls back to the first button: with 2 buttons, 5 or -1 gives 0.
    const int preferred = defaultButton >= 0 && defaultButton < count ? defaultButton : 0;

    // Any option other than "ask" and "discard" means the new box. If no button has the wanted
    // text, the choice goes on to the question or the default below.
    if (heading == kBoundsTitle && options_.boundsError != "ask") {
        const std::string wanted =
            options_.boundsError == "discard" ? "Discard Crystals" : "New Bounding Box";
        for (int i = 0; i < count; ++i) {
            if (buttons[static_cast<std::size_t>(i)] == wanted) {
                say(label + "  -> " + Quoted(wanted) + " (--bounds-error " + options_.boundsError +
                    ")");
                return ButtonAnswer(i);
            }
        }
    }
    if (terminal_.inIsTerminal) return ButtonAnswer(ask(buttons, preferred));

    say(label + "  -> " + Quoted(buttons[static_cast<std::size_t>(preferred)]) +
        " (no terminal to answer" +
        (heading == kBoundsTitle ? "; --bounds-error discard|new-box chooses)" : ")"));
    return ButtonAnswer(preferred);
}

// Returns an index from 0, while the user sees numbers from 1: typing 2 returns 1. An empty line,
// the end of the input or kMaxAnswerTries wrong answers return defaultIndex, which must be a valid
// index.
int TerminalHost::ask(const std::vector<std::string>& buttons, int defaultIndex) {
    bool wasShown = lineShown_;
    clearLine();
    std::ostream& err = terminal_.err;
    const int count = static_cast<int>(buttons.size());
    for (int i = 0; i < count; ++i)
        err << "  " << i + 1 << ") " << buttons[static_cast<std::size_t>(i)]
            << (i == defaultIndex ? "  (default)" : "") << '\n';

    int chosen = defaultIndex;
    for (int attempt = 0; attempt < kMaxAnswerTries; ++attempt) {
        err << "Choose 1-" << count << " [" << defaultIndex + 1 << "]: " << std::flush;
        std::string line;
        if (!std::getline(terminal_.in, line)) {
            err << '\n';
            break;  // the input ended: take the default
        }
        line = TrimmedLine(line);
        if (line.empty()) break;
        char* end = nullptr;
        long number = std::strtol(line.c_str(), &end, 10);
        // The whole line must be a number, so "2x" is refused, and the range is checked as a long
        // before the cast to int.
        if (end && *end == '\0' && number >= 1 && number <= count) {
            chosen = static_cast<int>(number - 1);
            break;
        }
        err << "Please answer with a number from 1 to " << count << ".\n";
    }
    err << "  -> " << Quoted(buttons[static_cast<std::size_t>(chosen)]) << '\n' << std::flush;
    if (wasShown && live()) redraw();
    return chosen;
}

bool TerminalHost::shouldStopCalculating() {
    // An empty callback means that no stop can be requested. stopSeen_ stays set after the first
    // stop seen here.
    bool stop = stopRequested_ && stopRequested_();
    if (stop) stopSeen_ = true;
    return stop;
}

// ---- Services ----------------------------------------------------------

std::vector<std::pair<std::string, std::string>> TerminalHost::getDefaultValues() {
    return DefaultValueTexts();
}

std::string TerminalHost::versionText() { return KORVALE_VERSION_TEXT; }

// Takes the first of --log-dir, XDG_DESKTOP_DIR and the Desktop folder under HOME, or under the
// current folder when HOME is unset. The folder is returned even if it does not exist; the warning
// comes once, and only when verbose is on.
std::string TerminalHost::logFolder() {
    std::string folder = options_.logDir;
    if (folder.empty()) {
        const char* desktop = std::getenv("XDG_DESKTOP_DIR");
        if (desktop && *desktop) {
            folder = ExpandHome(desktop);
        } else {
            const char* home = std::getenv("HOME");
            folder = std::string(home && *home ? home : ".") + "/Desktop";
        }
    }
    if (prefs_.verbose && !logFolderWarned_) {
        std::error_code ec;
        // With the error code a folder that cannot be examined counts as missing instead of
        // throwing.
        if (!std::filesystem::is_directory(folder, ec)) {
            logFolderWarned_ = true;
            say("korvale: the log folder " + folder +
                " does not exist, so no run log is written (choose one with --log-dir DIR)");
        }
    }
    return folder;
}

std::string TerminalHost::settingText(const std::string& key) {
    const SettingInfo* info = FindSetting(key);
    // An unknown key gives an empty text, not an error.
    return info ? PrefFieldText(prefs_, *info) : std::string();
}

bool TerminalHost::simulationFilesRequested() { return options_.saveSimulations; }

// ---- One dataset among several -----------------------------------------

TerminalHost::Job::Job(TerminalHost& terminal, std::string label) : terminal_(terminal) {
    // The label goes in front of each line of this job: "a" gives "[a] ".
    display_.label = "[" + label + "] ";
}

// display_ dies with the job, so shown_ must not go on pointing at it, or the next redraw would
// read a destroyed object. The lock keeps other jobs from drawing during the switch.
TerminalHost::Job::~Job() {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    if (terminal_.shown_ == &display_) terminal_.shown_ = &terminal_.main_;
}

void TerminalHost::Job::setupProgress(const char* progMessage, const char* shaveMessage,
                                      const char* envMessage, const char* title, short, double min,
                                      double max, double cur, bool indeterminate) {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    terminal_.doSetup(display_, progMessage, shaveMessage, envMessage, title, min, max, cur,
                      indeterminate);
}

void TerminalHost::Job::progress(double x) {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    terminal_.doProgress(display_, x);
}

void TerminalHost::Job::setProgMessage(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    terminal_.doText(display_, &Display::progMessage, text);
}

void TerminalHost::Job::setProgTitle(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    terminal_.doText(display_, &Display::title, text);
}

void TerminalHost::Job::setEnvMessage(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    terminal_.doText(display_, &Display::envMessage, text);
}

void TerminalHost::Job::setShaveMessage(const char* text) {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    terminal_.doText(display_, &Display::shaveMessage, text);
}

int TerminalHost::Job::postError(const char* message, const char* title,
                                 const std::vector<std::string>& buttons, short defaultButton,
                                 double) {
    // The lock is held until the question is answered, so other jobs wait with their progress and
    // alerts and cannot write into the question.
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    return terminal_.doPostError(display_.label, message, title, buttons, defaultButton);
}

// The stop flag is read without the lock: the engine asks very often.
bool TerminalHost::Job::shouldStopCalculating() { return terminal_.shouldStopCalculating(); }

std::vector<std::pair<std::string, std::string>> TerminalHost::Job::getDefaultValues() {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    return terminal_.getDefaultValues();
}

std::string TerminalHost::Job::versionText() {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    return terminal_.versionText();
}

std::string TerminalHost::Job::logFolder() {
    // The lock also covers logFolderWarned_, so jobs that ask at the same time give one warning
    // between them.
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    return terminal_.logFolder();
}

std::string TerminalHost::Job::settingText(const std::string& key) {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    return terminal_.settingText(key);
}

bool TerminalHost::Job::simulationFilesRequested() {
    std::lock_guard<std::recursive_mutex> lock(terminal_.mutex_);
    return terminal_.simulationFilesRequested();
}

}  // namespace korvale
