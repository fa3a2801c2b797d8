// The settings store under stress: values that do not fit their setting are
// refused at every way in, a damaged store is said and rewritten whole, and
// many processes changing it at once lose nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QSettings>
#include <filesystem>
#include <fstream>

#include "ChildProcess.h"
#include "CliFixture.h"
#include "engine/SettingRanges.h"
#include "engine/SettingsTable.h"
#include "store/SettingsStore.h"
#include "support/Text.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::CliTest;
using testing::Invocation;
using testing::Invoke;
using testing::TempDir;

using korvale::testing::Contains;

std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

std::string UserStorePath() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Korvale", "Korvale")
        .fileName()
        .toStdString();
}

const char* const kDataset =
    "Settings test\nMeasured\nNumber of crystals:\t5\nTotal volume:\t8\n"
    "Bounds:\t0\t0\t0\t2\t2\t2\n"
    "1\t0.5\t0.5\t0.5\t0.1\t0\t1\n2\t1.5\t0.5\t0.5\t0.1\t0\t2\n3\t0.5\t1.5\t0.5\t0.1\t0\t3\n"
    "4\t0.5\t0.5\t1.5\t0.1\t0\t4\n5\t1.5\t1.5\t1.5\t0.1\t0\t5\n";

class SettingsReliability : public CliTest {
  protected:
    TempDir dir;
    std::string dataset = dir.write("five.Int", kDataset);
    // Enough crystals for every statistic of a quick run.
    std::string example = dir.write(
        "granite.Int", TempDir::read(std::string(KORVALE_EXAMPLES_DIR) + "/granite_prism.Int"));
};

// A value outside its field's range, or a choice outside its values, is
// refused with exit status 2 by `settings set`, `run --set` and
// `run --settings`, and by the store the desktop program's fields write
// through; nothing is stored and no run starts.
TEST_F(SettingsReliability, ValuesThatDoNotFitAreRefusedAtEveryWayIn) {
    const std::string kShapes =
        "is not one of its values: 0 (the sides box (convex hull)), 1 (a rectangular prism), "
        "2 (a cylinder)";
    struct Case {
        const char* key;
        const char* value;
        std::string message;
    } cases[] = {
        {"numEnvelopeRuns", "100000", "100000 does not fit its 16-bit field (-32768 to 32767)"},
        {"numEnvelopeRuns", "-32769", "-32769 does not fit its 16-bit field"},
        {"quadratNumReps", "1e12", "1e12 does not fit its 16-bit field"},
        {"seed", "5000000000", "5000000000 does not fit its 32-bit field"},
        {"MCReps", "-3000000000",
         "-3000000000 does not fit its 32-bit field (-2147483648 to 2147483647)"},
        {"crit1Factor", "1e39", "1e39 does not fit a single-precision number"},
        {"shaveIncrement", "nan", "nan does not fit a single-precision number"},
        {"VFPercent", "inf", "inf does not fit a single-precision number"},
        {"sampleShape", "3", "3 " + kShapes},
        {"shaveXYZ", "-1", "-1 is not one of its values: 0 (x), 1 (y), 2 (z)"},
        {"direction", "7",
         "7 is not one of its values: 0 (from the large values), 1 (from "
         "outside), 2 (from the small values)"},
        // Values the setting's meaning excludes, with the likely intent.
        {"confidence", "0.95",
         "0.95 is not a whole number; confidence is a percentage: did you mean 95?"},
        {"confidence", "150", "150 is not in its range (1 to 100: a percentage)"},
        {"confidence", "0", "0 is not in its range (1 to 100: a percentage)"},
        {"numEnvelopeRuns", "-5",
         "-5 is not in its range (at least 0: a count of simulations, 0 for none)"},
        {"MCReps", "0", "0 is not in its range (at least 1: a count of repetitions)"},
        {"overlap", "37.9", "37.9 is not a whole number"},
        {"overlap", "100",
         "100 is not in its range (0 to less than 100: a percentage below 100: the distance step "
         "is (1 - overlap/100) of the kernel's width)"},
        {"testDistanceInterval", "0", "0 is not in its range (more than 0: a length in cm)"},
        {"observabilityPercent", "250",
         "250 is not in its range (more than 0 to 100: a percentile)"},
        {"VFPercent", "0.0",
         "0.0 is not in its range (more than 0 to 100: a tolerance in percent)"},
        {"maxAspectRatio", "0.5",
         "0.5 is not in its range (at least 1: an aspect ratio, the longest dimension over the "
         "shortest)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const std::string message = std::string("setting ") + c.key + ": " + c.message;
        const std::string before = Invoke({"settings", "get", c.key}).out;

        Invocation set = Invoke({"settings", "set", c.key, c.value});
        EXPECT_EQ(set.status, 2);
        EXPECT_TRUE(Contains(set.err, message)) << set.err;
        EXPECT_EQ(Invoke({"settings", "get", c.key}).out, before);

        Invocation run = Invoke({"run", "--set", std::string(c.key) + "=" + c.value, dataset});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(Contains(run.err, message)) << run.err;

        // A name of its own: QSettings keeps what it parsed for the process.
        const std::string ini = dir.write(std::string(c.key) + c.value + ".ini",
                                          std::string(c.key) + "=" + c.value + "\n");
        run = Invoke({"run", "--settings", ini, dataset});
        EXPECT_EQ(run.status, 2);
        EXPECT_TRUE(Contains(run.err, message) && Contains(run.err, " in " + ini)) << run.err;
        EXPECT_FALSE(fs::exists(dir.file("five.Korvale")));

        SettingsStore store(dir.file("gui.conf"));
        EXPECT_THROW(store.setText(c.key, c.value), std::invalid_argument);
        EXPECT_EQ(store.storedText(c.key), std::nullopt);
    }
    // The store's own conversion of values that do fit stays: reals are cut
    // to single precision.
    EXPECT_EQ(Invoke({"settings", "set", "overlap", "37.0"}).status, 0);
    EXPECT_EQ(Invoke({"settings", "get", "overlap"}).out, "37\n");
    EXPECT_EQ(Invoke({"settings", "set", "numEnvelopeRuns", "32767"}).status, 0);
    EXPECT_EQ(Invoke({"settings", "set", "crit1Factor", "0.8500000238418579"}).status, 0);
    EXPECT_EQ(Invoke({"settings", "get", "crit1Factor"}).out, "0.85\n");
}

// A misspelt setting or command is refused with the nearest name, at every
// way in; a word near nothing lists the commands instead.
TEST_F(SettingsReliability, MisspeltNamesSuggestTheNearest) {
    const std::string setting = "unknown setting \"numEnvelopRuns\": did you mean numEnvelopeRuns?";
    const std::string ini = dir.write("typo.ini", "numEnvelopRuns=5\n");
    struct Case {
        std::vector<std::string> args;
        std::string said;
    } cases[] = {
        {{"settings", "set", "numEnvelopRuns", "5"}, setting},
        {{"settings", "get", "numEnvelopRuns"}, setting},
        {{"run", "--set", "numEnvelopRuns=5", dataset}, setting},
        {{"run", "--settings", ini, dataset}, setting + " in " + ini},
        {{"settings", "set", "Confidense", "95"},
         "unknown setting \"Confidense\": did you mean confidence?"},
        {{"rnu", dataset}, "korvale: unknown command \"rnu\": did you mean run?"},
        {{"exprot", "x.Korvale"}, "korvale: unknown command \"exprot\": did you mean export?"},
        {{"settings", "lst"}, "korvale settings: unknown command \"lst\": did you mean list?"},
        {{"analyse", dataset},
         "korvale: unknown command \"analyse\" (commands: run, settings, export, plot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Invocation r = Invoke(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(Contains(r.err, c.said)) << r.err;
    }
    EXPECT_FALSE(fs::exists(dir.file("five.Korvale")));
}

// A choice that reached the store some other way (an edited file) and a
// shave increment that would make more than 1000 steps end the run with one
// clear error before anything is written.
TEST_F(SettingsReliability, SettingsThatWouldMisbehaveEndTheRun) {
    struct Case {
        const char* key;
        const char* value;
        const char* message;
        std::vector<std::string> more;
    } cases[] = {
        {"sampleShape",
         "3",
         "Korvale Error: setting sampleShape: 3 is not one of its values: 0 (the sides box "
         "(convex hull)), 1 (a rectangular prism), 2 (a cylinder)",
         {"--jobs", "2", dir.write("second.Int", kDataset)}},
        {"confidence",
         "150",
         "Korvale Error: setting confidence: 150 is not in its range (1 to 100: a percentage)",
         {"--jobs", "2", dir.write("third.Int", kDataset)}},
        {"shaveIncrement",
         "0.05",
         "Korvale Error: The shave setting shaveIncrement of 0.05% would make more than 1000 "
         "shave steps; it must be at least 0.1%.",
         {"--set", "doShave=YES", "--set", "ShaveSave=YES"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        {
            QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Korvale", "Korvale");
            raw.setValue(c.key, c.value);
            raw.sync();
        }
        std::vector<std::string> args = {"run", "--set", "numEnvelopeRuns=0"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        args.push_back(dataset);
        Invocation run = Invoke(args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_EQ(Count(run.err, c.message), 1u) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_FALSE(fs::exists(dir.file("five.Korvale")));
        EXPECT_FALSE(fs::exists(dir.file("second.Korvale")));
        EXPECT_FALSE(fs::exists(dir.file("five_shave_0.Int")));
        testing::ClearUserStore();
    }
    // 0.1 % makes exactly 1000 steps, which is allowed.
    EXPECT_EQ(Invoke({"settings", "set", "shaveIncrement", "0.1"}).status, 0);
}

// A store that cannot be parsed: said once, naming the file, and read as the
// defaults; `settings set` and `restore-defaults` rewrite it whole and say so.
TEST_F(SettingsReliability, ADamagedStoreIsSaidAndRewrittenWhole) {
    const std::string path = UserStorePath();
    const std::string damage =
        "the settings file " + path + " cannot be read: it is not a valid INI file";
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string said;
        bool rewritten;
    } cases[] = {
        {{"settings", "list"}, 0, damage + "; the defaults are used.", false},
        {{"settings", "get", "numNNDist"}, 0, damage + "; the defaults are used.", false},
        {{"run", "--quiet", "--set", "numEnvelopeRuns=0", "--set", "MCReps=200", example},
         0,
         damage + "; the defaults are used for this run.",
         false},
        {{"settings", "set", "numNNDist", "8"},
         0,
         damage + "; it was rewritten whole with this setting alone (every other one is at its "
                  "default).",
         true},
        {{"settings", "restore-defaults"},
         0,
         damage + "; it was rewritten whole with the defaults.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[1]);
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path) << "[General\nnumNNDist=7\n";
        // A process of its own: QSettings keeps parsed files for the life of
        // the process, as the command line does not.
        testing::ChildResult run = testing::RunKorvale(c.args, dir);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(Count(run.err, c.said), 1u) << run.err;
        if (c.args[1] == "get") {
            EXPECT_EQ(run.out, "6\n");
        }
        const std::string text = TempDir::read(path);
        if (c.rewritten) {
            EXPECT_EQ(text.find("[General\n"), std::string::npos) << text;
            EXPECT_EQ(testing::RunKorvale({"settings", "get", "numNNDist"}, dir).err, "");
        } else {
            EXPECT_EQ(text, "[General\nnumNNDist=7\n");
        }
        fs::remove(dir.file("granite.Korvale"));
    }
}

// A store that is there but cannot be read at all (a folder in its place,
// a file without read permission) is said like a damaged one, naming the
// file, and never taken silently for the defaults; so is a --settings file.
// Root reads a file whatever its mode, so root runs that case as "nobody".
TEST_F(SettingsReliability, AnUnreadableStoreIsSaid) {
    const std::string path = UserStorePath();
    struct Case {
        const char* name;
        std::string reason;
        bool asFolder;
    } cases[] = {
        {"a folder", "it is a folder, not a file", true},
        {"no permission", "Permission denied", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Root reads a file whatever its mode: that case runs as nobody.
        std::vector<std::string> as;
        if (!c.asFolder && geteuid() == 0) {
            if (system("setpriv --reuid=65534 --regid=65534 --clear-groups true") != 0) continue;
            as = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
            chmod(dir.path().c_str(), 0777);
        }
        fs::create_directories(fs::path(path).parent_path());
        fs::remove_all(path);
        if (c.asFolder) {
            fs::create_directory(path);
        } else {
            std::ofstream(path) << "[General]\nnumNNDist=7\n";
            chmod(path.c_str(), 0);
        }
        const std::string damage = "the settings file " + path + " cannot be read: " + c.reason;
        struct Said {
            std::vector<std::string> args;
            int status;
            std::string said;
        } runs[] = {
            {{"settings", "list"}, 0, damage + "; the defaults are used."},
            {{"settings", "get", "numNNDist"}, 0, damage + "; the defaults are used."},
            {{"run", "--quiet", "--set", "numEnvelopeRuns=0", "--set", "MCReps=200", example},
             0,
             damage + "; the defaults are used for this run."},
            {{"run", "--quiet", "--settings", path, example},
             2,
             c.asFolder ? "--settings: File is actually a directory: " + path
                        : "korvale run: --settings: " + damage + "\n"},
        };
        for (const Said& r : runs) {
            SCOPED_TRACE(r.args[1]);
            std::vector<std::string> argv = as;
            argv.push_back(testing::KorvaleBinary().string());
            argv.insert(argv.end(), r.args.begin(), r.args.end());
            testing::ChildResult run = testing::RunChild(argv, dir);
            EXPECT_EQ(run.status, r.status) << run.err;
            EXPECT_EQ(Count(run.err, r.said), 1u) << run.err;
            fs::remove(dir.file("granite.Korvale"));
        }
        chmod(path.c_str(), 0600);
        fs::remove_all(path);
    }
}

// Many `korvale settings set` processes at once, each changing its own key
// of one store: every value arrives. Rounds after the first change integers
// to values of the same length, so a writer's stale view of the file cannot
// show in its size.
TEST_F(SettingsReliability, ConcurrentChangesOfTheStoreLoseNothing) {
    if (!fs::exists(testing::KorvaleBinary())) GTEST_SKIP() << "no korvale program";
    std::vector<const SettingInfo*> keys;
    for (const SettingInfo& info : SettingsTable())
        if (info.type == SettingType::Int16 && DocumentedChoices(info.key).empty() &&
            keys.size() < 16)
            keys.push_back(&info);
    for (const SettingInfo& info : SettingsTable())
        if (info.type == SettingType::Bool && keys.size() < 24) keys.push_back(&info);
    auto valueFor = [](const SettingInfo& info, int round) {
        return info.type == SettingType::Bool ? std::string(round % 2 ? "YES" : "NO")
                                              : std::to_string(7 + round);
    };
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        std::vector<pid_t> children;
        for (const SettingInfo* info : keys)
            children.push_back(testing::StartChild({testing::KorvaleBinary().string(), "settings",
                                                    "set", info->key, valueFor(*info, round)},
                                                   "/dev/null",
                                                   dir.file(std::string("err-") + info->key)));
        for (pid_t child : children) EXPECT_EQ(testing::WaitForChild(child), 0);
        SettingsStore store;
        for (const SettingInfo* info : keys)
            EXPECT_EQ(store.currentText(*info), valueFor(*info, round))
                << info->key << ": " << TempDir::read(dir.file(std::string("err-") + info->key));
    }
}

}  // namespace
}  // namespace korvale
