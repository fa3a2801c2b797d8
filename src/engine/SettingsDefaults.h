#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace korvale {

// The text form of a single-precision number: plain decimal notation with the
// fewest digits that read back as the same single (0.1, 0.85, 3, 1000).
std::string SingleText(float value);

// One default as it is registered with the settings store: the booleans as
// the texts YES and NO, the integer settings as integers, the reals as
// single-precision numbers, except observabilityPercent and
// shrinkExscribedPrimitive, whose defaults are the integers 1 and 0.
struct DefaultValue {
    enum class Kind { Text, Integer, Real, Other };
    std::string key;
    Kind kind = Kind::Other;
    std::string text;  // the value's text form: "NO", "100", "0.85"
    std::int64_t integer = 0;
    float real = 0.0f;
};

// Every default, in the settings table's order.
std::vector<DefaultValue> DefaultValues();

// Every key with its default's text form, in the settings table's order.
std::vector<std::pair<std::string, std::string>> DefaultValueTexts();

// One value that restoring the defaults writes into the user's settings.
struct RestoredValue {
    enum class Kind { Bool, Integer, Real };
    std::string key;
    Kind kind = Kind::Bool;
    bool boolean = false;
    std::int64_t integer = 0;
    float real = 0.0f;
};

// What restoring the defaults writes, key by key: a text default becomes the
// boolean false when it is "NO", "N" or "0" and true otherwise; a number
// whose integer and single-precision values agree (as singles) becomes that
// integer, any other number the single-precision real; anything else is
// skipped. `diagnostic` receives the lines "Restoring defaults now.", "Found
// key K and Object V" per key and "Not a bool or a number, probably some kind
// of object" per skipped key; they belong in the diagnostic log, never the
// run log.
std::vector<RestoredValue> RestoreDefaultValues(
    const std::vector<DefaultValue>& defaults,
    const std::function<void(const std::string&)>& diagnostic);

}  // namespace korvale
