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

// Why a readable text cannot be given to its setting, or an empty text when
// it can: a number outside the field's range (16 or 32 bits; a real must be
// finite at single precision) or a choice outside its documented values.
// Texts that cannot be read for the type at all are left to the caller's own
// message. The store's own conversions of stored values (16-bit truncation,
// reals cut to single precision) are not range errors and stay as they are.
std::string SettingRangeProblem(const SettingInfo& info, std::string_view text);

// Why a filled record cannot be analysed: a choice setting outside its
// documented values (a hand-edited store, say). Empty when it can.
std::string RecordChoiceProblem(const PrefStruct& prefs);

}  // namespace korvale
