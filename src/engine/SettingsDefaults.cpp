/*
 * Derives the registered form of the defaults from the texts in the settings table, and works out
 * what restoring them writes into the user's settings. DefaultValues gives each table entry a
 * kind, a value and a text form, and DefaultValueTexts keeps just the key and text.
 * RestoreDefaultValues takes such a list and settles each entry as a boolean, an integer or a
 * single. Nothing is remembered between calls; progress goes to the caller's diagnostic function
 * as the keys are handled.
 */
#include "engine/SettingsDefaults.h"

#include <cmath>
#include <string_view>

#include "engine/SettingsTable.h"

namespace korvale {

namespace {

// Two real settings whose registered defaults are integers rather than reals.
bool HasIntegerDefault(std::string_view key) {
    return key == "observabilityPercent" || key == "shrinkExscribedPrimitive";
}

// The integer value of a real number, as a number object gives it (truncated),
// or false when it has none (not a number, or out of range).
bool IntegerValueOf(float real, std::int64_t& integer) {
    if (!std::isfinite(real)) return false;
    double truncated = std::trunc(static_cast<double>(real));
    // The bounds are -2^63 and 2^63, both exact as doubles. The upper one is excluded because the
    // largest 64-bit integer is one less.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0) return false;
    integer = static_cast<std::int64_t>(truncated);
    return true;
}

}  // namespace

std::vector<DefaultValue> DefaultValues() {
    std::vector<DefaultValue> values;
    for (const SettingInfo& info : SettingsTable()) {
        DefaultValue value;
        value.key = info.key;
        switch (info.type) {
            case SettingType::Bool:
                value.kind = DefaultValue::Kind::Text;
                value.text = info.defaultText;
                break;
            case SettingType::Int16:
            case SettingType::Int32:
                value.kind = DefaultValue::Kind::Integer;
                // An unreadable default text would become 0 here, whereas DefaultPrefs throws on
                // the same text.
                value.integer = ReadStoredInteger(info.defaultText).value_or(0);
                value.text = std::to_string(value.integer);
                break;
            case SettingType::Double: {
                // The reading has already been rounded to a single, so this narrowing loses
                // nothing.
                float real = static_cast<float>(ReadStoredSingle(info.defaultText).value_or(0.0));
                if (HasIntegerDefault(info.key)) {
                    value.kind = DefaultValue::Kind::Integer;
                    value.integer = static_cast<std::int64_t>(real);
                    value.text = std::to_string(value.integer);
                } else {
                    value.kind = DefaultValue::Kind::Real;
                    value.real = real;
                    value.text = SingleText(real);
                }
                break;
            }
        }
        values.push_back(std::move(value));
    }
    return values;
}

std::vector<std::pair<std::string, std::string>> DefaultValueTexts() {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const DefaultValue& value : DefaultValues()) texts.emplace_back(value.key, value.text);
    return texts;
}

std::vector<RestoredValue> RestoreDefaultValues(
    const std::vector<DefaultValue>& defaults,
    const std::function<void(const std::string&)>& diagnostic) {
    std::vector<RestoredValue> restored;
    diagnostic("Restoring defaults now.");
    for (const DefaultValue& value : defaults) {
        diagnostic("Found key " + value.key + " and Object " + value.text);
        RestoredValue out;
        out.key = value.key;
        switch (value.kind) {
            case DefaultValue::Kind::Text:
                out.kind = RestoredValue::Kind::Bool;
                // The comparison is exact, including case, unlike ReadStoredBool.
                out.boolean = !(value.text == "NO" || value.text == "N" || value.text == "0");
                break;
            case DefaultValue::Kind::Integer: {
                // An integer agrees with itself as a single, so it stays an integer.
                out.kind = RestoredValue::Kind::Integer;
                out.integer = value.integer;
                break;
            }
            case DefaultValue::Kind::Real: {
                std::int64_t integer = 0;
                // The default 1000 of maxAspectRatio survives the round trip and is written as an
                // integer; 0.85 truncates to 0, no longer matches and stays a real.
                if (IntegerValueOf(value.real, integer) &&
                    static_cast<float>(integer) == value.real) {
                    out.kind = RestoredValue::Kind::Integer;
                    out.integer = integer;
                } else {
                    out.kind = RestoredValue::Kind::Real;
                    out.real = value.real;
                }
                break;
            }
            case DefaultValue::Kind::Other:
                diagnostic("Not a bool or a number, probably some kind of object");
                // This continues the for loop, so the half-filled entry is not appended.
                // DefaultValues gives no entry this kind; only a list built elsewhere can hold
                // one.
                continue;
        }
        restored.push_back(std::move(out));
    }
    return restored;
}

}  // namespace korvale
