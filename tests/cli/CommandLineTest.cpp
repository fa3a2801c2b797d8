/*
 * Runs command lines through Invoke and checks the exit status, the standard output and the
 * standard error. The first two tests cover refused arguments and settings files, the third help
 * and version, and the rest the settings subcommands. Those last tests depend on stored state:
 * what one Invoke sets, a later Invoke, a SettingsStore or a raw QSettings must find, so the order
 * of steps inside a test matters.
 */
#include <gtest/gtest.h>

#include "CliFixture.h"
#include "engine/SettingsTable.h"
#include "store/SettingsStore.h"
#include "support/Text.h"

namespace korvale {
namespace {

using korvale::testing::CliTest;
using korvale::testing::Invoke;
using korvale::testing::Lines;
using korvale::testing::TempDir;

using korvale::testing::Contains;

// A file that exists, for the parser's checks (never analysed here).
class CommandLine : public CliTest {
  protected:
    // Must stay above dataset: members are initialized in declaration order, and the initializer
    // of dataset calls dir.write.
    TempDir dir;
    std::string dataset = dir.write("d.Int", "title\n");
};

TEST_F(CommandLine, UsageErrorsExitWithTwoAndSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* mentioned;  // a text the message must contain
    };
    // Only a path: nothing is written there. In the --holes and --settings rows the dataset does
    // exist, so the message can only be about the option's file.
    const std::string missing = dir.file("missing.Int");
    const Case cases[] = {
        {{}, "command"},
        {{"frobnicate"}, "frobnicate"},
        {{"run"}, "DATASET"},
        {{"run", missing}, "missing.Int"},
        {{"run", "--holes", missing, dataset}, "missing.Int"},
        {{"run", "--settings", missing, dataset}, "missing.Int"},
        {{"run", "--bounds-error", "maybe", dataset}, "maybe"},
        {{"run", "--frob", dataset}, "--frob"},
        {{"run", "--set", "noSuchKey=1", dataset}, "noSuchKey"},
        {{"run", "--set", "numEnvelopeRuns=lots", dataset}, "numEnvelopeRuns"},
        {{"run", "--set", "verbose", dataset}, "KEY=VALUE"},
        {{"run", "--set", "=3", dataset}, "KEY=VALUE"},
        {{"settings"}, "subcommand"},
        {{"settings", "get"}, "KEY"},
        {{"settings", "get", "noSuchKey"}, "noSuchKey"},
        {{"settings", "set", "seed"}, "VALUE"},
        {{"settings", "set", "noSuchKey", "1"}, "noSuchKey"},
        {{"settings", "set", "seed", "abc"}, "seed"},
        {{"settings", "set", "doShave", "perhaps"}, "doShave"},
        {{"settings", "list", "extra"}, "extra"},
    };
    for (const Case& c : cases) {
        auto result = Invoke(c.args);
        std::string shown;
        // Rebuilds the command line for the failure message, since all rows share the two checks
        // below; the row without arguments shows as blank.
        for (const std::string& a : c.args) shown += a + " ";
        EXPECT_EQ(result.status, 2) << shown << "\n" << result.err;
        EXPECT_TRUE(Contains(result.err, c.mentioned)) << shown << "\n" << result.err;
    }
}

TEST_F(CommandLine, BadSettingsFilesAreUsageErrorsNamingTheKey) {
    // The second text has no section header. The third puts seed, a key the settings command
    // accepts, under another section, and the message must then name it with its section,
    // Other/seed.
    const std::pair<const char*, const char*> cases[] = {
        {"[General]\nnumEnvelopeRuns=3\nnoSuchKey=1\n", "noSuchKey"},
        {"crit1Factor=high\n", "crit1Factor"},
        {"[Other]\nseed=3\n", "Other/seed"},
    };
    for (const auto& [text, key] : cases) {
        std::string file = dir.write("s.ini", text);
        auto result = Invoke({"run", "--settings", file, dataset});
        EXPECT_EQ(result.status, 2) << text;
        EXPECT_TRUE(Contains(result.err, key)) << result.err;
        EXPECT_TRUE(Contains(result.err, file)) << result.err;
    }
}

TEST_F(CommandLine, HelpAndVersion) {
    auto version = Invoke({"--version"});
    EXPECT_EQ(version.status, 0);
    // The three parts join into one literal at compile time, so KORVALE_PROJECT_VERSION must be
    // defined as a quoted string.
    EXPECT_EQ(version.out, "korvale " KORVALE_PROJECT_VERSION "\n");

    auto help = Invoke({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* part : {"run", "settings", "--version"})
        EXPECT_TRUE(Contains(help.out, part)) << part;

    auto runHelp = Invoke({"run", "--help"});
    EXPECT_EQ(runHelp.status, 0);
    for (const char* part :
         {"DATASET", "--holes", "--set", "--settings", "--log-dir", "--bounds-error",
          "--save-simulations", "--quiet", "beside each dataset", "_Log.txt", "Exit status",
          "3 the run was stopped", "Ctrl-C"})
        EXPECT_TRUE(Contains(runHelp.out, part)) << part << "\n" << runHelp.out;

    auto settingsHelp = Invoke({"settings", "--help"});
    EXPECT_EQ(settingsHelp.status, 0);
    for (const char* part : {"list", "get", "set", "restore-defaults", "Korvale.conf"})
        EXPECT_TRUE(Contains(settingsHelp.out, part)) << part;
}

TEST_F(CommandLine, SettingsListShowsAllSixtyThreeInTableOrder) {
    auto result = Invoke({"settings", "list"});
    ASSERT_EQ(result.status, 0) << result.err;
    auto lines = Lines(result.out);
    auto table = SettingsTable();
    // Stops the test on a mismatch, because the loop uses one index for both lists.
    ASSERT_EQ(lines.size(), table.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Each line is key, current value, default. The default text stands in both places, so the
        // test needs settings in which nothing has been changed.
        std::string expected =
            std::string(table[i].key) + "\t" + table[i].defaultText + "\t" + table[i].defaultText;
        EXPECT_EQ(lines[i], expected);
    }
    // The loop would still pass if the table itself were reordered; these fixed positions would
    // not. Indexes count from zero, so crit1Factor is the 56th line.
    EXPECT_EQ(lines[55], "crit1Factor\t0.85\t0.85");
    EXPECT_EQ(lines[61], "VFPercent\t10\t10");
}

TEST_F(CommandLine, SettingsSetGetAndRestoreDefaults) {
    struct Case {
        const char* key;
        const char* value;
        // What get prints after the set. It can differ from the text given: yes is shown as YES
        // and false as NO.
        const char* current;
    };
    const Case cases[] = {
        {"numEnvelopeRuns", "7", "7"}, {"verbose", "yes", "YES"}, {"doQuadrat", "false", "NO"},
        {"crit1Factor", "0.3", "0.3"}, {"seed", "42", "42"},
    };
    for (const Case& c : cases) {
        auto set = Invoke({"settings", "set", c.key, c.value});
        EXPECT_EQ(set.status, 0) << c.key << ": " << set.err;
        auto get = Invoke({"settings", "get", c.key});
        EXPECT_EQ(get.status, 0);
        EXPECT_EQ(get.out, std::string(c.current) + "\n") << c.key;
    }
    auto lines = Lines(Invoke({"settings", "list"}).out);
    ASSERT_EQ(lines.size(), 63u);
    // Current value and default now differ: 7 was set above, and 100 remains the default.
    EXPECT_EQ(lines[39], "numEnvelopeRuns\t7\t100");
    EXPECT_EQ(lines[23], "verbose\tYES\tNO");

    // A value its field cannot hold is refused and nothing is stored.
    auto wide = Invoke({"settings", "set", "quadratNumPlacings", "40000"});
    // 40000 is above 32767, the largest signed 16-bit value. The get below still prints 1000, so
    // the refusal came before any write.
    EXPECT_EQ(wide.status, 2);
    EXPECT_TRUE(Contains(wide.err, "does not fit its 16-bit field")) << wide.err;
    EXPECT_EQ(Invoke({"settings", "get", "quadratNumPlacings"}).out, "1000\n");

    auto restore = Invoke({"settings", "restore-defaults"});
    EXPECT_EQ(restore.status, 0) << restore.err;
    auto table = SettingsTable();
    lines = Lines(Invoke({"settings", "list"}).out);
    ASSERT_EQ(lines.size(), table.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], std::string(table[i].key) + "\t" + table[i].defaultText + "\t" +
                                table[i].defaultText);
    // Restoring wrote every key into the user's own settings.
    SettingsStore store;
    // The listing above can't tell a stored default from one filled in for an absent key, so the
    // store itself is asked.
    for (const SettingInfo& info : table) EXPECT_TRUE(store.storedText(info.key)) << info.key;
}

TEST_F(CommandLine, AnUnreadableStoredValueIsShownAndReported) {
    {
        // The block ends the store's life before QSettings opens the same key below.
        SettingsStore store;
        store.setText("overlap", "5");
        store.sync();
    }
    {
        // Writes past SettingsStore, to plant a text that is no number. The scope and the two
        // names must lead to the settings the command reads, or the list would not show the bad
        // value.
        QSettings raw(QSettings::NativeFormat, QSettings::UserScope, "Korvale", "Korvale");
        raw.setValue("overlap", "half");
        raw.sync();
    }
    auto list = Invoke({"settings", "list"});
    // Status 1, not the 2 of a usage error: the command line was right and the stored data was
    // not. The list is still printed, with a question mark for the current value and the default
    // intact.
    EXPECT_EQ(list.status, 1);
    EXPECT_TRUE(Contains(list.out, "overlap\t?\t50\n")) << list.out;
    EXPECT_TRUE(Contains(list.err, "overlap")) << list.err;
    EXPECT_EQ(Invoke({"settings", "get", "overlap"}).status, 1);
}

}  // namespace
}  // namespace korvale
