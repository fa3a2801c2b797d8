// Whole runs through the worker bridge with an engine of the test's own:
// pausing, stopping, completion, alerts and their answers, failures.
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "ShellTestSupport.h"
#include "core/Errors.h"
#include "engine/Calculator.h"
#include "shell/ProgressController.h"
#include "shell/SettingsWindow.h"
#include "store/SettingsStore.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;
using testing::ControllerFixture;
using testing::Script;
using testing::WaitUntil;

const QStringList kOneFile = {QStringLiteral("/data/run7.Int")};

class RunTest : public ::testing::Test, public ControllerFixture {
  protected:
    // An engine that counts steps, each one a stop check and a progress
    // message, until it is released or told to stop.
    void useSteppingEngine() {
        engine.body = [this](Host& host, const std::vector<std::string>&, const std::string&) {
            host.setupProgress("Stepping", nullptr, nullptr, "Test run", -1, 0, 1000, 0, false);
            for (int i = 0;; ++i) {
                if (host.shouldStopCalculating()) {
                    sawStop = true;
                    return false;
                }
                ++steps;
                host.progress(i % 1000);
                if (release) return true;
                std::this_thread::sleep_for(1ms);
            }
        };
    }
    ProgressController* progress() { return controller->progressController(); }
    bool runningSteps(int atLeast) { return steps > atLeast && progress() != nullptr; }

    std::atomic<int> steps{0};
    std::atomic<bool> release{false};
    std::atomic<bool> sawStop{false};
};

TEST_F(RunTest, PausedRunMakesNoProgress) {
    useSteppingEngine();
    begin(kOneFile);
    ASSERT_TRUE(WaitUntil([&] { return runningSteps(5); }));
    ProgressController* ctl = progress();
    int atPause = -1, afterWaiting = -1;
    Script script;
    script.click([&] { return ctl->pauseButton(); })
        .waitFor([&] { return ctl->isPaused(); })
        .waitMs(50)
        .run([&] { atPause = steps; })
        .waitMs(300)
        .run([&] { afterWaiting = steps; })
        .click([&] { return ctl->pauseButton(); });
    script.start();
    ASSERT_TRUE(WaitUntil([&] { return script.done() && !ctl->isPaused(); }));
    EXPECT_EQ(afterWaiting, atPause);
    // Resumed, the engine goes on; released, the run completes.
    ASSERT_TRUE(WaitUntil([&] { return steps > afterWaiting + 5; }));
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_FALSE(sawStop);
}

TEST_F(RunTest, StopConfirmedTakesEffectOnResume) {
    useSteppingEngine();
    begin(kOneFile);
    ASSERT_TRUE(WaitUntil([&] { return runningSteps(5); }));
    ProgressController* ctl = progress();
    QString text, informative;
    QStringList buttons;
    int stepsAfterConfirm = -1;
    bool stopSeenBeforeResume = true;
    Script script;
    script.click([&] { return ctl->pauseButton(); })
        .waitFor([&] { return ctl->isPaused(); })
        .click([&] { return ctl->stopButton(); })
        .waitFor([] { return testing::ActiveMessageBox() != nullptr; })
        .run([&] {
            QMessageBox* box = testing::ActiveMessageBox();
            text = box->text();
            informative = box->informativeText();
            buttons = testing::ButtonTexts(box);
        })
        .clickAlertButton(QStringLiteral("Stop the Calculation"))
        .waitFor([] { return testing::ActiveMessageBox() == nullptr; })
        .run([&] { stepsAfterConfirm = steps; })
        .waitMs(150)
        .run([&] { stopSeenBeforeResume = sawStop || steps != stepsAfterConfirm; })
        .click([&] { return ctl->pauseButton(); });
    script.start();
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_TRUE(script.done());
    EXPECT_EQ(text, QStringLiteral("Stop the run?"));
    EXPECT_EQ(informative, QStringLiteral("Are you sure? You'll have to start over."));
    EXPECT_EQ(buttons,
              (QStringList{QStringLiteral("Stop the Calculation"), QStringLiteral("Continue")}));
    EXPECT_FALSE(stopSeenBeforeResume);
    // The run ended as stopped: back to the settings window, no quitting.
    EXPECT_TRUE(sawStop);
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_EQ(quitRequests, 0);
    EXPECT_EQ(progress(), nullptr);
    EXPECT_TRUE(controller->mainWindow()->isVisible());

    // Begin runs the same files again, from the start, not stopped.
    sawStop = false;
    release = true;
    controller->mainWindow()->beginButton->click();
    EXPECT_FALSE(controller->userHasCanceled());
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 2; }));
    EXPECT_EQ(finished[1], true);
    EXPECT_EQ(engine.runs, 2);
    EXPECT_EQ(engine.lastPaths, std::vector<std::string>{"/data/run7.Int"});
    EXPECT_FALSE(sawStop);
}

TEST_F(RunTest, StopAnsweredContinueChangesNothing) {
    useSteppingEngine();
    begin(kOneFile);
    ASSERT_TRUE(WaitUntil([&] { return runningSteps(5); }));
    ProgressController* ctl = progress();
    Script script;
    script.click([&] { return ctl->pauseButton(); })
        .waitFor([&] { return ctl->isPaused(); })
        .click([&] { return ctl->stopButton(); })
        .clickAlertButton(QStringLiteral("Continue"))
        .waitFor([] { return testing::ActiveMessageBox() == nullptr; })
        .run([&] { EXPECT_TRUE(ctl->isPaused()); })
        .click([&] { return ctl->pauseButton(); });
    script.start();
    ASSERT_TRUE(WaitUntil([&] { return script.done() && !ctl->isPaused(); }));
    const int resumedAt = steps;
    ASSERT_TRUE(WaitUntil([&] { return steps > resumedAt + 5; }));
    release = true;
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_FALSE(sawStop);
    EXPECT_FALSE(controller->userHasCanceled());
}

TEST_F(RunTest, CompletedRunSaysSoAndQuits) {
    engine.body = [](Host& host, const std::vector<std::string>&, const std::string&) {
        host.setupProgress("Writing Output Files...", nullptr, nullptr, "run7.Int", 6, 0, 6, 0,
                           false);
        host.setShaveMessage("Shave number 2");
        host.setEnvMessage("Env. simulation #3/100");
        return true;
    };
    controller->holesFileChosen(QStringLiteral("/data/holes.Int"));
    begin(kOneFile);
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(finished, std::vector<bool>{true});
    EXPECT_EQ(engine.lastHoles, "/data/holes.Int");
    EXPECT_TRUE(WaitUntil([&] { return quitRequests == 1; }));
    ProgressController* ctl = progress();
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
        host.setupProgress(nullptr, nullptr, nullptr, nullptr, -1, -1, -1, -1, true);
        host.setProgMessage(nullptr);
        host.setProgTitle(nullptr);
        sent = true;
        while (!release) {
            if (host.shouldStopCalculating()) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    };
    begin(kOneFile);
    ASSERT_TRUE(WaitUntil([&] { return sent && progress() && progress()->isIndeterminate(); }));
    EXPECT_EQ(progress()->messageLabel()->text(), QStringLiteral("Reading Crystals..."));
    EXPECT_EQ(progress()->envelopeLabel()->text(), QStringLiteral("Env"));
    EXPECT_EQ(progress()->window()->windowTitle(), QStringLiteral("Title"));
    // The range stays (-1 leaves it), the bar is now a busy one.
    EXPECT_DOUBLE_EQ(progress()->model().minValue, 1);
    EXPECT_DOUBLE_EQ(progress()->model().maxValue, 200);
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
    const QStringList okCancel = {QStringLiteral("OK"), QStringLiteral("Cancel")};
    const QStringList twoChoices = {QStringLiteral("Discard Crystals"),
                                    QStringLiteral("New Bounding Box")};
    const Case cases[] = {
        {"second button clicked", "Bounds", "Discard Crystals|New Bounding Box", 0,
         "New Bounding Box", twoChoices, "Bounds", 1},
        {"Return takes the named default", "Bounds", "Discard Crystals|New Bounding Box", 0,
         nullptr, twoChoices, "Bounds", 0},
        {"Return takes the second as default", "Bounds", "Discard Crystals|New Bounding Box", 1,
         nullptr, twoChoices, "Bounds", 1},
        {"no buttons, no title", nullptr, nullptr, -1, "Cancel", okCancel, "Korvale Error", 1},
        {"no default: Return takes the first", "Bad Shape", nullptr, -1, nullptr, okCancel,
         "Bad Shape", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> answer{-100};
        engine.body = [&](Host& host, const std::vector<std::string>&, const std::string&) {
            PrefStruct prefs;
            Calculator calc(nullptr, &host, &prefs);
            Alert alert("The message", c.title ? c.title : "");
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
        if (c.press)
            script.clickAlertButton(QString::fromUtf8(c.press));
        else
            script.run([] { QTest::keyClick(testing::ActiveMessageBox(), Qt::Key_Return); });
        script.start();
        const std::size_t before = finished.size();
        begin(kOneFile);
        ASSERT_TRUE(WaitUntil([&] { return finished.size() == before + 1; }));
        EXPECT_EQ(answer, c.index);
        EXPECT_EQ(text, QString::fromUtf8(c.shownText));
        EXPECT_EQ(informative, QStringLiteral("The message"));
        EXPECT_EQ(shown, c.shown);
    }
}

TEST_F(RunTest, UnexpectedFailureEndsTheRunWithTheUnidentifiedError) {
    engine.body = [](Host&, const std::vector<std::string>&, const std::string&) -> bool {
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
    begin(kOneFile);
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_EQ(text, QStringLiteral("Korvale Error"));
    EXPECT_EQ(informative, QString::fromUtf8(kUnidentifiedErrorText));
    EXPECT_EQ(finished, std::vector<bool>{false});
    EXPECT_TRUE(controller->mainWindow()->isVisible());
}

TEST_F(RunTest, UnreadableStoredSettingIsNamed) {
    // Written around the store's own checks, as a hand-edited file would be.
    {
        QSettings raw(QString::fromStdString(dir.file("Korvale.conf")), QSettings::IniFormat);
        raw.setValue(QStringLiteral("numEnvelopeRuns"), QStringLiteral("lots"));
    }
    controller = nullptr;  // reopen the store from the file
    finished.clear();
    auto store = std::make_unique<SettingsStore>(dir.file("Korvale.conf"));
    controller = std::make_unique<AppController>(std::move(store), engine.factory());
    QObject::connect(controller.get(), &AppController::runFinished,
                     [this](bool completed) { finished.push_back(completed); });
    ASSERT_TRUE(WaitUntil([&] { return controller->workerReady(); }));
    QString informative;
    Script script;
    script.waitFor([] { return testing::ActiveMessageBox() != nullptr; })
        .run([&] { informative = testing::ActiveMessageBox()->informativeText(); })
        .clickAlertButton(QStringLiteral("OK"));
    script.start();
    begin(kOneFile);
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_TRUE(informative.contains(QStringLiteral("numEnvelopeRuns")))
        << informative.toStdString();
    EXPECT_EQ(engine.runs, 0);
}

}  // namespace
}  // namespace korvale
