/*
 * Checks the settings table, the conversion between stored texts and record fields, and the
 * default values registered and restored from them. A hand-written list of keys, types and default
 * texts is the common yardstick: the table, the default record and the registered defaults are
 * each compared with it, mostly position by position, so its order matters as much as its content.
 * Conversions are tested by writing a text into a fresh record and reading the field back as text.
 * The restoring tests follow the registered defaults one step further, into typed values and the
 * log lines written on the way.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "core/Rand48.h"
#include "engine/SettingsDefaults.h"
#include "engine/SettingsTable.h"

namespace korvale {
namespace {

// The 63 settings written out by hand, independently of the table: key,
// type and default text, in the record's order.
struct ExpectedSetting {
    const char* key;
    SettingType type;
    const char* defaultText;
};

// The order is part of the expectation: 29 booleans, 18 16-bit integers, 2 32-bit integers and 14
// doubles. Tests below also use fixed positions, such as 39, 55 and 57, so a row inserted before
// those moves them and the numbers must follow.
constexpr ExpectedSetting kExpected[] = {
    {"includeMeanCSD", SettingType::Bool, "NO"},
    {"includeMaxCSD", SettingType::Bool, "NO"},
    {"includeLogCSD", SettingType::Bool, "NO"},
    {"includeRegCSD", SettingType::Bool, "NO"},
    {"doQuadrat", SettingType::Bool, "YES"},
    {"doOthers", SettingType::Bool, "YES"},
    {"doRandomPt", SettingType::Bool, "YES"},
    {"outputSigmas", SettingType::Bool, "NO"},
    {"outputCrystals", SettingType::Bool, "NO"},
    {"outputHull", SettingType::Bool, "NO"},
    {"outputKorvale", SettingType::Bool, "YES"},
    {"doImpingement", SettingType::Bool, "YES"},
    {"doLMcfPcf", SettingType::Bool, "YES"},
    {"inflateBBox", SettingType::Bool, "NO"},
    {"doShave", SettingType::Bool, "NO"},
    {"keepAspectRatios", SettingType::Bool, "YES"},
    {"observabilityFilter", SettingType::Bool, "YES"},
    {"ShaveSave", SettingType::Bool, "NO"},
    {"discardNegs", SettingType::Bool, "YES"},
    {"useRaeburn", SettingType::Bool, "NO"},
    {"useVolume", SettingType::Bool, "NO"},
    {"matchVF", SettingType::Bool, "NO"},
    {"makeDCEnv", SettingType::Bool, "NO"},
    {"verbose", SettingType::Bool, "NO"},
    {"playSoundWhenDone", SettingType::Bool, "YES"},
    {"matchPDF", SettingType::Bool, "NO"},
    {"exscribedPrimitive", SettingType::Bool, "YES"},
    {"specifyTestDistance", SettingType::Bool, "NO"},
    {"applyObservabilityFilter", SettingType::Bool, "YES"},
    {"numClassesMeanCSD", SettingType::Int16, "63"},
    {"numClassesMaxCSD", SettingType::Int16, "63"},
    {"numClassesLogCSD", SettingType::Int16, "63"},
    {"quadratNumPlacings", SettingType::Int16, "1000"},
    {"quadratNumReps", SettingType::Int16, "10"},
    {"RPNumPlacings", SettingType::Int16, "1000"},
    {"RPNumReps", SettingType::Int16, "10"},
    {"numNNDist", SettingType::Int16, "6"},
    {"numCFOffsetVolPts", SettingType::Int16, "500"},
    {"sampleShape", SettingType::Int16, "1"},
    {"numEnvelopeRuns", SettingType::Int16, "100"},
    {"shaveXYZ", SettingType::Int16, "0"},
    {"direction", SettingType::Int16, "1"},
    {"minPopulation", SettingType::Int16, "200"},
    {"confidence", SettingType::Int16, "96"},
    {"overlap", SettingType::Int16, "50"},
    {"shaveSmLg", SettingType::Int16, "0"},
    {"observabilityMethod", SettingType::Int16, "1"},
    {"seed", SettingType::Int32, "1234567"},
    {"MCReps", SettingType::Int32, "5000"},
    {"maxValueMeanCSD", SettingType::Double, "3"},
    {"deltaLRegCSD", SettingType::Double, "0.1"},
    {"impingementMeanErr", SettingType::Double, "0.1"},
    {"impingementMaxErr", SettingType::Double, "20"},
    {"EpanecnikovCVal", SettingType::Double, "0.1"},
    {"testDistanceInterval", SettingType::Double, "0.05"},
    {"crit1Factor", SettingType::Double, "0.85"},
    {"crit2Factor", SettingType::Double, "3"},
    {"observabilityPercent", SettingType::Double, "1"},
    {"shaveIncrement", SettingType::Double, "10"},
    {"minPercent", SettingType::Double, "10"},
    {"maxAspectRatio", SettingType::Double, "1000"},
    {"VFPercent", SettingType::Double, "10"},
    {"shrinkExscribedPrimitive", SettingType::Double, "0"},
};

// The key must name a row of the table. The result refers to the table's own row, not to a copy,
// and an unknown key is recorded as a failure under its name.
const SettingInfo& Setting(const char* key) {
    const SettingInfo* info = FindSetting(key);
    EXPECT_NE(info, nullptr) << key;
    return *info;
}

// Where a setting's field lies inside the record.
std::ptrdiff_t FieldOffset(const PrefStruct& prefs, const SettingInfo& info) {
    // Measuring in bytes from the start of the record lets fields of different types be compared
    // by position, which their typed pointers would not allow.
    const char* base = reinterpret_cast<const char*>(&prefs);
    const void* field = nullptr;
    // Only the member pointer belonging to the row's type may be applied, since the other three
    // are null. A new setting type needs its own case here, or the field stays null and the offset
    // is meaningless.
    switch (info.type) {
        case SettingType::Bool:
            field = &(prefs.*info.boolField);
            break;
        case SettingType::Int16:
            field = &(prefs.*info.int16Field);
            break;
        case SettingType::Int32:
            field = &(prefs.*info.int32Field);
            break;
        case SettingType::Double:
            field = &(prefs.*info.doubleField);
            break;
    }
    return reinterpret_cast<const char*>(field) - base;
}

TEST(SettingsTable, HasTheSixtyThreeSettingsInRecordOrder) {
    auto table = SettingsTable();
    // This has to stop the test on a mismatch, because the loop runs to the table's size and
    // indexes the expected list with the same number.
    ASSERT_EQ(table.size(), std::size(kExpected));
    // Only the addresses of its fields are used, never their values, so the record needs no
    // defaults.
    PrefStruct prefs;
    // The first field may lie at offset 0, so the starting value has to be below that for the
    // strict comparison to hold.
    std::ptrdiff_t lastOffset = -1;
    for (std::size_t i = 0; i < table.size(); ++i) {
        SCOPED_TRACE(kExpected[i].key);
        EXPECT_STREQ(table[i].key, kExpected[i].key);
        EXPECT_EQ(table[i].type, kExpected[i].type);
        EXPECT_STREQ(table[i].defaultText, kExpected[i].defaultText);
        // Comparing addresses shows that the lookup returns this very row. It would also expose a
        // duplicate key, as two rows cannot both be the one found.
        EXPECT_EQ(FindSetting(kExpected[i].key), &table[i]);
        // Exactly the member pointer of the row's type is set, and the
        // fields follow one another in the table's order.
        int pointers = (table[i].boolField != nullptr) + (table[i].int16Field != nullptr) +
                       (table[i].int32Field != nullptr) + (table[i].doubleField != nullptr);
        EXPECT_EQ(pointers, 1);
        std::ptrdiff_t offset = FieldOffset(prefs, table[i]);
        // Strictly greater rules out two rows sharing a field as well as rows out of order, for
        // example after a member pointer was copied from the row above.
        EXPECT_GT(offset, lastOffset);
        lastOffset = offset;
    }
}

// Keys match exactly: a different case, a trailing blank or an empty key finds nothing, though
// doQuadrat, seed and MCReps exist.
TEST(SettingsTable, UnknownKeysAreNotFound) {
    for (const char* key : {"", "nope", "doquadrat", "DoQuadrat", "seed ", "mcReps"})
        EXPECT_EQ(FindSetting(key), nullptr) << '"' << key << '"';
}

TEST(SettingsTable, DefaultRecordMatchesTheTableAtSinglePrecision) {
    PrefStruct p = DefaultPrefs();
    EXPECT_FALSE(p.includeMeanCSD);
    EXPECT_TRUE(p.doQuadrat);
    EXPECT_TRUE(p.applyObservabilityFilter);
    EXPECT_FALSE(p.verbose);
    EXPECT_EQ(p.numClassesMeanCSD, 63);
    EXPECT_EQ(p.numEnvelopeRuns, 100);
    EXPECT_EQ(p.observabilityMethod, 1);
    EXPECT_EQ(p.seed, 1234567);
    EXPECT_EQ(p.MCReps, 5000);
    // The doubles hold single-precision values, widened.
    EXPECT_EQ(p.deltaLRegCSD, 0.10000000149011612);
    // The long literal is the single nearest to 0.1 written as a double. Comparing with plain 0.1
    // would fail, while 3, 1000, 1 and 0 below are exact in both precisions.
    EXPECT_EQ(p.EpanecnikovCVal, 0.10000000149011612);
    EXPECT_EQ(p.testDistanceInterval, 0.05000000074505806);
    EXPECT_EQ(p.crit1Factor, 0.8500000238418579);
    EXPECT_EQ(p.maxValueMeanCSD, 3.0);
    EXPECT_EQ(p.maxAspectRatio, 1000.0);
    EXPECT_EQ(p.observabilityPercent, 1.0);
    EXPECT_EQ(p.shrinkExscribedPrimitive, 0.0);
    // Every field shows its default text again.
    for (const ExpectedSetting& e : kExpected)
        EXPECT_EQ(PrefFieldText(p, Setting(e.key)), e.defaultText) << e.key;
}

// A stored text, the setting it goes into, and the field's text afterwards
// (empty: the text cannot be read for that setting's type).
struct Conversion {
    const char* key;
    const char* stored;
    const char* expected;
};

// Whole numbers too large for the field wrap: 40000 - 65536 gives -25536, -32769 + 65536 gives
// 32767, and 4294967297 - 4294967296 gives 1. Wrapping has an end, though, as 1e30 is refused. For
// doubles 1e50 is refused because it exceeds the largest single, about 3.4e38.
constexpr Conversion kConversions[] = {
    // Booleans: YES/NO, Y/N, true/false in any case, numbers (0 is false).
    {"verbose", "YES", "YES"},
    {"verbose", "yes", "YES"},
    {"verbose", "Y", "YES"},
    {"verbose", "true", "YES"},
    {"verbose", "TRUE", "YES"},
    {"verbose", "1", "YES"},
    {"verbose", "2", "YES"},
    {"verbose", "0.5", "YES"},
    {"verbose", " YES\n", "YES"},
    {"doQuadrat", "NO", "NO"},
    {"doQuadrat", "n", "NO"},
    {"doQuadrat", "false", "NO"},
    {"doQuadrat", "0", "NO"},
    {"doQuadrat", "0.0", "NO"},
    {"doQuadrat", "maybe", ""},
    {"doQuadrat", "", ""},
    {"doQuadrat", "1x", ""},
    // 16-bit: truncated to the low 16 bits; a real text truncated toward 0.
    {"quadratNumPlacings", "40000", "-25536"},
    {"quadratNumPlacings", "65536", "0"},
    {"quadratNumPlacings", "65537", "1"},
    {"quadratNumPlacings", "-32769", "32767"},
    {"quadratNumPlacings", "32767", "32767"},
    {"quadratNumPlacings", "3.9", "3"},
    {"quadratNumPlacings", "-3.9", "-3"},
    {"quadratNumPlacings", "1e3", "1000"},
    {"quadratNumPlacings", "+7", "7"},
    {"quadratNumPlacings", " 42 ", "42"},
    {"quadratNumPlacings", "abc", ""},
    {"quadratNumPlacings", "12abc", ""},
    {"quadratNumPlacings", "1e30", ""},
    {"quadratNumPlacings", "nan", ""},
    {"quadratNumPlacings", "YES", ""},
    // 32-bit: truncated to 32 bits.
    {"seed", "2147483647", "2147483647"},
    {"seed", "2147483648", "-2147483648"},
    {"seed", "4294967297", "1"},
    {"seed", "-1", "-1"},
    {"MCReps", "250.75", "250"},
    // Doubles: single precision, shortest text that reads back the same.
    {"crit1Factor", "0.85", "0.85"},
    {"crit1Factor", "0.8500000238418579", "0.85"},
    {"crit1Factor", "3.0", "3"},
    {"crit1Factor", "1e3", "1000"},
    {"crit1Factor", "-2.5", "-2.5"},
    {"crit1Factor", "+0.25", "0.25"},
    {"crit1Factor", "123456.789", "123456.79"},
    {"crit1Factor", "0.0000001", "0.0000001"},
    {"crit1Factor", "-0", "0"},
    {"crit1Factor", "1,5", ""},
    {"crit1Factor", "inf", ""},
    {"crit1Factor", "nan", ""},
    {"crit1Factor", "1e50", ""},
    {"crit1Factor", "", ""},
};

TEST(SettingsTable, StoredTextsConvertAsTheRecordDoes) {
    for (const Conversion& c : kConversions) {
        SCOPED_TRACE(std::string(c.key) + " <- \"" + c.stored + "\"");
        const SettingInfo& info = Setting(c.key);
        PrefStruct prefs = DefaultPrefs();
        // Taken before the write, so that a refused text can be shown to leave the old value
        // standing rather than a zero or a half-read number.
        const std::string before = PrefFieldText(prefs, info);
        bool read = SetPrefField(prefs, info, c.stored);
        // An empty expectation can stand for a refusal because no accepted text in the list leaves
        // a field whose own text is empty.
        if (*c.expected == '\0') {
            EXPECT_FALSE(read);
            EXPECT_EQ(PrefFieldText(prefs, info), before) << "a failed reading changed the field";
        } else {
            EXPECT_TRUE(read);
            EXPECT_EQ(PrefFieldText(prefs, info), c.expected);
        }
    }
}

TEST(SettingsTable, DoublesAreHeldAtSinglePrecision) {
    PrefStruct prefs;
    const SettingInfo& info = Setting("testDistanceInterval");
    ASSERT_TRUE(SetPrefField(prefs, info, "0.1"));
    EXPECT_EQ(prefs.testDistanceInterval, static_cast<double>(0.1f));
    // Guards against the field keeping the full double: 0.1f widens to about 0.1000000015, which
    // differs from the double 0.1.
    EXPECT_NE(prefs.testDistanceInterval, 0.1);
    ASSERT_TRUE(SetPrefField(prefs, info, "0.123456789"));
    EXPECT_EQ(prefs.testDistanceInterval, static_cast<double>(0.123456789f));
}

TEST(SettingsTable, SingleTextsReadBackAsTheSameSingle) {
    // Shortest texts must still round-trip for values across many magnitudes.
    Rand48 rng(42);
    for (int i = 0; i < 2000; ++i) {
        // The exponent is drawn evenly between -6 and 6, so small and large magnitudes get equal
        // weight; a draw of 0.5 gives 10^0 = 1. Subtracting 0.5 in the next line yields both
        // signs. The fixed seed makes a failing value come up again on the next run.
        double magnitude = std::pow(10.0, -6 + 12 * rng.Next());
        float value = static_cast<float>((rng.Next() - 0.5) * magnitude);
        std::string text = SingleText(value);
        // Texts must be plain decimals, without an exponent, even for very small values.
        EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
        std::optional<double> back = ReadStoredSingle(text);
        ASSERT_TRUE(back.has_value()) << text;
        // The comparison is made between singles, because the text promises to restore the single
        // and not a longer decimal expansion.
        EXPECT_EQ(static_cast<float>(*back), value) << text;
    }
    EXPECT_EQ(SingleText(0.1f), "0.1");
    EXPECT_EQ(SingleText(0.05f), "0.05");
    EXPECT_EQ(SingleText(1000.0f), "1000");
    EXPECT_EQ(SingleText(20.0f), "20");
}

TEST(SettingsTable, FillingNamesTheKeyOfAnUnreadableText) {
    // Stands in for stored settings. Returning nothing means that no text is stored for the key,
    // in which case the default applies, as the check of seed below shows.
    auto lookup = [](const std::string& key) -> std::optional<std::string> {
        if (key == "numEnvelopeRuns") return "7";
        if (key == "crit2Factor") return "2.5";
        if (key == "doShave") return "true";
        return std::nullopt;
    };
    PrefStruct p = FillPrefStruct(lookup);
    EXPECT_EQ(p.numEnvelopeRuns, 7);
    // 2.5 is exact in single precision, so it can be compared directly, unlike 0.85 or 0.1.
    EXPECT_EQ(p.crit2Factor, 2.5);
    EXPECT_TRUE(p.doShave);
    EXPECT_EQ(p.seed, 1234567);

    auto bad = [](const std::string& key) -> std::optional<std::string> {
        if (key == "overlap") return "half";
        return std::nullopt;
    };
    try {
        FillPrefStruct(bad);
        // Reached only when no exception was thrown. The message of the expected exception must
        // hold both the key and the offending text, so that a user can find the entry.
        FAIL() << "an unreadable text was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_NE(std::string(e.what()).find("overlap"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("half"), std::string::npos) << e.what();
    }
}

TEST(SettingsDefaults, RegisteredDefaultsHaveTheirKinds) {
    std::vector<DefaultValue> values = DefaultValues();
    ASSERT_EQ(values.size(), std::size(kExpected));
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(kExpected[i].key);
        EXPECT_EQ(values[i].key, kExpected[i].key);
        EXPECT_EQ(values[i].text, kExpected[i].defaultText);
        // Booleans are registered as texts, doubles as reals and both integer widths as integers.
        DefaultValue::Kind kind = kExpected[i].type == SettingType::Bool ? DefaultValue::Kind::Text
                                  : kExpected[i].type == SettingType::Double
                                      ? DefaultValue::Kind::Real
                                      : DefaultValue::Kind::Integer;
        std::string key = kExpected[i].key;
        // These two are doubles in the record but are registered as integers, so the rule by type
        // does not hold for them. Other doubles with whole defaults, such as maxAspectRatio, are
        // still registered as reals.
        if (key == "observabilityPercent" || key == "shrinkExscribedPrimitive")
            kind = DefaultValue::Kind::Integer;
        EXPECT_EQ(values[i].kind, kind);
    }
    auto texts = DefaultValueTexts();
    ASSERT_EQ(texts.size(), std::size(kExpected));
    // Positions count from 0: the 29 booleans fill 0 to 28, and numEnvelopeRuns is the eleventh of
    // the 16-bit settings, hence 39.
    EXPECT_EQ(texts[39], (std::pair<std::string, std::string>("numEnvelopeRuns", "100")));
    EXPECT_EQ(texts[57], (std::pair<std::string, std::string>("observabilityPercent", "1")));
    EXPECT_EQ(values[55].real, 0.85f);  // crit1Factor
    EXPECT_EQ(values[57].integer, 1);
}

// Returns the first entry with the key, or null when there is none. The pointer leads into the
// caller's vector, so it holds only while that vector lives and is not changed.
const RestoredValue* Restored(const std::vector<RestoredValue>& values, const std::string& key) {
    for (const RestoredValue& v : values)
        if (v.key == key) return &v;
    return nullptr;
}

TEST(SettingsDefaults, RestoringWritesBooleansIntegersAndReals) {
    std::vector<std::string> lines;
    auto values = RestoreDefaultValues(DefaultValues(),
                                       [&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(values.size(), 63u);
    ASSERT_EQ(lines.size(), 64u);
    EXPECT_EQ(lines[0], "Restoring defaults now.");
    EXPECT_EQ(lines[1], "Found key includeMeanCSD and Object NO");
    EXPECT_EQ(lines[56], "Found key crit1Factor and Object 0.85");

    // Only the member that fits the kind is compared; the other two are fillers.
    struct Case {
        const char* key;
        RestoredValue::Kind kind;
        bool boolean;
        std::int64_t integer;
        float real;
    };
    // The kind after restoring follows the value, not the registration: maxAspectRatio is
    // registered as the real 1000 and comes back as the integer 1000, while crit1Factor at 0.85
    // has a fraction and stays real.
    const Case cases[] = {
        {"includeMeanCSD", RestoredValue::Kind::Bool, false, 0, 0},
        {"doQuadrat", RestoredValue::Kind::Bool, true, 0, 0},
        {"numEnvelopeRuns", RestoredValue::Kind::Integer, false, 100, 0},
        {"seed", RestoredValue::Kind::Integer, false, 1234567, 0},
        {"crit1Factor", RestoredValue::Kind::Real, false, 0, 0.85f},
        {"deltaLRegCSD", RestoredValue::Kind::Real, false, 0, 0.1f},
        {"maxAspectRatio", RestoredValue::Kind::Integer, false, 1000, 0},
        {"maxValueMeanCSD", RestoredValue::Kind::Integer, false, 3, 0},
        {"observabilityPercent", RestoredValue::Kind::Integer, false, 1, 0},
        {"shrinkExscribedPrimitive", RestoredValue::Kind::Integer, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const RestoredValue* v = Restored(values, c.key);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->kind, c.kind);
        switch (c.kind) {
            case RestoredValue::Kind::Bool:
                EXPECT_EQ(v->boolean, c.boolean);
                break;
            case RestoredValue::Kind::Integer:
                EXPECT_EQ(v->integer, c.integer);
                break;
            case RestoredValue::Kind::Real:
                EXPECT_EQ(v->real, c.real);
                break;
        }
    }
}

// Covers inputs that the registered defaults do not contain: other texts, a real that is not a
// number, a huge real and a value of another kind.
TEST(SettingsDefaults, RestoringHandlesOddValues) {
    auto text = [](const char* key, const char* t) {
        DefaultValue v;
        v.key = key;
        v.kind = DefaultValue::Kind::Text;
        v.text = t;
        return v;
    };
    DefaultValue nan;
    nan.key = "nanValue";
    nan.kind = DefaultValue::Kind::Real;
    nan.real = std::numeric_limits<float>::quiet_NaN();
    nan.text = "nan";
    DefaultValue huge;
    huge.key = "huge";
    huge.kind = DefaultValue::Kind::Real;
    huge.real = 1e30f;
    huge.text = "1e30";
    DefaultValue object;
    object.key = "object";
    object.kind = DefaultValue::Kind::Other;
    object.text = "(a, b)";

    std::vector<std::string> lines;
    auto values = RestoreDefaultValues(
        {text("n", "N"), text("zero", "0"), text("other", "x"), nan, huge, object},
        [&](const std::string& line) { lines.push_back(line); });
    // Six values go in and five come out: the one of kind Other is logged but yields no restored
    // value. The rest keep their order, which the indexes below rely on.
    ASSERT_EQ(values.size(), 5u);
    EXPECT_FALSE(values[0].boolean);
    EXPECT_FALSE(values[1].boolean);
    // Here a text such as x counts as true, whereas writing an unknown word into a boolean field
    // of the record is refused.
    EXPECT_TRUE(values[2].boolean);
    // Not a number: no integer value to agree with, so it stays a real.
    EXPECT_EQ(values[3].kind, RestoredValue::Kind::Real);
    // A value that is not a number never equals itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(values[3].real));
    // 1e30 is integral as a single, yet far outside any integer: a real.
    EXPECT_EQ(values[4].kind, RestoredValue::Kind::Real);
    // The heading, one line for each of the six values, and a second line for the object that
    // could not be restored.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[6], "Found key object and Object (a, b)");
    EXPECT_EQ(lines[7], "Not a bool or a number, probably some kind of object");
}

}  // namespace
}  // namespace korvale
