// The envelope simulations whose correlation functions run in the
// background: a stop or a failure ends them cleanly, with every task ended
// before the simulations' objects go.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/Errors.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "stats/CorrelationFunctions.h"
#include "stats/EnvelopeSimulations.h"
#include "stats/Stats.h"
#include "stats/StatsPipeline.h"
#include "support/PointClouds.h"
#include "support/RecordingHost.h"

namespace korvale {
namespace {

using namespace std::chrono_literals;

// A host whose stop can be asked for from any thread, or comes with the
// progress message of simulation `stopAtRun`.
class StoppableHost : public testing::RecordingHost {
  public:
    std::atomic<bool> stop{false};
    int stopAtRun = 0;
    void setEnvMessage(const char* text) override {
        testing::RecordingHost::setEnvMessage(text);
        const std::string prefix = "Env. simulation #" + std::to_string(stopAtRun) + "/";
        if (stopAtRun > 0 && std::string(text).rfind(prefix, 0) == 0) stop = true;
    }
    bool shouldStopCalculating() override {
        return stop || testing::RecordingHost::shouldStopCalculating();
    }
};

// A measured prism dataset of 80 crystals, reduced on four threads.
struct Measured {
    StoppableHost host;
    PrefStruct prefs = DefaultPrefs();
    std::unique_ptr<Calculator> calc;
    std::unique_ptr<BoundingBox> region = std::make_unique<BoundingBox>();
    Stats stats{true};

    Measured() {
        prefs.numEnvelopeRuns = 12;
        prefs.MCReps = 1000;
        prefs.doQuadrat = false;  // the cube is too small for its spheres (an alert)
        calc = std::make_unique<Calculator>(&host, &prefs);
        calc->ReseedGenerators();
        calc->threads = 4;
        region->become<RectPrism>();
        region->center = Point3DFloat{1.5, 1.5, 1.5};
        region->as<RectPrism>().dimensions = Point3DFloat{3, 3, 3};
        region->crystals = std::make_unique<CrystalArray>(100);
        region->crystals->growthType = 1;
        fixtures::AddCubeCrystals(*region->crystals, 80, 11);
        calc->AdaptToPrimitiveBox(&stats, region.get());
        calc->calcStats(&stats, region.get(), nullptr);
    }

    // The driver's stage list, with `correlations` in place of its
    // correlation functions' stage.
    StatsPipeline Pipeline(void (*correlations)(const StageOptions&, StageData&)) const {
        std::vector<Stage> stages = StandardStages();
        for (Stage& stage : stages)
            if (std::string(stage.name) == "correlation functions") stage.run = correlations;
        return StatsPipeline(calc->Pipeline().Options(), std::move(stages));
    }

    void Simulate(const StatsPipeline& pipeline) {
        DoEnvelopeSimulations(calc->context, *region, stats, nullptr, pipeline,
                              [](const BoundingBox&, const Stats&, int, double) {});
    }
};

// Counts the tasks inside the correlation functions.
struct Census {
    std::atomic<int> started{0}, ended{0};
    struct Inside {
        Census& census;
        explicit Inside(Census& c) : census(c) { ++census.started; }
        ~Inside() { ++census.ended; }
    };
};

// What the stand-in stages of a test reach (a stage is a plain function).
Measured* current = nullptr;
Census* census = nullptr;
std::atomic<int> calls{0};

TEST(BackgroundEnvelopes, AStopWithTasksInFlightEndsEveryTask) {
    Measured m;
    Census counted;
    current = &m;
    census = &counted;
    // Each task holds on until the tasks are cancelled, then goes into the
    // real correlation functions, which end at their first progress message.
    const StatsPipeline pipeline = m.Pipeline([](const StageOptions& o, StageData& d) {
        Census::Inside inside(*census);
        current->host.stop = true;
        for (int i = 0; i < 5000 && !d.ctx.reporter.shouldStopCalculating(); ++i)
            std::this_thread::sleep_for(1ms);
        ComputeCFs_Both(d.ctx, o.correlationOptions, d.stats, d.region, nullptr);
        ADD_FAILURE() << "a cancelled task went on";
    });
    EXPECT_THROW(m.Simulate(pipeline), StopRequested);
    EXPECT_GE(counted.started, 1);
    EXPECT_EQ(counted.ended, counted.started);
}

// A user's stop cancels the run's token, which the tasks share: a task ends
// at its next progress message by itself, before the run's thread has
// cancelled the tasks.
std::atomic<int> endedByToken{0}, otherwise{0};
std::thread::id runThread;

TEST(BackgroundEnvelopes, TheRunsCancelTokenEndsATaskAtItsNextProgress) {
    Measured m;
    endedByToken = 0;
    otherwise = 0;
    runThread = std::this_thread::get_id();
    const StatsPipeline pipeline = m.Pipeline([](const StageOptions&, StageData& d) {
        if (std::this_thread::get_id() == runThread) return;  // not a task
        d.ctx.cancel.Cancel();
        try {
            d.ctx.reporter.setupProgress(Phase("Calculating L, PCF, MCF...", 0, 10, 0));
        } catch (const StopRequested&) {
            ++endedByToken;
            throw;
        } catch (...) {
            ++otherwise;
            throw;
        }
        ++otherwise;
    });
    EXPECT_THROW(m.Simulate(pipeline), StopRequested);
    EXPECT_GE(endedByToken, 1);
    EXPECT_EQ(otherwise, 0);
}

TEST(BackgroundEnvelopes, AFailureInATaskReachesTheCaller) {
    Measured m;
    calls = 0;
    const StatsPipeline pipeline = m.Pipeline([](const StageOptions& o, StageData& d) {
        if (++calls == 3) throw MessageError("the third correlation functions failed");
        ComputeCFs_Both(d.ctx, o.correlationOptions, d.stats, d.region, nullptr);
    });
    try {
        m.Simulate(pipeline);
        ADD_FAILURE() << "the failure was lost";
    } catch (const MessageError& e) {
        EXPECT_EQ(std::string(e.what()), "the third correlation functions failed");
    }
    EXPECT_FALSE(m.host.stop);
}

// Through the driver: a stop during the simulations ends the file without an
// alert.
TEST(BackgroundEnvelopes, AStopThroughTheDriverEndsTheFileQuietly) {
    Measured m;
    m.host.stopAtRun = 3;
    EXPECT_THROW(m.calc->DoEnvelopeSimulations(m.region.get(), &m.stats, nullptr), StopRequested);
    EXPECT_TRUE(m.host.alerts.empty());
    EXPECT_EQ(m.host.envMessages.size(), 3u);
}

}  // namespace
}  // namespace korvale
