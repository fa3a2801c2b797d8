#pragma once
#include <span>
#include <string>
#include <string_view>

#include "core/PrefStruct.h"
#include "engine/SettingsTable.h"

namespace korvale {

// A documented value of a setting that chooses among a few cases.
struct SettingChoice {
    int value;
    const char* meaning;
};

// The documented values of a choice setting (sampleShape, shaveXYZ,
// direction); empty for every other setting.
std::span<const SettingChoice> DocumentedChoices(std::string_view key);

// The values a numeric setting's meaning allows, within its field: from
// `low` to `high`, each end included or not, and where the limit comes from
// ("a percentage"). Unbounded ends are infinite.
struct SettingLimits {
    const char* key;
    double low, high;
    bool lowIncluded, highIncluded;
    const char* reason;
};

// Every numeric setting whose meaning limits it, in the table's order; a
// numeric setting not listed takes any value its field holds (a seed, a
// code of which any value has a meaning), a choice setting its choices.
std::span<const SettingLimits> MeaningLimitsTable();
// The entry of a key, nullptr when the key has none.
const SettingLimits* MeaningLimits(std::string_view key);
// The limits in words: "1 to 100", "at least 1", "more than 0", "0 to less than 100".
std::string LimitsText(const SettingLimits& limits);

// Why a readable text cannot be given to its setting, or an empty text when
// it can: a number outside the field's range (16 or 32 bits; a real must be
// finite at single precision), a whole-number setting given a fraction, a
// value its meaning excludes (with the likely intent, "confidence is a
// percentage: did you mean 95?") or a choice outside its documented values.
// Texts that cannot be read for the type at all are left to the caller's own
// message. The store's own conversions of stored values (16-bit truncation,
// reals cut to single precision) are not range errors and stay as they are.
std::string SettingRangeProblem(const SettingInfo& info, std::string_view text);

// Why a filled record cannot be analysed: a choice setting outside its
// documented values (a hand-edited store, say). Empty when it can.
std::string RecordChoiceProblem(const PrefStruct& prefs);
// The same for every setting: a choice outside its values or a number
// outside its meaning's limits (the first such setting, as
// SettingRangeProblem words it).
std::string RecordRangeProblem(const PrefStruct& prefs);

// `unknown setting "KEY"`, with the nearest key when one is near
// (": did you mean numEnvelopeRuns?").
std::string UnknownSettingText(std::string_view key);

}  // namespace korvale
