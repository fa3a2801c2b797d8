// Whole runs through the worker bridge with an engine of the test's own:
// pausing, stopping, completion, alerts and their answers, failures.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "ShellTestSupport.h"
#include "core/Errors.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "shell/ProgressController.h"
#include "shell/SettingsWindow.h"
#include "store/SettingsStore.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using testing::ControllerFixture;
using testing::Script;
using testing::WaitUntil;

// Drives whole runs through the controller, mostly with a scripted engine body, and checks what
// the windows show and what finished records. The body works on the worker thread while the test
// thread turns the event loop inside WaitUntil, which is why steps, release and sawStop are
// atomics. A body has to be set before begin(), and its return value decides whether the run
// counts as completed. A Script plays the user from the event loop, so it is started before the
// wait that depends on its clicks.
class RunTest : public ::testing::Test, public ControllerFixture {
  protected:
    // An engine that counts steps, each one a stop check and a progress
    // message, until it is released or told to stop.
    void useSteppingEngine() {
        engine.body = [this](Host& host, const std::vector<std::string>&, const std::string&) {
            host.setupProgress("Stepping", nullptr, nullptr, "Test run", -1, 0, 1000, 0, false);
            for (int i = 0;; ++i) {
                // The stop check comes before the count goes up, so an engine held here by a pause
                // or an open question leaves steps unchanged. The tests rely on this when they
                // compare two readings of steps.
                if (host.shouldStopCalculating()) {
                    sawStop = true;
                    return false;
                }
                ++steps;
                // The remainder keeps the value inside the range of 0 to 1000 set above however
                // long the run lasts: step 999 reports 999 and step 1000 reports 0 again.
                host.progress(i % 1000);
                // Tested after the step is counted, so a run released before it begins still takes
                // one step and then completes.
                if (release) return true;
                std::this_thread::sleep_for(1ms);
            }
        };
    }
    QStringList oneFile() { return {existing("run7.Int")}; }
    ProgressController* progress() { return controller->progressController(); }
    // Both halves matter: the worker's count alone does not show that the main thread has a
    // ProgressController, and the tests use that pointer right after this wait.
    bool runningSteps(int atLeast) { return steps > atLeast && progress() != nullptr; }

    std::atomic<int> steps{0};
    std::atomic<bool> release{false};
    std::atomic<bool> sawStop{false};
};

TEST_F(RunTest, PausedRunMakesNoProgress) {
    useSteppingEngine();
    begin(oneFile());
    ASSERT_TRUE(WaitUntil([&] { return runningSteps(5); }));
    ProgressController* ctl = progress();
    int atPause = -1, afterWaiting = -1;
    Script script;
    // A step already past its stop check may still finish after the pause, so 50 ms go by before
    // the first reading. The next 300 ms would leave room for many steps of about 1 ms each if the
    // pause did not hold the engine.
    script.click([&] { return ctl->pauseButton(); })
        .waitFor([&] { return ctl->isPaused(); })
        .waitMs(50)
        .run([&] { atPause = steps; })
        .waitMs(300)
        .run([&] { afterWaiting = steps; })
        .click([&] { return ctl->pauseButton(); });
    script.start();
    // The window is not paused before the first click either, so script.done() is needed to tell a
    // resumed run from one that has yet to pause.
    ASSERT_TRUE(WaitUntil([&] { return script.done() && !ctl->isPaused(); }));
    EXPECT_EQ(afterWaiting, atPause);
    // Resumed, the engine goes on; released, the run completes.
    ASSERT_TRUE(WaitUntil([&] { return steps > afterWaiting + 5; }));
    // Set only after new steps were seen. A released engine returns after its next step, which
    // would be too few to show that the run really went on.
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_FALSE(sawStop);
}

// One decision stops a run, paused or not: the confirmation is a modal
// session of its own, so the engine waits at its next stop check while the
// question is open, and gets "stop" as soon as it is confirmed.
TEST_F(RunTest, StopConfirmedEndsTheRunPausedOrNot) {
    for (const bool pauseFirst : {false, true}) {
        SCOPED_TRACE(pauseFirst ? "paused first" : "while running");
        // Both passes share one fixture, so the records are cleared while no run is going on. An
        // entry left in finished would end the second pass's wait at once, and an old sawStop
        // would spoil the check that the engine is held.
        steps = 0;
        sawStop = false;
        finished.clear();
        useSteppingEngine();
        begin(oneFile());
        ASSERT_TRUE(WaitUntil([&] { return runningSteps(5); }));
        ProgressController* ctl = progress();
        // Stop is offered while the run goes on.
        ASSERT_TRUE(WaitUntil([&] { return ctl->window()->isVisible(); }));
        EXPECT_TRUE(ctl->stopButton()->isVisible());
        EXPECT_TRUE(ctl->stopButton()->isEnabled());
        // These are filled while the question is open, because the click at the end of the script
        // closes the box; the checks follow once the run is over.
        QString text, informative;
        QStringList buttons;
        int stepsWhileAsked = -1;
        bool heldWhileAsked = false;
        Script script;
        // Only the second pass pauses first. The steps added below are the same for both, so a
        // paused and a running engine must pass the same checks.
        if (pauseFirst)
            script.click([&] { return ctl->pauseButton(); }).waitFor([&] {
                return ctl->isPaused();
            });
        // The count is stored 50 ms after the question was read, to let a step under way finish,
        // and compared 150 ms later. At about 1 ms a step an engine that was not held would have
        // moved on, and one already told to stop would have set sawStop.
        script.click([&] { return ctl->stopButton(); })
            .waitFor([] { return testing::ActiveMessageBox() != nullptr; })
            .run([&] {
                QMessageBox* box = testing::ActiveMessageBox();
                text = box->text();
                informative = box->informativeText();
                buttons = testing::ButtonTexts(box);
            })
            .waitMs(50)
            .run([&] { stepsWhileAsked = steps; })
            .waitMs(150)
            .run([&] { heldWhileAsked = !sawStop && steps == stepsWhileAsked; })
            .clickAlertButton(QStringLiteral("Stop the Calculation"));
        script.start();
        ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
        // An entry in finished only says that the run ended. This adds that the script got through
        // its last step, so the run did not end before the question was answered.
        EXPECT_TRUE(script.done());
        EXPECT_EQ(text, QStringLiteral("Stop the run?"));
        EXPECT_EQ(informative, QStringLiteral("Are you sure? You'll have to start over."));
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Stop the Calculation"),
                                        QStringLiteral("Continue")}));
        EXPECT_TRUE(heldWhileAsked);
        // The run ended as stopped, without a Resume: back to the settings
        // window, which says so; no quitting.
        EXPECT_TRUE(sawStop);
        EXPECT_EQ(finished, std::vector<bool>{false});
        EXPECT_EQ(quitRequests, 0);
        EXPECT_EQ(progress(), nullptr);
        EXPECT_TRUE(controller->mainWindow()->isVisible());
        EXPECT_EQ(controller->mainWindow()->findChild<QLabel*>(QStringLiteral("runStatus"))->text(),
                  QStringLiteral("The run was stopped."));
    }

    // Begin runs the same files again, from the start, not stopped.
    sawStop = false;
    // With release already set the engine takes a single step and completes, but only if its first
    // stop check no longer answers with the stop of the run before.
    release = true;
    controller->mainWindow()->findChild<QPushButton*>(QStringLiteral("beginButton"))->click();
    // click() runs the button's handlers before it returns and no event loop has turned since, so
    // Begin itself has to clear the cancel state and the status text, not some later event.
    EXPECT_FALSE(controller->userHasCanceled());
    EXPECT_EQ(controller->mainWindow()->findChild<QLabel*>(QStringLiteral("runStatus"))->text(),
              QString());
    // The second pass cleared finished and then added its own false, so this run's entry is the
    // second one. engine.runs was not cleared and counts both stopped runs as well, which makes
    // three.
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished[1], true);
    EXPECT_EQ(engine.runs, 3);
    EXPECT_EQ(engine.lastPaths, std::vector<std::string>{dir.file("run7.Int")});
    EXPECT_FALSE(sawStop);
}

// The confirmed stop reaches the engine through the run's cancel token: an
// engine that never asks the host (as the envelope tasks do not) ends too.
TEST_F(RunTest, ConfirmedStopCancelsTheRunsToken) {
    std::atomic<bool> started{false};
    engine.body = [this, &started](Host& host, const std::vector<std::string>&,
                                   const std::string&) {
        host.setupProgress("Waiting", nullptr, nullptr, "Test run", -1, 0, 10, 0, false);
        // The engine polls its own copy of the token, so the test passes only if a cancel made
        // elsewhere shows in copies taken earlier.
        const CancelToken cancel = engine.cancel;
        started = true;
        // The loop gives up after 10000 sleeps of at least 1 ms, ten seconds or more. A cancel
        // that never arrives then makes the body return true and the checks fail, instead of
        // leaving the worker in an endless loop.
        for (int i = 0; i < 10000 && !cancel.Cancelled(); ++i) std::this_thread::sleep_for(1ms);
        sawStop = cancel.Cancelled();
        return !sawStop;
    };
    begin(oneFile());
    ASSERT_TRUE(WaitUntil([&] { return started && progress() != nullptr; }));
    ProgressController* ctl = progress();
    ASSERT_TRUE(WaitUntil([&] { return ctl->window()->isVisible(); }));
    // Read while the box exists. A window-modal box blocks input to its parent window and that
    // window's ancestors, so the parent is checked together with the modality.
    bool windowModal = false;
    Script script;
    script.click([&] { return ctl->stopButton(); })
        .waitFor([] { return testing::ActiveMessageBox() != nullptr; })
        .run([&] {
            QMessageBox* box = testing::ActiveMessageBox();
            windowModal =
                box->windowModality() == Qt::WindowModal && box->parentWidget() == ctl->window();
        })
        .clickAlertButton(QStringLiteral("Stop the Calculation"));
    script.start();
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_TRUE(script.done());
    EXPECT_TRUE(windowModal);
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(finished, std::vector<bool>{false});
}

TEST_F(RunTest, StopAnsweredContinueChangesNothing) {
    useSteppingEngine();
    begin(oneFile());
    ASSERT_TRUE(WaitUntil([&] { return runningSteps(5); }));
    ProgressController* ctl = progress();
    Script script;
    // The run is paused before the question opens, so that answering Continue can be told apart
    // from resuming: the pause must outlast the question, and only the last click ends it.
    script.click([&] { return ctl->pauseButton(); })
        .waitFor([&] { return ctl->isPaused(); })
        .click([&] { return ctl->stopButton(); })
        .clickAlertButton(QStringLiteral("Continue"))
        .waitFor([] { return testing::ActiveMessageBox() == nullptr; })
        .run([&] { EXPECT_TRUE(ctl->isPaused()); })
        .click([&] { return ctl->pauseButton(); });
    script.start();
    ASSERT_TRUE(WaitUntil([&] { return script.done() && !ctl->isPaused(); }));
    // The reading is taken after the resume, so the five further steps waited for below cannot
    // have been counted before the pause.
    const int resumedAt = steps;
    ASSERT_TRUE(WaitUntil([&] { return steps > resumedAt + 5; }));
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_FALSE(sawStop);
    // Opening the question must not mark the run as cancelled; only confirming it may.
    EXPECT_FALSE(controller->userHasCanceled());
}

TEST_F(RunTest, CompletedRunSaysSoAndQuits) {
    // The body leaves a shave message, an envelope message and a bar at 0 of 6 behind. The checks
    // below can then pass only if completion itself blanks both lines and fills the bar.
    engine.body = [](Host& host, const std::vector<std::string>&, const std::string&) {
        host.setupProgress("Writing Output Files...", nullptr, nullptr, "run7.Int", 6, 0, 6, 0,
                           false);
        host.setShaveMessage("Shave number 2");
        host.setEnvMessage("Env. simulation #3/100");
        return true;
    };
    controller->holesFileChosen(QStringLiteral("/data/holes.Int"));
    begin(oneFile());
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(engine.lastHoles, "/data/holes.Int");
    // Waited for separately, because the request to quit need not have come by the time finished
    // gets its entry.
    EXPECT_TRUE(WaitUntil([&] { return quitRequests == 1; }));
    ProgressController* ctl = progress();
    // An assertion that ends the test, since the pointer is used from here on. After a completed
    // run the progress window stays, while a stopped run leaves none.
    ASSERT_NE(ctl, nullptr);
    EXPECT_EQ(ctl->messageLabel()->text(), QStringLiteral("Calculations complete!"));
    EXPECT_EQ(ctl->shaveLabel()->text(), QStringLiteral(" "));
    EXPECT_EQ(ctl->envelopeLabel()->text(), QStringLiteral(" "));
    EXPECT_EQ(ctl->window()->windowTitle(), QStringLiteral("Korvale Done"));
    EXPECT_FALSE(ctl->isIndeterminate());
    EXPECT_EQ(ctl->progressBar()->value(), ctl->progressBar()->maximum());
    EXPECT_FALSE(controller->mainWindow()->isVisible());
    // Quitting closes the windows: the finished run's window must let it.
    EXPECT_TRUE(ctl->window()->close());
}

TEST_F(RunTest, MessagesWithoutTextLeaveTheWindowAlone) {
    std::atomic<bool> sent{false};
    engine.body = [&](Host& host, const std::vector<std::string>&, const std::string&) {
        host.setupProgress("Reading Crystals...", " ", "Env", "Title", -1, 1, 200, 0, false);
        // Null for the texts and -1 for the numbers mean no change, so the final true is the only
        // news in this call: the bar turns busy and the rest stays as the first call set it.
        host.setupProgress(nullptr, nullptr, nullptr, nullptr, -1, -1, -1, -1, true);
        host.setProgMessage(nullptr);
        host.setProgTitle(nullptr);
        sent = true;
        // The run is kept open until the test has looked at the window, because completion puts
        // its own message and title there.
        while (!release) {
            if (host.shouldStopCalculating()) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    begin(oneFile());
    ASSERT_TRUE(WaitUntil([&] { return sent && progress(); }));
    progress()->refresh();  // what the next redraw shows
    EXPECT_TRUE(progress()->isIndeterminate());
    EXPECT_EQ(progress()->messageLabel()->text(), QStringLiteral("Reading Crystals..."));
    EXPECT_EQ(progress()->envelopeLabel()->text(), QStringLiteral("Env"));
    EXPECT_EQ(progress()->window()->windowTitle(), QStringLiteral("Title"));
    // The range stays (-1 leaves it), the bar is now a busy one.
    EXPECT_DOUBLE_EQ(progress()->drawn().minValue, 1);
    EXPECT_DOUBLE_EQ(progress()->drawn().maxValue, 200);
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
}

// During envelope simulations the window shows the whole phase: 36 of 100
// simulations done, not the 58 % of the phase inside the 37th.
TEST_F(RunTest, EnvelopeSimulationsShowTheWholePhase) {
    // The worker moves this clock and the main thread's refresh may read it at the same time, so
    // it is atomic. Only the body changes it, which makes the expected time left exact.
    std::atomic<double> now{0};
    controller->progressFeedForTests().setClock([&now] { return now.load(); });
    std::atomic<bool> sent{false};
    engine.body = [&](Host& host, const std::vector<std::string>&, const std::string&) {
        host.setupProgress("Reading data file: /data/run7.Int", nullptr, nullptr, nullptr, -1, -1,
                           -1, -1, true);
        now = 3;
        host.setupProgress("Making and reducing IC simulations...", nullptr,
                           "Preparing for Envelopes", "Calculating Envelope Simulations", -1, 1,
                           100, 0, false);
        host.setEnvMessage("Env. simulation #1/100");
        // The phase began at 3, so simulation 37 is announced 72 s later and the 36 before it took
        // 2 s each. The 64 that are left need 128 s, which is the 00:02:08 expected below.
        now = 3 + 36 * 2.0;
        host.setEnvMessage("Env. simulation #37/100. (ETC:00:02:08)");
        host.setupProgress("Calculating L, PCF, MCF...", nullptr, nullptr, nullptr, -1, 0, 1200, 0,
                           false);
        // 700 of 1200 is about 0.583, far outside the tolerance of 0.005 around 0.36, so a bar
        // that followed this inner phase would fail the test.
        host.progress(700);
        sent = true;
        while (!release) {
            if (host.shouldStopCalculating()) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    begin(oneFile());
    ASSERT_TRUE(WaitUntil([&] { return sent && progress() != nullptr; }));
    ProgressController* ctl = progress();
    ctl->refresh();
    EXPECT_NEAR(static_cast<double>(ctl->progressBar()->value()) / ctl->progressBar()->maximum(),
                0.36, 0.005);
    // 64 simulations of 2 s each are left.
    EXPECT_EQ(ctl->timeLeftLabel()->text(), QStringLiteral("about 00:02:08 left"));
    EXPECT_EQ(ctl->envelopeLabel()->text(), QStringLiteral("Env. simulation #37/100"));
    EXPECT_EQ(ctl->messageLabel()->text(), QStringLiteral("Calculating L, PCF, MCF..."));
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
}

// Alerts posted by the engine: what they show and what the engine gets.
TEST_F(RunTest, AlertAnswersReachTheEngineAsIndices) {
    struct Case {
        const char* name;
        const char* title;    // null: none
        const char* buttons;  // "|"-separated as the engine passes them; null: none
        short defaultButton;
        const char* press;  // a button's text, or null for the Return key
        QStringList shown;
        const char* shownText;
        int index;
    };
    const QStringList justOK = {QStringLiteral("OK")};
    const QStringList twoChoices = {QStringLiteral("Discard Crystals"),
                                    QStringLiteral("New Bounding Box")};
    // The second and third cases differ only in defaultButton, 0 against 1, and so must the index
    // that comes back. The last two pass no buttons and -1 as the default, yet the single OK still
    // answers with index 0.
    const Case cases[] = {
        {"second button clicked", "Bounds", "Discard Crystals|New Bounding Box", 0,
         "New Bounding Box", twoChoices, "Bounds", 1},
        {"Return takes the named default", "Bounds", "Discard Crystals|New Bounding Box", 0,
         nullptr, twoChoices, "Bounds", 0},
        {"Return takes the second as default", "Bounds", "Discard Crystals|New Bounding Box", 1,
         nullptr, twoChoices, "Bounds", 1},
        // Without buttons an alert only informs: a single OK.
        {"no buttons, no title", nullptr, nullptr, -1, "OK", justOK, "Korvale Error", 0},
        {"a note: Return answers it", "Bad Shape", nullptr, -1, nullptr, justOK, "Bad Shape", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -100, so an answer that was never stored cannot pass for button 0.
        std::atomic<int> answer{-100};
        // The body refers to this pass's c and answer by reference. That holds because the pass
        // waits for its run to end before they go out of scope.
        engine.body = [&](Host& host, const std::vector<std::string>&, const std::string&) {
            PrefStruct prefs;
            Calculator calc(&host, &prefs);
            Alert alert("The message", c.title ? c.title : "");
            // Splitting at the bar turns "Discard Crystals|New Bounding Box" into two buttons,
            // with indices 0 and 1 in that order. Null leaves the list empty, which is the case of
            // an alert that only informs.
            if (c.buttons) {
                std::stringstream titles(c.buttons);
                for (std::string b; std::getline(titles, b, '|');) alert.buttons.push_back(b);
            }
            alert.defaultButton = c.defaultButton;
            answer = calc.context.reporter.postError(alert);
            return false;
        };
        QString text, informative;
        QStringList shown;
        Script script;
        script.waitFor([] { return testing::ActiveMessageBox() != nullptr; }).run([&] {
            QMessageBox* box = testing::ActiveMessageBox();
            text = box->text();
            informative = box->informativeText();
            shown = testing::ButtonTexts(box);
        });
        // Return is sent to the box and not to one of its buttons, so the box's own default
        // decides which button is pressed.
        if (c.press)
            script.clickAlertButton(QString::fromUtf8(c.press));
        else
            script.run([] { QTest::keyClick(testing::ActiveMessageBox(), Qt::Key_Return); });
        script.start();
        // finished keeps growing over the cases, so each one waits for one entry more than it
        // found: from 0 to 1 in the first case, from 4 to 5 in the fifth.
        const std::size_t before = finished.size();
        begin(oneFile());
        ASSERT_TRUE(WaitUntil([&] { return finished.size() == before + 1; }));
        EXPECT_EQ(answer, c.index);
        EXPECT_EQ(text, QString::fromUtf8(c.shownText));
        EXPECT_EQ(informative, QStringLiteral("The message"));
        EXPECT_EQ(shown, c.shown);
    }
}

// A dataset the reader cannot read gives one "Korvale Error" alert with a
// single OK (the reader's own note before it is folded in), and the run
// ends there.
TEST_F(RunTest, OneAlertPerFailedDataset) {
    const std::string broken =
        std::string(KORVALE_TEST_DATA) + "/integrate/count_larger_than_lines.Int";
    // The good dataset after the broken one is analysed all the same.
    const std::string good =
        dir.write("granite_prism.Int",
                  testing::TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int"));
    engine.body = [](Host& host, const std::vector<std::string>& paths, const std::string& holes) {
        // This test runs the real analysis on the worker. No envelope runs and only 200 for MCReps
        // keep it short, and the alert under test does not depend on either.
        PrefStruct prefs = DefaultPrefs();
        prefs.numEnvelopeRuns = 0;
        prefs.MCReps = 200;
        Calculator calc(&host, &prefs);
        return calc.runAnalysis(paths, holes);
    };
    struct Seen {
        QString text, informative;
        QStringList buttons;
    };
    std::vector<Seen> alerts;
    // The timer looks every 5 ms and can find the same box again before the click has closed it.
    // Comparing with the last box answered keeps one alert from being recorded twice.
    QMessageBox* answered = nullptr;
    QTimer answerer;
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        QMessageBox* box = testing::ActiveMessageBox();
        if (!box || box == answered) return;
        answered = box;
        alerts.push_back({box->text(), box->informativeText(), testing::ButtonTexts(box)});
        // The click waits for a later turn of the event loop, so this handler has returned before
        // the box begins to close.
        QTimer::singleShot(0, box->buttons().first(), &QAbstractButton::click);
    });
    answerer.start(5);
    begin({QString::fromStdString(broken), QString::fromStdString(good)});
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    // A second alert might still be on its way when the run is reported finished. The loop goes on
    // for 100 ms so that the answerer would record it and the count would be 2.
    testing::WaitUntil([] { return false; }, 100);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, QStringLiteral("Korvale Error"));
    EXPECT_TRUE(alerts[0].informative.contains(QStringLiteral("count_larger_than_lines.Int")))
        << alerts[0].informative.toStdString();
    EXPECT_EQ(alerts[0].buttons, QStringList{QStringLiteral("OK")});
    // One failed dataset makes the whole run count as not completed, although the good one after
    // it was analysed.
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_EQ(controller->mainWindow()->findChild<QLabel*>(QStringLiteral("runStatus"))->text(),
              QStringLiteral("The run ended after an error."));
    // Results are written beside their dataset. The good one was copied into dir for that reason,
    // so its results land in the temporary folder.
    EXPECT_TRUE(std::filesystem::exists(dir.file("granite_prism.Korvale")));
}

// With verbose on, a missing log folder is said once at Begin, as the
// command line says it; the run goes on without its log.
TEST_F(RunTest, MissingLogFolderIsSaidWhenVerbose) {
    const QString missing = QString::fromStdString(dir.file("no such folder"));
    controller->setLogFolderSource([missing] { return missing; });
    struct Case {
        const char* verbose;
        int alerts;
    };
    // NO comes first and must give no alert with the same missing folder, which shows that the
    // verbose setting decides and not the folder alone.
    for (const Case c : {Case{"NO", 0}, Case{"YES", 1}}) {
        SCOPED_TRACE(c.verbose);
        set("verbose", c.verbose);
        int alerts = 0;
        QString informative;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            QMessageBox* box = testing::ActiveMessageBox();
            // The mark is kept on the box itself, so a later box starts without it and is counted,
            // while the same box found again 5 ms later is not.
            if (!box || box->property("seen").toBool()) return;
            box->setProperty("seen", true);
            ++alerts;
            informative = box->informativeText();
            QTimer::singleShot(0, box->buttons().first(), &QAbstractButton::click);
        });
        answerer.start(5);
        const std::size_t before = finished.size();
        begin(oneFile());
        ASSERT_TRUE(WaitUntil([&] { return finished.size() == before + 1; }));
        EXPECT_EQ(alerts, c.alerts);
        if (c.alerts) {
            EXPECT_TRUE(informative.contains(missing)) << informative.toStdString();
        }
        // Expected in both cases: a log that cannot be written does not turn a completed run into
        // a failed one.
        EXPECT_EQ(finished.back(), true);
    }
}

TEST_F(RunTest, UnexpectedFailureEndsTheRunWithTheUnidentifiedError) {
    engine.body = [](Host&, const std::vector<std::string>&, const std::string&) -> bool {
        // An exception that left the worker's thread function would terminate the whole process.
        // The run has to catch it, show the general error text and still report its end.
        throw std::logic_error("not anticipated");
    };
    QString text, informative;
    Script script;
    script.waitFor([] { return testing::ActiveMessageBox() != nullptr; })
        .run([&] {
            text = testing::ActiveMessageBox()->text();
            informative = testing::ActiveMessageBox()->informativeText();
        })
        .clickAlertButton(QStringLiteral("OK"));
    script.start();
    begin(oneFile());
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(text, QStringLiteral("Korvale Error"));
    EXPECT_EQ(informative, QString::fromUtf8(kUnidentifiedErrorText));
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(controller->mainWindow()->isVisible());
}

TEST_F(RunTest, UnreadableStoredSettingIsNamed) {
    // Written around the store's own checks, as a hand-edited file would be.
    {
        // QSettings writes its changes to the file at the latest when it is destroyed, so the
        // enclosing braces make sure the value is on disk before the store is opened again.
        QSettings raw(QString::fromStdString(dir.file("Korvale.conf")), QSettings::IniFormat);
        raw.setValue(QStringLiteral("numEnvelopeRuns"), QStringLiteral("lots"));
    }
    controller = nullptr;  // reopen the store from the file
    finished.clear();
    auto store = std::make_unique<SettingsStore>(dir.file("Korvale.conf"));
    controller = std::make_unique<AppController>(std::move(store), engine.factory());
    // Connections end with the object they were made on. The new controller needs its own, or
    // finished would stay empty and the wait below would run out.
    QObject::connect(controller.get(), &AppController::runFinished,
                     [this](bool completed) { finished.push_back(completed); });
    ASSERT_TRUE(WaitUntil([&] { return controller->workerReady(); }));
    QString informative;
    Script script;
    script.waitFor([] { return testing::ActiveMessageBox() != nullptr; })
        .run([&] { informative = testing::ActiveMessageBox()->informativeText(); })
        .clickAlertButton(QStringLiteral("OK"));
    script.start();
    begin(oneFile());
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_TRUE(informative.contains(QStringLiteral("numEnvelopeRuns")))
        << informative.toStdString();
    // The stored value is read before the engine is called, so a run that names the bad setting
    // ends without the body having been entered.
    EXPECT_EQ(engine.runs, 0);
}

}  // namespace
}  // namespace korvale
