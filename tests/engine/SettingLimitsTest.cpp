// Every setting's limits from its meaning: the defaults and the golden
// settings lie inside them, every numeric setting is accounted for, and the
// README's table states each limit as the program applies it.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "engine/SettingRanges.h"
#include "engine/SettingsTable.h"

namespace korvale {
namespace {

// Numeric settings of which every value the field holds has a meaning.
const std::set<std::string> kWholeField = {"seed", "shaveSmLg", "observabilityMethod"};

// The loop goes from settings to limits, so it catches a new numeric setting that nobody
// classified. Booleans leave early and must have no limits.
TEST(SettingLimits, EveryNumericSettingHasLimitsChoicesOrAWholeField) {
    int numeric = 0;
    for (const SettingInfo& info : SettingsTable()) {
        if (info.type == SettingType::Bool) {
            EXPECT_EQ(MeaningLimits(info.key), nullptr) << info.key;
            continue;
        }
        ++numeric;
        // Each of the three terms is 0 or 1, so a sum of 0 means an unclassified setting and 2
        // means one classified twice. For seed the expected sum is 0 + 0 + 1.
        const int ways = (MeaningLimits(info.key) != nullptr) +
                         !DocumentedChoices(info.key).empty() + kWholeField.count(info.key);
        EXPECT_EQ(ways, 1) << info.key;
    }
    EXPECT_EQ(numeric, 34);
    EXPECT_EQ(SettingsTable().size(), 63u);
    // The reverse direction: a limits row whose key names no setting would go unnoticed in the
    // loop above.
    for (const SettingLimits& l : MeaningLimitsTable()) EXPECT_NE(FindSetting(l.key), nullptr);
}

TEST(SettingLimits, TheDefaultsAndTheGoldenSettingsAreInside) {
    for (const SettingInfo& info : SettingsTable())
        EXPECT_EQ(SettingRangeProblem(info, info.defaultText), "") << info.key;
    EXPECT_EQ(RecordRangeProblem(DefaultPrefs()), "");
    std::ifstream golden(std::string(KORVALE_TEST_DATA) + "/golden/golden.ini");
    int read = 0;
    for (std::string line; std::getline(golden, line);) {
        const std::size_t eq = line.find('=');
        // Lines without an equals sign and lines starting with a semicolon hold no setting.
        if (eq == std::string::npos || line[0] == ';') continue;
        const SettingInfo* info = FindSetting(line.substr(0, eq));
        ASSERT_NE(info, nullptr) << line;
        EXPECT_EQ(SettingRangeProblem(*info, line.substr(eq + 1)), "") << line;
        ++read;
    }
    // A file that failed to open would give no lines and pass the loop unchecked, so at least four
    // settings must have been read.
    EXPECT_GT(read, 3);
}

TEST(SettingLimits, ARecordOutsideItsLimitsIsNamed) {
    PrefStruct prefs = DefaultPrefs();
    prefs.confidence = 0;
    EXPECT_EQ(RecordRangeProblem(prefs),
              "setting confidence: 0 is not in its range (1 to 100: a percentage)");
    prefs = DefaultPrefs();
    prefs.testDistanceInterval = -1;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // The blank after -1 keeps a longer number from matching.
    EXPECT_EQ(RecordRangeProblem(prefs).rfind("setting testDistanceInterval: -1 ", 0), 0u);
}

TEST(SettingLimits, TheReadmeStatesEachLimit) {
    std::ifstream in(std::string(KORVALE_TEST_DATA) + "/../../README.md");
    std::stringstream text;
    text << in.rdbuf();
    const std::string readme = text.str();
    for (const SettingLimits& l : MeaningLimitsTable()) {
        const std::string row =
            std::string("| `") + l.key + "` | " + LimitsText(l) + " | " + l.reason + " |";
        // The row must match to the character, blanks included, so a changed limit or reason needs
        // the same change in the README.
        EXPECT_NE(readme.find(row), std::string::npos) << row;
    }
}

}  // namespace
}  // namespace korvale
