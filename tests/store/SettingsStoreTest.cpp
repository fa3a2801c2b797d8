/*
 * Checks how settings travel between text, the INI file read through QSettings, and the PrefStruct
 * a run uses. Tests prepare a file either with raw values or through a SettingsStore, then open a
 * fresh store on it to see what really reached the disk. Front-end choices share the file but stay
 * out of the settings table. The last test uses the user's default store, which depends on the
 * configuration folder being redirected before main starts.
 */
#include <gtest/gtest.h>

#include <QSettings>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/SettingsTable.h"
#include "store/SettingsStore.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using korvale::testing::TempDir;

// The user's store must live in a folder of the test's own; QSettings reads
// XDG_CONFIG_HOME once per process, so it is set before any test runs.
TempDir& ConfigHome() {
    // A function-local static is built on first use, so it is ready when the initializer below
    // asks for its path.
    static TempDir dir;
    return dir;
}
// The constant exists for its initializer, which runs during static initialization. The last
// argument of setenv replaces a value already in the environment.
const bool kConfigHomeSet = [] {
    setenv("XDG_CONFIG_HOME", ConfigHome().path().c_str(), 1);
    return true;
}();

class SettingsStoreTest : public ::testing::Test {
  protected:
    TempDir dir;
    // Uses dir, so it must stay declared after it.
    std::string ini = dir.file("store.ini");

    // Writes raw values the way another program (or a hand edit) might.
    void writeRaw(std::initializer_list<std::pair<const char*, QVariant>> values) {
        QSettings raw(QString::fromStdString(ini), QSettings::IniFormat);
        for (const auto& [key, value] : values) raw.setValue(key, value);
        // Writes the values out, so a store opened next on the same path finds them.
        raw.sync();
    }
    std::string fileText() const { return TempDir::read(ini); }
};

TEST_F(SettingsStoreTest, AnEmptyStoreGivesTheDefaults) {
    SettingsStore store(ini);
    PrefStruct prefs = store.prefStruct();
    PrefStruct defaults = DefaultPrefs();
    for (const SettingInfo& info : SettingsTable()) {
        EXPECT_FALSE(store.storedText(info.key).has_value()) << info.key;
        EXPECT_EQ(store.currentText(info), info.defaultText) << info.key;
        EXPECT_EQ(PrefFieldText(prefs, info), PrefFieldText(defaults, info)) << info.key;
    }
    // The default text is 0.85, but the field passes through single precision, and the nearest
    // float widened to double is 0.8500000238418579.
    EXPECT_EQ(prefs.crit1Factor, 0.8500000238418579);
}

TEST_F(SettingsStoreTest, ReadsBooleansIntegersAndRealsWhateverWroteThem) {
    writeRaw({{"doQuadrat", QString("NO")},
              {"doOthers", QString("false")},
              {"doRandomPt", false},
              {"verbose", QString("YES")},
              {"outputHull", QString("true")},
              {"outputCrystals", QString("1")},
              {"doShave", true},
              {"quadratNumPlacings", 40000},
              {"numEnvelopeRuns", QString("12")},
              {"seed", QString("4294967297")},
              {"EpanecnikovCVal", QString("0.1")},
              {"crit2Factor", 2.5}});
    PrefStruct p = SettingsStore(ini).prefStruct();
    EXPECT_FALSE(p.doQuadrat);
    EXPECT_FALSE(p.doOthers);
    EXPECT_FALSE(p.doRandomPt);
    EXPECT_TRUE(p.verbose);
    EXPECT_TRUE(p.outputHull);
    EXPECT_TRUE(p.outputCrystals);
    EXPECT_TRUE(p.doShave);
    // Integers wrap to 16 bits here: 40000 - 65536 = -25536.
    EXPECT_EQ(p.quadratNumPlacings, -25536);
    EXPECT_EQ(p.numEnvelopeRuns, 12);
    // 4294967297 is 2^32 + 1, so only the 1 is left after narrowing.
    EXPECT_EQ(p.seed, 1);
    // Rounded to single precision like crit1Factor, while 2.5 below is exactly representable and
    // stays unchanged.
    EXPECT_EQ(p.EpanecnikovCVal, 0.10000000149011612);
    EXPECT_EQ(p.crit2Factor, 2.5);
    EXPECT_TRUE(p.doLMcfPcf);  // untouched keys keep their defaults
}

TEST_F(SettingsStoreTest, SetTextStoresCanonicalForms) {
    struct Case {
        const char* key;
        const char* given;
        const char* inFile;   // the line the INI file holds afterwards
        const char* current;  // what a run sees
    };
    // Real values are stored in the short text that reads back to the same float, so
    // 0.8500000238418579 becomes 0.85. Booleans are true or false in the file but YES or NO to a
    // run.
    const Case cases[] = {
        {"verbose", "yes", "verbose=true", "YES"},
        {"doQuadrat", "0", "doQuadrat=false", "NO"},
        {"numEnvelopeRuns", "7", "numEnvelopeRuns=7", "7"},
        {"overlap", "+37", "overlap=37", "37"},
        {"crit1Factor", "0.8500000238418579", "crit1Factor=0.85", "0.85"},
        {"maxAspectRatio", "1e3", "maxAspectRatio=1000", "1000"},
    };
    {
        SettingsStore store(ini);
        for (const Case& c : cases) store.setText(c.key, c.given);
        ASSERT_TRUE(store.sync());
    }
    std::string text = fileText();
    SettingsStore reopened(ini);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // The line break is part of the search, so numEnvelopeRuns=7 cannot match a longer number
        // such as 70.
        EXPECT_NE(text.find(std::string(c.inFile) + "\n"), std::string::npos) << text;
        EXPECT_EQ(reopened.currentText(*FindSetting(c.key)), c.current);
    }
}

TEST_F(SettingsStoreTest, SetTextRefusesUnknownKeysAndUnreadableValues) {
    SettingsStore store(ini);
    // Among the refused values are a decimal comma, an empty text, and a fraction for an integer
    // setting, which is not truncated.
    const std::pair<const char*, const char*> bad[] = {
        {"noSuchSetting", "1"}, {"numEnvelopeRuns", "lots"},
        {"verbose", "perhaps"}, {"crit1Factor", "0,85"},
        {"seed", ""},           {"overlap", "3.7"},
        {"confidence", "0.95"}};
    for (const auto& [key, value] : bad) {
        try {
            store.setText(key, value);
            // Records the failure without leaving the test, so the remaining pairs are still
            // tried.
            ADD_FAILURE() << key << " = " << value << " was accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find(key), std::string::npos) << e.what();
        }
        // A refused value must leave no trace, not even one held in memory before a sync.
        EXPECT_FALSE(store.storedText(key).has_value()) << key;
    }
}

TEST_F(SettingsStoreTest, AnUnreadableStoredValueIsReportedByKey) {
    writeRaw({{"numNNDist", QString("six")}});
    SettingsStore store(ini);
    // Opening the store succeeds; the bad text is found only when it is read. It is reported and
    // not quietly replaced by the default.
    EXPECT_THROW(store.currentText(*FindSetting("numNNDist")), std::invalid_argument);
    try {
        store.prefStruct();
        FAIL() << "the unreadable value was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("numNNDist"), std::string::npos) << e.what();
    }
}

TEST_F(SettingsStoreTest, RestoreDefaultsWritesEveryDefault) {
    writeRaw({{"doQuadrat", QString("NO")},
              {"numEnvelopeRuns", 3},
              {"crit1Factor", QString("0.5")},
              {"verbose", QString("YES")}});
    {
        SettingsStore store(ini);
        store.restoreDefaults();
        ASSERT_TRUE(store.sync());
    }
    SettingsStore store(ini);
    for (const SettingInfo& info : SettingsTable()) {
        // Restoring writes each default explicitly instead of removing keys, unlike the empty
        // store, where storedText gives nothing.
        EXPECT_TRUE(store.storedText(info.key).has_value()) << info.key;
        EXPECT_EQ(store.currentText(info), info.defaultText) << info.key;
    }
    std::string text = fileText();
    for (const char* line : {"includeMeanCSD=false\n", "doQuadrat=true\n", "numEnvelopeRuns=100\n",
                             "crit1Factor=0.85\n", "maxAspectRatio=1000\n", "maxValueMeanCSD=3\n",
                             "observabilityPercent=1\n", "testDistanceInterval=0.05\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(store.prefStruct().crit1Factor, 0.8500000238418579);
}

TEST_F(SettingsStoreTest, ListsEveryStoredKeyKnownOrNot) {
    writeRaw({{"seed", 5}, {"mystery", 1}, {"Other/seed", 2}});
    auto keys = SettingsStore(ini).storedKeys();
    // Sorted because the order of the keys is not part of the check. Capital letters come before
    // small ones in byte order, so Other/seed is first.
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"Other/seed", "mystery", "seed"}));
}

// The distance-functions check box lives in the store but outside the
// settings table: it survives Restore Defaults and reads any boolean form.
TEST_F(SettingsStoreTest, TheDistanceFunctionsChoiceIsAFrontEndSetting) {
    EXPECT_FALSE(SettingsStore(ini).distanceFunctions());
    {
        SettingsStore store(ini);
        store.setDistanceFunctions(true);
        // Called after the choice is set, so a restore that touched front-end keys would lose it.
        store.restoreDefaults();
        ASSERT_TRUE(store.sync());
    }
    EXPECT_TRUE(SettingsStore(ini).distanceFunctions());
    // The key has to follow its section header directly, which shows that it is in the FrontEnd
    // group and not among the settings.
    EXPECT_NE(fileText().find("[FrontEnd]\ndistanceFunctions=true"), std::string::npos)
        << fileText();
    // Having no table entry is what keeps the key out of a restore, which works through the
    // table's settings.
    EXPECT_EQ(FindSetting("distanceFunctions"), nullptr);
    EXPECT_TRUE(SettingsStore::IsFrontEndKey("FrontEnd/distanceFunctions"));
    EXPECT_FALSE(SettingsStore::IsFrontEndKey("doQuadrat"));
    // Text forms are written behind the store's back, and each check opens a new store to read
    // them.
    writeRaw({{"FrontEnd/distanceFunctions", QString("NO")}});
    EXPECT_FALSE(SettingsStore(ini).distanceFunctions());
    writeRaw({{"FrontEnd/distanceFunctions", QString("YES")}});
    EXPECT_TRUE(SettingsStore(ini).distanceFunctions());
}

TEST_F(SettingsStoreTest, TheEarlierNullModelChoiceIsAFrontEndSetting) {
    EXPECT_FALSE(SettingsStore(ini).moveBoundaryCrystals());
    {
        SettingsStore store(ini);
        store.setMoveBoundaryCrystals(true);
        store.restoreDefaults();
        ASSERT_TRUE(store.sync());
    }
    EXPECT_TRUE(SettingsStore(ini).moveBoundaryCrystals());
    // The two front-end choices are independent: setting one leaves the other at its default of
    // false.
    EXPECT_FALSE(SettingsStore(ini).distanceFunctions());
    EXPECT_NE(fileText().find("moveBoundaryCrystals=true"), std::string::npos) << fileText();
    EXPECT_EQ(FindSetting("moveBoundaryCrystals"), nullptr);
    writeRaw({{"FrontEnd/moveBoundaryCrystals", QString("NO")}});
    EXPECT_FALSE(SettingsStore(ini).moveBoundaryCrystals());
}

TEST(UserSettingsStore, LivesInTheConfigFolder) {
    // Without a path the store opens the user's own file, which the redirected XDG_CONFIG_HOME
    // places in the temporary folder.
    SettingsStore store;
    EXPECT_EQ(store.fileName(), (ConfigHome().path() / "Korvale" / "Korvale.conf").string());
    store.setText("numEnvelopeRuns", "9");
    ASSERT_TRUE(store.sync());
    // Read from the file itself, so it proves that sync wrote the value and did not just keep it
    // in memory.
    EXPECT_NE(TempDir::read(store.fileName()).find("numEnvelopeRuns=9"), std::string::npos);
}

}  // namespace
}  // namespace korvale
