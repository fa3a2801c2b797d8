/*
 * Drives TerminalHost on string streams and checks what it prints and what it answers. A test sets
 * options, settings or the stop flag on a HostRig, takes a host from it, makes the calls an engine
 * would make and reads the text gathered in err. Whether input and error output count as terminals
 * is chosen in the rig's constructor: that decides between plain lines and a live bar, and between
 * taking a default and asking. The log folder tests also change environment variables, which
 * ScopedEnv puts back at the end of each block.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "cli/TerminalHost.h"
#include "engine/SettingsTable.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using korvale::testing::TempDir;

// A terminal host on string streams.
struct HostRig {
    // Streams cannot be copied, so terminal refers to these members, and the rig has to outlive a
    // host made from it.
    std::istringstream in;
    std::ostringstream out, err;
    Terminal terminal;
    PrefStruct prefs = DefaultPrefs();
    // Read through the lambda in host() when the host asks, so a change made after the host was
    // built still counts.
    bool stop = false;
    TerminalHostOptions options;

    explicit HostRig(const std::string& input = "", bool inTerminal = false,
                     bool errTerminal = false)
        : in(input), terminal{in, out, err, inTerminal, errTerminal, 60} {}

    // Builds a new host from the options as they stand, so a test can change an option and call
    // this again, as the log folder test does.
    TerminalHost host() {
        return TerminalHost(options, prefs, terminal, [this] { return stop; });
    }
};

// An answer is 1000 plus the index of the button: 1000 discards the crystals, 1001 takes a new
// box.
const std::vector<std::string> kBoundsButtons = {"Discard Crystals", "New Bounding Box"};
const char* kBoundsMessage = "There is a problem: 3 crystals (out of 40) are outside the bounds";

TEST(TerminalHost, PlainProgressPrintsOneLinePerPhaseWithAMessage) {
    HostRig rig;
    TerminalHost host = rig.host();
    host.setupProgress("Reading data file: /d/a.Int", nullptr, nullptr, nullptr, -1, -1, -1, -1,
                       true);
    // Has a title but no message, so it adds no line. The steps and the texts set inside the phase
    // add none either, which leaves just the two messages in the expected output.
    host.setupProgress(nullptr, nullptr, "Envelope", nullptr, -1, 0, 10, 0, false);
    host.progress(5);
    host.setProgMessage("inside a phase");
    host.setProgTitle("Computing Statistics...");
    host.setupProgress("Reading Crystals...", nullptr, nullptr, nullptr, -1, 1, 40, 0, false);
    host.finish();
    EXPECT_EQ(rig.err.str(), "Reading data file: /d/a.Int\nReading Crystals...\n");
}

// Without a terminal the simulations' phases are not said again for each
// simulation; a counter with the percent done is, at most every few seconds.
TEST(TerminalHost, PlainProgressSaysEachPhaseOnceAndTheEnvelopeCounterAtABoundedRate) {
    // An interval of zero lets each counter through, while an hour lets only the first one through
    // in the time the test takes.
    for (const double every : {0.0, 3600.0}) {
        SCOPED_TRACE(every);
        HostRig rig;
        rig.options.plainCounterSeconds = every;
        TerminalHost host = rig.host();
        host.setupProgress("Computing Statistics...", nullptr, nullptr, nullptr, -1, 0, 1, 0,
                           false);
        for (int run = 1; run <= 3; ++run) {
            host.setEnvMessage(("Env. simulation #" + std::to_string(run) + "/4").c_str());
            host.setupProgress("Computing Statistics...", nullptr, nullptr, nullptr, -1, 0, 1, 0,
                               false);
            host.setupProgress("Placing crystals...", nullptr, nullptr, nullptr, -1, 0, 1, 0,
                               false);
        }
        host.setupProgress("Writing Output Files...", nullptr, nullptr, nullptr, -1, 0, 6, 0,
                           false);
        host.finish();
        const std::string err = rig.err.str();
        const std::string phases = every == 0 ? "Env. simulation #1/4" : "Env. simulation #1/4";
        // Equal first and last positions mean that the line is not repeated, although the phase is
        // set up four times.
        EXPECT_EQ(err.find("Computing Statistics...\n"), err.rfind("Computing Statistics...\n"))
            << err;
        EXPECT_NE(err.find("Placing crystals...\n"), std::string::npos) << err;
        EXPECT_NE(err.find("Writing Output Files...\n"), std::string::npos) << err;
        EXPECT_NE(err.find(phases), std::string::npos) << err;
        EXPECT_EQ(err.find("Env. simulation #3/4") != std::string::npos, every == 0) << err;
        std::size_t lines = 0;
        for (char c : err) lines += c == '\n';
        // Three phases are named once each: computing, placing, writing. With no interval the
        // three counters come on top, which makes 6 lines; with the long one only the first
        // counter does, which makes 4.
        EXPECT_EQ(lines, every == 0 ? 6u : 4u) << err;
    }
}

TEST(TerminalHost, QuietPrintsNoProgressButStillAlerts) {
    HostRig rig;
    rig.options.quiet = true;
    TerminalHost host = rig.host();
    host.setupProgress("Reading Crystals...", nullptr, nullptr, nullptr, -1, 1, 40, 0, false);
    host.progress(20);
    host.postError("Problem in GetMinDimension", "Korvale Error", {}, -1, -1);
    EXPECT_EQ(rig.err.str(), "Korvale Error: Problem in GetMinDimension\n");
}

TEST(TerminalHost, LiveBarRedrawsInPlaceAndClearsBeforeAlerts) {
    HostRig rig("", false, true);
    TerminalHost host = rig.host();
    host.setupProgress("Reading Crystals...", nullptr, nullptr, nullptr, -1, 0, 40, 0, false);
    host.progress(20);
    std::string drawn = rig.err.str();
    // Step 20 of 40 is 50 %, so 10 of the 20 cells are filled. The leading carriage return draws
    // over the old bar, which is why there must be no newline.
    EXPECT_NE(drawn.find("\r[##########..........]  50%"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("Reading Crystals..."), std::string::npos);
    EXPECT_NE(drawn.find("left"), std::string::npos);
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << "the bar must stay on one line";
    host.postError("oops", "Korvale Error", {}, -1, -1);
    host.finish();
    std::string all = rig.err.str();
    // The carriage return goes to the start of the line and the escape sequence erases it to the
    // end. Without them the alert would be printed over what is left of the bar.
    EXPECT_NE(all.find("\r\x1b[KKorvale Error: oops\n"), std::string::npos) << all;
    // These four bytes come after the alert's newline, so finish() has cleared the line itself.
    EXPECT_EQ(all.substr(all.size() - 4), "\r\x1b[K");
}

// During the simulations the bar follows the whole envelope phase, not the
// phase inside the current simulation, and the engine's "(ETC:...)" gives way
// to the time left beside the bar.
TEST(TerminalHost, LiveBarFollowsTheWholeEnvelopePhase) {
    HostRig rig("", false, true);
    TerminalHost host = rig.host();
    host.setupProgress("Reading data file: /d/a.Int", nullptr, nullptr, nullptr, -1, -1, -1, -1,
                       true);
    host.setupProgress("Making and reducing IC simulations...", nullptr, "Preparing for Envelopes",
                       "Calculating Envelope Simulations", -1, 1, 4, 0, false);
    host.setEnvMessage("Env. simulation #1/4");
    host.setEnvMessage("Env. simulation #2/4. (ETC:00:00:03)");
    host.setEnvMessage("Env. simulation #3/4. (ETC:00:00:02)");
    host.setupProgress("Calculating L, PCF, MCF...", nullptr, nullptr, nullptr, -1, 0, 300, 0,
                       false);
    // Empties the captured text, so that the checks below see only what the next progress call
    // draws.
    rig.err.str("");
    host.progress(290);  // 97 % of the phase inside the third simulation
    const std::string drawn = rig.err.str();
    const std::size_t percent = drawn.find('%');
    ASSERT_NE(percent, std::string::npos) << drawn;
    // The number is padded to three columns before the percent sign, as in " 50%", and atoi skips
    // the blanks.
    const int shown = std::atoi(drawn.substr(percent - 3, 3).c_str());
    // In the third of four simulations two are done, which is 50 %. Even with 290 of 300 steps of
    // the inner phase counted, (2 + 0.97) / 4 stays just under 75 %, while a bar that followed the
    // inner phase would show about 97.
    EXPECT_GE(shown, 50) << drawn;                                  // two of four simulations done
    EXPECT_LT(shown, 75) << drawn;                                  // the third not yet
    EXPECT_NE(drawn.find("Env. sim"), std::string::npos) << drawn;  // cut to the width
    EXPECT_EQ(drawn.find("ETC"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find(" left"), std::string::npos) << drawn;
    EXPECT_EQ(drawn.find("00:00:00"), std::string::npos) << drawn;
}

TEST(TerminalHost, AlertsPrintTitleAndMessageAndNoteKorvaleErrors) {
    struct Case {
        const char* message;
        const char* title;
        const char* printed;
        bool isError;
    };
    // An empty or null title falls back to "Korvale Error" and counts as an error just like the
    // title given in full. Other titles are printed but not counted. With an empty message the
    // title stands alone, without the colon.
    const Case cases[] = {
        {"memory error", "Korvale Error", "Korvale Error: memory error\n", true},
        {"memory error", "", "Korvale Error: memory error\n", true},
        {"memory error", nullptr, "Korvale Error: memory error\n", true},
        {"Problem reading header data from file", "Unexpected End of File",
         "Unexpected End of File: Problem reading header data from file\n", false},
        {"", "Bad Shape", "Bad Shape\n", false},
    };
    for (const Case& c : cases) {
        HostRig rig;
        TerminalHost host = rig.host();
        // With no buttons to choose from the answer is still 1000, the same as for a first button.
        EXPECT_EQ(host.postError(c.message, c.title, {}, -1, -1), 1000);
        EXPECT_EQ(rig.err.str(), c.printed);
        EXPECT_EQ(host.errorPosted(), c.isError) << c.printed;
    }
}

TEST(TerminalHost, WithoutATerminalQuestionsTakeTheDefault) {
    struct Case {
        std::vector<std::string> buttons;
        short defaultButton;
        int answer;
    };
    // The default is an index from 0. An index of 1 gives 1001; -1 and 7 lie outside the three
    // buttons and fall back to the first, 1000.
    const Case cases[] = {
        {{"A", "B", "C"}, 1, 1001},
        {{"A", "B", "C"}, -1, 1000},
        {{"A", "B", "C"}, 7, 1000},
        {{"Only"}, 0, 1000},
    };
    for (const Case& c : cases) {
        HostRig rig("2\n");  // input that is not a terminal is never read
        TerminalHost host = rig.host();
        EXPECT_EQ(host.postError("Which?", "Question", c.buttons, c.defaultButton, -1), c.answer);
        // Turns the answer back into an index, so the check covers the label that is printed as
        // well as the number returned.
        std::string chosen = c.buttons[static_cast<std::size_t>(c.answer - 1000)];
        EXPECT_NE(rig.err.str().find("-> \"" + chosen + "\""), std::string::npos) << rig.err.str();
    }
}

TEST(TerminalHost, BoundsQuestionFollowsTheOption) {
    const std::pair<const char*, int> cases[] = {
        {"discard", 1000}, {"new-box", 1001}, {"ask", 1000}};
    // With no terminal "ask" cannot ask, so it ends at default button 0, the same answer as
    // "discard".
    for (const auto& [choice, answer] : cases) {
        HostRig rig;
        rig.options.boundsError = choice;
        TerminalHost host = rig.host();
        EXPECT_EQ(host.postError(kBoundsMessage, "Bounds Error", kBoundsButtons, 0, -1), answer)
            << choice;
        // The problem is reported even though the option has already settled the answer.
        EXPECT_NE(rig.err.str().find(std::string("Bounds Error: ") + kBoundsMessage),
                  std::string::npos);
        EXPECT_FALSE(host.errorPosted());
    }
    // The option answers even when a terminal could have been asked.
    HostRig rig("1\n", true);
    // The typed 1 would give 1000, so an answer of 1001 shows that the option was used and the
    // input was not.
    rig.options.boundsError = "new-box";
    TerminalHost host = rig.host();
    EXPECT_EQ(host.postError(kBoundsMessage, "Bounds Error", kBoundsButtons, 0, -1), 1001);
    EXPECT_EQ(rig.err.str().find("Choose"), std::string::npos);
}

TEST(TerminalHost, OnATerminalQuestionsAreAskedWithNumberedChoices) {
    struct Case {
        const char* input;
        int answer;
        int complaints;  // "Please answer ..." lines
    };
    // Choices are typed from 1 while answers count from 1000, so "2" gives 1001. Blanks around the
    // number are ignored, but the whole line has to be a number: "1.5" is refused and not read as
    // 1. In the last case five refusals use up the tries, and the "2" after them is not taken, or
    // the answer would be 1001.
    const Case cases[] = {
        {"2\n", 1001, 0},
        {"1\n", 1000, 0},
        {"\n", 1000, 0},  // Return takes the default
        {"", 1000, 0},    // the input ended
        {" 2 \n", 1001, 0},
        {"x\n9\n2\n", 1001, 2},
        {"0\n-1\n3\nno\n1.5\n2\n", 1000, 5},  // too many wrong answers: the default
    };
    for (const Case& c : cases) {
        HostRig rig(c.input, true);
        TerminalHost host = rig.host();
        EXPECT_EQ(host.postError(kBoundsMessage, "Bounds Error", kBoundsButtons, 0, -1), c.answer)
            << '"' << c.input << '"';
        std::string err = rig.err.str();
        EXPECT_NE(err.find("  1) Discard Crystals  (default)\n  2) New Bounding Box\n"),
                  std::string::npos)
            << err;
        EXPECT_NE(err.find("Choose 1-2 [1]: "), std::string::npos);
        int complaints = 0;
        // Moving one place past each match lets the next search find the following one, so the
        // loop counts them all.
        for (std::size_t at = 0; (at = err.find("Please answer", at)) != std::string::npos; ++at)
            ++complaints;
        EXPECT_EQ(complaints, c.complaints) << err;
    }
}

TEST(TerminalHost, StopAnswerFollowsTheFlag) {
    HostRig rig;
    TerminalHost host = rig.host();
    EXPECT_FALSE(host.shouldStopCalculating());
    // Still false after a question answered with no: it tells whether a stop was reported, not
    // whether the host was asked.
    EXPECT_FALSE(host.stopSeen());
    rig.stop = true;
    EXPECT_TRUE(host.shouldStopCalculating());
    EXPECT_TRUE(host.stopSeen());
}

TEST(TerminalHost, ServicesAnswerFromTheRunsSettings) {
    HostRig rig;
    rig.prefs.numEnvelopeRuns = 7;
    // As a double 0.3f is about 0.3000000119, yet the text has to read "0.3", so a value that
    // began as a float must not show its rounding digits.
    rig.prefs.crit1Factor = static_cast<double>(0.3f);
    rig.options.saveSimulations = true;
    TerminalHost host = rig.host();
    EXPECT_EQ(host.settingText("numEnvelopeRuns"), "7");
    EXPECT_EQ(host.settingText("crit1Factor"), "0.3");
    EXPECT_EQ(host.settingText("doQuadrat"), "YES");
    // An unknown key gives an empty text and no failure.
    EXPECT_EQ(host.settingText("noSuchKey"), "");
    EXPECT_EQ(host.versionText(), KORVALE_PROJECT_VERSION);
    EXPECT_TRUE(host.simulationFilesRequested());
    auto defaults = host.getDefaultValues();
    // Stops the test here if the count is off, since front() and back() need a list that is not
    // empty. A setting added or removed changes this number, and the first and last pairs fix the
    // order.
    ASSERT_EQ(defaults.size(), 63u);
    EXPECT_EQ(defaults.front(), (std::pair<std::string, std::string>("includeMeanCSD", "NO")));
    EXPECT_EQ(defaults.back(),
              (std::pair<std::string, std::string>("shrinkExscribedPrimitive", "0")));
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
  public:
    // A null value removes the variable for the life of the object, which is not the same as
    // setting it to an empty text.
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old text is copied because the pointer from getenv may no longer hold after setenv.
        // had_ keeps a variable that was unset apart from one that was empty.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv() {
        if (had_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

  private:
    // Only the pointer is kept, so the name has to outlive the object; the tests pass string
    // literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST(TerminalHost, LogFolderComesFromTheOptionThenTheDesktop) {
    TempDir home, desktop, logs;
    // Holds for the whole test, so the paths built from the home folder lead into a temporary one.
    ScopedEnv homeEnv("HOME", home.path().c_str());
    {
        ScopedEnv desktopEnv("XDG_DESKTOP_DIR", nullptr);
        HostRig rig;
        // With no desktop variable the answer is Desktop inside the home folder, given here
        // although that folder was not created.
        EXPECT_EQ(rig.host().logFolder(), home.file("Desktop"));
    }
    {
        ScopedEnv desktopEnv("XDG_DESKTOP_DIR", desktop.path().c_str());
        HostRig rig;
        EXPECT_EQ(rig.host().logFolder(), desktop.path().string());
        rig.options.logDir = logs.path().string();
        // The desktop variable is still set at this point, so this shows that the option wins over
        // it.
        EXPECT_EQ(rig.host().logFolder(), logs.path().string());
    }
    {
        // setenv expands nothing, so the host receives the text "$HOME" and has to put the home
        // folder in its place.
        ScopedEnv desktopEnv("XDG_DESKTOP_DIR", "$HOME/Schreibtisch");
        HostRig rig;
        EXPECT_EQ(rig.host().logFolder(), home.file("Schreibtisch"));
    }
}

TEST(TerminalHost, AMissingLogFolderIsReportedOnceWhenLogging) {
    TempDir dir;
    HostRig rig;
    rig.options.logDir = dir.file("absent");
    rig.prefs.verbose = true;
    // Both calls below go to this one host, so the second shows that it remembers having reported
    // the folder.
    TerminalHost host = rig.host();
    host.logFolder();
    host.logFolder();
    std::string err = rig.err.str();
    EXPECT_NE(err.find("log folder " + dir.file("absent") + " does not exist"), std::string::npos)
        << err;
    // First and last place are the same, so the word, and with it the message, occurs once.
    EXPECT_EQ(err.find("exist"), err.rfind("exist")) << "said more than once:\n" << err;

    HostRig quietRig;
    quietRig.options.logDir = dir.file("absent");
    quietRig.prefs.verbose = false;  // no log is written, so nothing to say
    quietRig.host().logFolder();
    EXPECT_EQ(quietRig.err.str(), "");
}

}  // namespace
}  // namespace korvale
