// The worker bridge: message order, and synchronous requests held while the
// main thread runs a modal session.
#include <gtest/gtest.h>

#include <QDialog>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "ShellTestSupport.h"
#include "core/Errors.h"
#include "shell/Alert.h"
#include "shell/BridgeHost.h"
#include "shell/MessagePump.h"
#include "shell/ModalSession.h"
#include "shell/ProgressFeed.h"

namespace korvale {
namespace {

using testing::Script;
using testing::WaitUntil;

TEST(Bridge, OneWayMessagesAndRequestsArriveInOrder) {
    MessagePump pump;
    std::vector<int> seen;         // main thread only
    std::atomic<int> answer = -1;  // read by the main thread while the worker writes it
    std::thread worker([&] {
        for (int i = 0; i < 200; ++i) pump.post([&seen, i] { seen.push_back(i); });
        // A request is served after everything sent before it.
        answer = pump.request<int>([&seen] { return static_cast<int>(seen.size()); });
    });
    ASSERT_TRUE(WaitUntil([&] { return answer != -1; }));
    worker.join();
    EXPECT_EQ(answer, 200);
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) ASSERT_EQ(seen[static_cast<std::size_t>(i)], i);
}

// Each kind of modal session the main thread runs; each returns when the
// script ends it.
struct ModalKind {
    const char* name;
    std::function<void(Script&)> open;  // blocks until the session ends
    std::function<void(Script&)> end;   // appends the steps that end it
};

std::vector<ModalKind> ModalKinds() {
    static QEventLoop* pauseLoop = nullptr;
    static QDialog* dialog = nullptr;
    return {
        // An alert, opened without a loop of its own: the caller's loop runs.
        {"alert",
         [](Script& s) {
             QEventLoop loop;
             AlertSpec spec;
             spec.message = QStringLiteral("held");
             OpenAlert(spec, nullptr, [&loop](int) { loop.quit(); });
             s.start();
             loop.exec();
         },
         [](Script& s) { s.clickAlertButton(QStringLiteral("OK")); }},
        {"pause session",
         [](Script& s) {
             ModalSession session;
             QEventLoop loop;
             pauseLoop = &loop;
             s.start();
             loop.exec();
             pauseLoop = nullptr;
         },
         [](Script& s) { s.run([] { pauseLoop->exit(1001); }); }},
        // A dialog run by Qt itself, outside our own modal bookkeeping.
        {"plain QDialog::exec",
         [](Script& s) {
             QDialog d;
             dialog = &d;
             s.start();
             d.exec();
             dialog = nullptr;
         },
         [](Script& s) { s.run([] { dialog->accept(); }); }},
    };
}

TEST(Bridge, RequestWaitsWhileAModalSessionRuns) {
    for (const ModalKind& kind : ModalKinds()) {
        SCOPED_TRACE(kind.name);
        MessagePump pump;
        std::atomic<bool> answered{false};
        std::atomic<int> value{0};
        std::thread worker;
        bool heldDuringSession = false;
        Script script;
        script.waitMs(20)
            .run([&] {
                worker = std::thread([&] {
                    value = pump.request<int>([] { return 42; });
                    answered = true;
                });
            })
            .waitFor([&] { return pump.pendingCount() == 1; })
            .waitMs(200)
            .run([&] { heldDuringSession = !answered && pump.pendingCount() == 1; });
        kind.end(script);
        kind.open(script);
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(heldDuringSession);
        EXPECT_TRUE(WaitUntil([&] { return answered.load(); }));
        worker.join();
        EXPECT_EQ(value, 42);
    }
}

TEST(Bridge, LoopNestedInAMessageServesNothing) {
    MessagePump pump;
    std::atomic<bool> answered{false}, nestedLoopRuns{false};
    bool answeredDuringNestedLoop = true;
    std::thread worker([&] {
        pump.post([&] {
            QEventLoop loop;
            QTimer::singleShot(0, [&] { nestedLoopRuns = true; });
            QTimer::singleShot(200, &loop, &QEventLoop::quit);
            loop.exec();
            answeredDuringNestedLoop = answered;
        });
        // Asked while the message's own loop runs.
        while (!nestedLoopRuns) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        pump.request<bool>([] { return true; });
        answered = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return answered.load(); }));
    worker.join();
    EXPECT_FALSE(answeredDuringNestedLoop);
}

TEST(Bridge, ClosingReleasesAWaitingWorker) {
    auto pump = std::make_unique<MessagePump>();
    std::atomic<int> outcome{0};  // 1 answered, 2 closed
    std::thread worker;
    Script script;
    script
        .run([&] {
            worker = std::thread([&] {
                try {
                    pump->request<int>([] { return 1; });
                    outcome = 1;
                } catch (const MessagePump::Closed&) {
                    outcome = 2;
                }
            });
        })
        .waitFor([&] { return pump->pendingCount() == 1; })
        .run([&] { pump->close(); })
        .waitFor([&] { return outcome != 0; })
        .clickAlertButton(QStringLiteral("OK"));
    QEventLoop loop;
    OpenAlert(AlertSpec{}, nullptr, [&loop](int) { loop.quit(); });
    script.start();
    loop.exec();
    worker.join();
    EXPECT_EQ(outcome, 2);
    EXPECT_FALSE(pump->post([] {}));
}

// The stop question costs no round trip while the run goes on: it is
// answered from the run's cancel token even while the main thread serves
// nothing. In a modal session it waits like any request.
TEST(Bridge, StopCheckAnsweredWhileRunningAndHeldWhilePaused) {
    testing::ControllerFixture fixture;
    MessagePump& pump = *fixture.controller->pump();
    BridgeHost host(&pump, fixture.controller.get());
    const CancelToken cancel;
    host.startRun(cancel);
    {
        SCOPED_TRACE("running: the main thread is not asked");
        // The main thread runs no event loop while the worker asks.
        std::thread worker([&] {
            for (int i = 0; i < 10000; ++i)
                if (host.shouldStopCalculating()) ADD_FAILURE() << "stop at " << i;
            cancel.Cancel();
            EXPECT_TRUE(host.shouldStopCalculating());
        });
        worker.join();
        EXPECT_EQ(pump.pendingCount(), 0u);
    }
    {
        SCOPED_TRACE("paused: the question waits for the session to end");
        host.startRun(CancelToken());
        std::atomic<bool> answered{false};
        bool heldDuringSession = false;
        std::thread worker;
        {
            QEventLoop loop;
            Script script;
            script
                .run([&] {
                    worker = std::thread([&] {
                        // Answered by the main thread once the pause is over.
                        EXPECT_FALSE(host.shouldStopCalculating());
                        answered = true;
                    });
                })
                .waitFor([&] { return pump.pendingCount() == 1; })
                .waitMs(100)
                .run([&] { heldDuringSession = !answered; })
                .run([&] { loop.exit(1001); });
            ModalSession session;
            script.start();
            loop.exec();
            EXPECT_TRUE(script.done());
        }
        EXPECT_TRUE(heldDuringSession);
        EXPECT_TRUE(WaitUntil([&] { return answered.load(); }));
        worker.join();
    }
}

// A paused run waits at its stop check on the worker's thread while the main
// thread goes on serving messages; resuming or stopping lets it go.
TEST(Bridge, PausedFeedHoldsTheStopCheckOnTheWorker) {
    testing::ControllerFixture fixture;
    MessagePump& pump = *fixture.controller->pump();
    ProgressFeed feed;
    BridgeHost host(&pump, fixture.controller.get(), &feed);
    for (const bool byStop : {false, true}) {
        SCOPED_TRACE(byStop ? "stopped while paused" : "resumed");
        const CancelToken cancel;
        host.startRun(cancel);
        feed.pause();
        std::atomic<int> answer{-1};
        std::atomic<bool> served{false};
        std::thread worker([&] {
            pump.post([&] { served = true; });  // the main thread still serves
            answer = host.shouldStopCalculating() ? 1 : 0;
        });
        ASSERT_TRUE(WaitUntil([&] { return served.load(); }));
        WaitUntil([] { return false; }, 100);  // the main thread's loop runs on meanwhile
        EXPECT_EQ(answer.load(), -1);          // still held
        if (byStop)
            cancel.Cancel();
        else
            feed.resume();
        ASSERT_TRUE(WaitUntil([&] { return answer.load() != -1; }));
        worker.join();
        EXPECT_EQ(answer.load(), byStop ? 1 : 0);
    }
    feed.resume();
}

// Once the program ends, the engine winds down like a stopped run.
TEST(Bridge, ClosedBridgeAnswersStop) {
    MessagePump pump;
    pump.close();
    BridgeHost host(&pump, nullptr);
    std::thread worker([&] {
        EXPECT_TRUE(host.shouldStopCalculating());
        try {
            host.postError("m", "t", {}, -1, -1);
            ADD_FAILURE() << "postError returned";
        } catch (const StopRequested&) {
        }
        host.progress(1);  // one-way messages are dropped quietly
    });
    worker.join();
}

}  // namespace
}  // namespace korvale
