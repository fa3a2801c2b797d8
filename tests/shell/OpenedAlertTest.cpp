// The engine's alerts open window-modal without an event loop of their
// own: the main thread keeps running its ordinary loop while one is shown,
// and the worker that posted it waits for the user's answer.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include "ShellTestSupport.h"
#include "core/AlertAnswer.h"
#include "core/Errors.h"
#include "shell/BridgeHost.h"
#include "shell/MessagePump.h"
#include "shell/ModalSession.h"

namespace korvale {
namespace {

using testing::ActiveMessageBox;
using testing::ButtonNamed;
using testing::WaitUntil;

// The deepest event loop the main thread's timers fire in for a while.
int DeepestLoopForAWhile() {
    int ticks = 0, deepest = -1;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        ++ticks;
        deepest = std::max(deepest, QThread::currentThread()->loopLevel());
    });
    tick.start(5);
    EXPECT_TRUE(WaitUntil([&] { return ticks >= 10; }));
    return deepest;
}

TEST(OpenedAlert, TheMainThreadGoesOnAndTheWorkerGetsTheChosenAnswer) {
    testing::ControllerFixture fixture;
    MessagePump& pump = *fixture.controller->pump();
    BridgeHost host(&pump, fixture.controller.get());
    const int ordinary = DeepestLoopForAWhile();
    struct Case {
        const char* press;
        int answer;
    };
    for (const Case c :
         {Case{"New Bounding Box", ButtonAnswer(1)}, Case{"Discard Crystals", ButtonAnswer(0)}}) {
        SCOPED_TRACE(c.press);
        std::atomic<int> answer{-1};
        std::thread worker([&] {
            answer = host.postError("Some crystals lie outside the stated bounds.", "Bounds Error",
                                    {"Discard Crystals", "New Bounding Box"}, 0, -1);
        });
        ASSERT_TRUE(WaitUntil([] { return ActiveMessageBox() != nullptr; }));
        QMessageBox* box = ActiveMessageBox();
        EXPECT_EQ(box->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(ModalSession::active());
        // Timers fire in the main thread's ordinary loop, not in one of the
        // alert's, and the worker is still waiting.
        EXPECT_EQ(DeepestLoopForAWhile(), ordinary);
        EXPECT_EQ(answer.load(), -1);
        QTimer::singleShot(0, ButtonNamed(box, QString::fromUtf8(c.press)),
                           &QAbstractButton::click);
        ASSERT_TRUE(WaitUntil([&] { return answer.load() != -1; }));
        worker.join();
        EXPECT_EQ(answer.load(), c.answer);
        EXPECT_TRUE(WaitUntil([] { return !ModalSession::active(); }));
    }
}

// When the program ends (the pump closes) while an alert waits for its
// answer, the worker is let go at once, as from any other request, and the
// answer that comes later goes nowhere.
TEST(OpenedAlert, ClosingThePumpReleasesTheWorkerWaitingForAnAnswer) {
    testing::ControllerFixture fixture;
    MessagePump pump;
    BridgeHost host(&pump, fixture.controller.get());
    std::atomic<int> outcome{0};  // 1 answered, 2 stopped
    std::thread worker([&] {
        try {
            host.postError("m", "Question", {"Yes", "No"}, 0, -1);
            outcome = 1;
        } catch (const StopRequested&) {
            outcome = 2;
        }
    });
    ASSERT_TRUE(WaitUntil([] { return ActiveMessageBox() != nullptr; }));
    QMessageBox* box = ActiveMessageBox();
    pump.close();
    ASSERT_TRUE(WaitUntil([&] { return outcome.load() != 0; }));
    worker.join();
    EXPECT_EQ(outcome.load(), 2);
    QTimer::singleShot(0, ButtonNamed(box, QStringLiteral("Yes")), &QAbstractButton::click);
    EXPECT_TRUE(WaitUntil([] { return ActiveMessageBox() == nullptr; }));
}

}  // namespace
}  // namespace korvale
