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

#include "core/Errors.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "geometry/BoundingBox.h"
#include "stats/CorrelationFunctions.h"
#include "stats/CorrelationOptions.h"
#include "stats/EnvelopeSimulations.h"
#include "stats/Stats.h"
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
        std::mt19937 gen(11);
        std::uniform_real_distribution<double> u(0.1, 2.9), ur(0.05, 0.15);
        for (int i = 0; i < 80; ++i) {
            Crystal xl;
            xl.center = {u(gen), u(gen), u(gen)};
            xl.r = ur(gen);
            region->crystals->PushXl(xl);
        }
        region->crystals->RebuildList();
        calc->AdaptToPrimitiveBox(&stats, region.get());
        calc->calcStats(&stats, region.get(), nullptr);
    }

    // The driver's reduction, with `correlations` in place of its second part.
    StatsReduction Reduction(std::function<void(RunContext&, Stats&, BoundingBox&)> correlations) {
        StatsReduction reduce = calc->SimulationReduction(nullptr);
        reduce.correlations = std::move(correlations);
        return reduce;
    }

    void Simulate(const StatsReduction& reduce) {
        DoEnvelopeSimulations(calc->context, *region, stats, nullptr, reduce,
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

TEST(BackgroundEnvelopes, AStopWithTasksInFlightEndsEveryTask) {
    Measured m;
    Census census;
    // Each task holds on until the tasks are cancelled, then goes into the
    // real correlation functions, which end at their first progress message.
    const StatsReduction reduce =
        m.Reduction([&](RunContext& ctx, Stats& sim, BoundingBox& simRegion) {
            Census::Inside inside(census);
            m.host.stop = true;
            for (int i = 0; i < 5000 && !ctx.reporter.shouldStopCalculating(); ++i)
                std::this_thread::sleep_for(1ms);
            ComputeCFs_Both(ctx, CorrelationOptionsFrom(ctx.prefs), sim, simRegion, nullptr);
            ADD_FAILURE() << "a cancelled task went on";
        });
    EXPECT_THROW(m.Simulate(reduce), StopRequested);
    EXPECT_GE(census.started, 1);
    EXPECT_EQ(census.ended, census.started);
}

TEST(BackgroundEnvelopes, AFailureInATaskReachesTheCaller) {
    Measured m;
    std::atomic<int> calls{0};
    const StatsReduction reduce =
        m.Reduction([&](RunContext& ctx, Stats& sim, BoundingBox& simRegion) {
            if (++calls == 3) throw MessageError("the third correlation functions failed");
            ComputeCFs_Both(ctx, CorrelationOptionsFrom(ctx.prefs), sim, simRegion, nullptr);
        });
    try {
        m.Simulate(reduce);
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
