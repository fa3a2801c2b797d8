// The first stop signal cancels the run's token, so that every context of
// the run (the driver's, each envelope task's, each parallel dataset's)
// stops at its next stop check without asking the terminal host.
#include <gtest/gtest.h>

#include <csignal>

#include "cli/Interrupt.h"
#include "core/Errors.h"
#include "core/PrefStruct.h"
#include "core/RunContext.h"
#include "support/RecordingHost.h"

namespace korvale {
namespace {

TEST(InterruptToken, TheFirstStopSignalCancelsTheRunsToken) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ClearInterrupt();
        testing::RecordingHost host;  // never asks to stop
        PrefStruct prefs;
        RunContext run(&host, prefs, InterruptToken());
        RunContext task(nullptr, prefs, run.cancel);
        InstallInterruptHandler();
        EXPECT_NO_THROW(run.reporter.StopCheck());
        const int asked = host.stopChecks;
        std::raise(signal);  // says "stopping at the next step" on the error stream
        EXPECT_TRUE(InterruptRequested());
        EXPECT_THROW(run.reporter.StopCheck(), StopRequested);
        EXPECT_THROW(task.reporter.StopCheck(), StopRequested);
        EXPECT_EQ(host.stopChecks, asked);  // the token answered, not the host
        // A second signal would end the test program: put the handlers back
        // before anything else.
        RestoreInterruptHandler();
        // The next run starts with a token not cancelled.
        ClearInterrupt();
        EXPECT_FALSE(InterruptRequested());
        EXPECT_NO_THROW(run.reporter.StopCheck());
    }
}

}  // namespace
}  // namespace korvale
