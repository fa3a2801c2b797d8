#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/PrefStruct.h"

namespace korvale {

enum class SettingType { Bool, Int16, Int32, Double };

// One setting: its key in the store, its type in PrefStruct, its default in
// the store's text form ("YES", "63", "0.1"), the panel that shows it and a
// one-line description. The table is the single source for filling the
// record, restoring defaults, the parameters section of the results file,
// `korvale settings` and the desktop settings editor.
struct SettingInfo {
    const char* key;
    SettingType type;
    const char* defaultText;
    const char* group;
    const char* description;
    bool PrefStruct::*boolField = nullptr;
    std::int16_t PrefStruct::*int16Field = nullptr;
    std::int32_t PrefStruct::*int32Field = nullptr;
    double PrefStruct::*doubleField = nullptr;
};

// All 63 settings in the record's order.
std::span<const SettingInfo> SettingsTable();

// The entry of a key, or nullptr for an unknown key.
const SettingInfo* FindSetting(std::string_view key);

// Readings of a stored text, independent of the process locale. Each returns
// nothing when the text cannot be read as that kind of value.
//  - booleans: YES/NO, Y/N, true/false (any case) and numbers (0 is false);
//  - integers: an optional sign and decimal digits (a real number is truncated);
//  - reals: a decimal number, read at single precision and widened.
std::optional<bool> ReadStoredBool(std::string_view text);
std::optional<std::int64_t> ReadStoredInteger(std::string_view text);
std::optional<double> ReadStoredSingle(std::string_view text);

// Stores one stored text into its field with the record's conversions:
// 16-bit fields truncated to 16 bits (40000 arrives as -25536), doubles at
// single precision. False when the text cannot be read for that type.
bool SetPrefField(PrefStruct& prefs, const SettingInfo& info, std::string_view text);

// The field's value in the store's text form: YES/NO, plain integers, and
// doubles as the shortest decimal that reads back as the same single (0.1,
// 0.85, 3, 1000).
std::string PrefFieldText(const PrefStruct& prefs, const SettingInfo& info);

// A record filled from the table's defaults alone.
PrefStruct DefaultPrefs();

// Fills a record from a lookup that answers a key with its stored text (or
// nothing, for the default). Throws std::invalid_argument naming the key when
// a stored text cannot be read for its setting's type.
template <typename Lookup>
PrefStruct FillPrefStruct(Lookup&& lookup) {
    PrefStruct prefs = DefaultPrefs();
    for (const SettingInfo& info : SettingsTable()) {
        std::optional<std::string> text = lookup(std::string(info.key));
        if (text && !SetPrefField(prefs, info, *text))
            throw std::invalid_argument(std::string("setting ") + info.key +
                                        ": cannot read the value \"" + *text + "\"");
    }
    return prefs;
}

}  // namespace korvale
