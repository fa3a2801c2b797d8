#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <new>
#include <stdexcept>

#include "core/Errors.h"
#include "core/Point3DFloat.h"
#include "engine/Calculator.h"
#include "engine/SettingsTable.h"
#include "support/DriverRun.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::RecordingHost;
using testing::TempDir;

// A small stated-prism dataset: 12 crystals on a jittered grid in a 3 cm cube.
std::string SmallDataset() {
    std::string text =
        "Korvale test dataset\n"
        "Measured test crystals\n"
        "Number of crystals:\t12\n"
        "Total volume:\t27.0\n"
        "Bounds:\t0\t0\t0\t3\t3\t3\n";
    int n = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                ++n;
                text += std::to_string(n) + "\t" + std::to_string(0.5 + i + 0.05 * k) + "\t" +
                        std::to_string(0.8 + 1.4 * j) + "\t" + std::to_string(0.7 + 1.6 * k) +
                        "\t0.1" + std::to_string(n % 10) + "\t0\t" + std::to_string(n) + "\n";
            }
    return text;
}

// Keep the driver's own behaviour in view, not the statistics.
struct DriverRun : testing::DriverRun {
    DriverRun() { DriverOnly(); }
};

TEST(Calculator, VerboseRunWritesItsLogBesideNothingElse) {
    DriverRun run;
    std::string data = run.dir.write("run7.Int", SmallDataset());
    run.prefs.verbose = false;
    EXPECT_TRUE(run.Analyse({data}));
    EXPECT_FALSE(std::filesystem::exists(run.dir.file("run7.Int_Log.txt")));

    run.prefs.verbose = true;
    run.dir.write("run7.Int_Log.txt", "an older log");
    EXPECT_TRUE(run.Analyse({data}));
    std::string log = TempDir::read(run.dir.file("run7.Int_Log.txt"));
    EXPECT_EQ(log.rfind("Reading data file: " + data + "\n", 0), 0u) << log;
    EXPECT_EQ(log.find("an older log"), std::string::npos);
}

TEST(Calculator, AFailedFileIsSaidOnceAndTheBatchGoesOn) {
    DriverRun run;
    run.prefs.verbose = true;
    std::string good = run.dir.write("a.Int", SmallDataset());
    std::string bad = run.dir.write("b.Int", "title\ndescription\nNumber of crystals:\tmany\n");
    std::string third = run.dir.write("c.Int", SmallDataset());
    EXPECT_FALSE(run.Analyse({good, bad, third}));
    ASSERT_EQ(run.host.alerts.size(), 1u);
    EXPECT_EQ(run.host.alerts[0].title, "Korvale Error");
    EXPECT_NE(run.host.alerts[0].message.find("b.Int"), std::string::npos);
    // The failing file's log ends with the message; the third file is
    // analysed all the same.
    std::string log = TempDir::read(run.dir.file("b.Int_Log.txt"));
    EXPECT_NE(log.find(run.host.alerts[0].message), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(run.dir.file("a.Korvale")));
    EXPECT_TRUE(std::filesystem::exists(run.dir.file("c.Korvale")));
}

TEST(Calculator, AStopEndsTheRunWithoutAlertOrReport) {
    DriverRun run;
    run.prefs.verbose = true;
    std::string first = run.dir.write("a.Int", SmallDataset());
    std::string second = run.dir.write("b.Int", SmallDataset());
    run.host.stopAfterChecks = 0;
    EXPECT_FALSE(run.Analyse({first, second}));
    EXPECT_TRUE(run.host.alerts.empty());
    EXPECT_FALSE(std::filesystem::exists(run.dir.file("a.Korvale")));
    EXPECT_FALSE(std::filesystem::exists(run.dir.file("b.Int_Log.txt")));
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// Each kind of failure meets its own fate in the file policy: a stop and an
// already reported failure end the file quietly, a message is logged and
// shown, a standard exception nobody anticipated (a programming error, memory
// that ran out) is logged and shown with the dataset and the step it came in,
// and anything else leaves the policy for the front end, never taken for a
// stop. The log closes in every case.
struct NotAStandardException {};

TEST(Calculator, FilePolicyGivesEachKindOfFailureItsFate) {
    struct Case {
        const char* name;
        std::function<void()> fail;
        bool passesOn;
        std::string alert;  // the alert's text, empty for none
    };
    const Case cases[] = {
        {"stop", [] { throw StopRequested{}; }, false, ""},
        {"already reported", [] { throw AlreadyReported{}; }, false, ""},
        {"message", [] { throw MessageError("Problem here"); }, false, "Problem here"},
        // The first vector's length underflows to 0: the cosine is infinite.
        {"bad angle",
         [] {
             (void)Point3DFloat(1e-320, 0, 0).Angle({1, 0, 0});
         },
         false, Point3DFloat::TrigErr().what()},
        {"programming error", [] { throw ProgrammingError("broken"); }, false,
         "an internal error (broken) while analysing the dataset \"run7.Int\", at the step "
         "\"Computing volumes\"."},
        {"other exception", [] { throw std::out_of_range("index"); }, false,
         "an internal error (index) while analysing the dataset \"run7.Int\", at the step "
         "\"Computing volumes\"."},
        {"out of memory", [] { throw std::bad_alloc(); }, false,
         "out of memory while analysing the dataset \"run7.Int\", at the step \"Computing "
         "volumes\". The analysis needs more memory than the machine could give; a smaller "
         "region, fewer crystals or fewer simulations need less."},
        {"not a standard exception", [] { throw NotAStandardException{}; }, true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DriverRun run;
        run.prefs.verbose = true;
        Calculator calc(&run.host, &run.prefs);
        bool result = true;
        if (c.passesOn) {
            EXPECT_ANY_THROW(calc.ProcessFile("run7.Int", "_Log.txt", c.fail));
            EXPECT_TRUE(run.host.alerts.empty());
        } else {
            EXPECT_NO_THROW(result = calc.ProcessFile("run7.Int", "_Log.txt", [&] {
                calc.context.reporter.setupProgress(Indeterminate("Computing volumes"));
                c.fail();
            }));
            EXPECT_FALSE(result);
        }
        EXPECT_FALSE(calc.context.reporter.LogOpen());
        if (!c.alert.empty()) {
            ASSERT_EQ(run.host.alerts.size(), 1u);
            EXPECT_EQ(run.host.alerts[0].message, c.alert);
            EXPECT_EQ(run.host.alerts[0].title, "Korvale Error");
            EXPECT_EQ(TempDir::read(run.dir.file("run7.Int_Log.txt")), c.alert);
        }
    }
}

}  // namespace
}  // namespace korvale

namespace korvale {
namespace {

// A host whose user asks to stop once the reports are being written.
class StopWhileWriting : public RecordingHost {
  public:
    bool shouldStopCalculating() override {
        for (const Setup& s : setups)
            if (s.progMessage == "Writing Output Files...") return true;
        return false;
    }
};

// A stop that comes while the reports are written, after every one of them
// was composed: the dataset is stopped and keeps its old reports, and no
// temporary file stays.
TEST(Calculator, AStopWhileWritingLeavesTheOldReports) {
    DriverRun run;
    run.prefs.includeMeanCSD = run.prefs.includeLogCSD = true;
    std::string data = run.dir.write("a.Int", SmallDataset());
    const std::vector<std::string> reports = {"a.Korvale", "a.MeanCSD", "a.LogCSD"};
    for (const std::string& name : reports) run.dir.write(name, "old " + name);
    StopWhileWriting host;
    host.logDir = run.dir.path().string();
    host.prefs = &run.prefs;
    Calculator calc(&host, &run.prefs);
    EXPECT_FALSE(calc.runAnalysis({data}, ""));
    EXPECT_TRUE(host.alerts.empty());
    for (const std::string& name : reports)
        EXPECT_EQ(TempDir::read(run.dir.file(name)), "old " + name);
    for (const auto& entry : std::filesystem::directory_iterator(run.dir.path()))
        EXPECT_EQ(entry.path().filename().string().find(".tmp~"), std::string::npos)
            << entry.path();
}

}  // namespace
}  // namespace korvale
