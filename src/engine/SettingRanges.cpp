#include "engine/SettingRanges.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvale {

namespace {

constexpr SettingChoice kShapes[] = {
    {0, "the sides box (convex hull)"}, {1, "a rectangular prism"}, {2, "a cylinder"}};
constexpr SettingChoice kAxes[] = {{0, "x"}, {1, "y"}, {2, "z"}};
constexpr SettingChoice kDirections[] = {
    {0, "from the large values"}, {1, "from outside"}, {2, "from the small values"}};

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The whole text as a decimal number of any size, or nothing.
std::optional<double> AnyNumber(std::string_view text) {
    text = Trimmed(text);
    if (text.size() > 1 && text[0] == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    double v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    if (ptr != end) return std::nullopt;
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    if (ec != std::errc()) return std::nullopt;
    return v;
}

std::string ChoiceList(std::span<const SettingChoice> choices) {
    std::string list;
    for (const SettingChoice& c : choices) {
        if (!list.empty()) list += ", ";
        list += std::to_string(c.value) + " (" + c.meaning + ")";
    }
    return list;
}

std::string NotAChoice(const char* key, long long value) {
    return std::string("setting ") + key + ": " + std::to_string(value) +
           " is not one of its values: " + ChoiceList(DocumentedChoices(key));
}

}  // namespace

std::span<const SettingChoice> DocumentedChoices(std::string_view key) {
    if (key == "sampleShape") return kShapes;
    if (key == "shaveXYZ") return kAxes;
    if (key == "direction") return kDirections;
    return {};
}

std::string SettingRangeProblem(const SettingInfo& info, std::string_view text) {
    const std::string prefix = std::string("setting ") + info.key + ": ";
    switch (info.type) {
        case SettingType::Bool:
            return {};
        case SettingType::Int16:
        case SettingType::Int32: {
            const bool narrow = info.type == SettingType::Int16;
            const std::int64_t low = narrow ? INT16_MIN : INT32_MIN;
            const std::int64_t high = narrow ? INT16_MAX : INT32_MAX;
            std::optional<std::int64_t> v = ReadStoredInteger(text);
            if (!v) {
                std::optional<double> huge = AnyNumber(text);
                if (!huge) return {};  // not a number at all: the caller's message
                v = *huge < 0 ? INT64_MIN : INT64_MAX;
            }
            if (*v < low || *v > high)
                return prefix + std::string(Trimmed(text)) + " does not fit its " +
                       (narrow ? "16" : "32") + "-bit field (" + std::to_string(low) + " to " +
                       std::to_string(high) + ")";
            if (!DocumentedChoices(info.key).empty()) {
                bool known = false;
                for (const SettingChoice& c : DocumentedChoices(info.key)) known |= c.value == *v;
                if (!known) return NotAChoice(info.key, *v);
            }
            return {};
        }
        case SettingType::Double: {
            if (ReadStoredSingle(text)) return {};
            std::optional<double> v = AnyNumber(text);
            if (!v) return {};
            return prefix + std::string(Trimmed(text)) +
                   " does not fit a single-precision number (finite, 1.4E-45 to 3.4E+38 in "
                   "size, or 0)";
        }
    }
    return {};
}

std::string RecordChoiceProblem(const PrefStruct& prefs) {
    const SettingInfo* info = FindSetting("sampleShape");
    const long long shape = prefs.sampleShape;
    for (const SettingChoice& c : DocumentedChoices("sampleShape"))
        if (c.value == shape) return {};
    return NotAChoice(info->key, shape);
}

}  // namespace korvale
