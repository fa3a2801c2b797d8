/*
 * Checks setting texts and filled records against what a field can store, what the setting's
 * meaning allows and the documented values of a choice setting. SettingRangeProblem does the work
 * for one setting and returns an empty text when it finds nothing wrong; RecordRangeProblem turns
 * the fields of a record back into text and passes them through it. The limits and choices are
 * constant tables searched by key, so the spans and pointers handed out stay valid. A looser
 * number reader beside the stored-value readers tells a number that is too large or fractional
 * from a text that is no number.
 */
#include "engine/SettingRanges.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/Format.h"
#include "core/NearestName.h"

namespace korvale {

namespace {

// The settings table describes the same values in its own words, so a change to these three lists
// has to be made there too.
constexpr SettingChoice kShapes[] = {
    {0, "the sides box (convex hull)"}, {1, "a rectangular prism"}, {2, "a cylinder"}};
constexpr SettingChoice kAxes[] = {{0, "x"}, {1, "y"}, {2, "z"}};
constexpr SettingChoice kDirections[] = {
    {0, "from the large values"}, {1, "from outside"}, {2, "from the small values"}};

std::string_view Trimmed(std::string_view text) {
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(kSpace);
    // Blank text must leave here: npos as the start position would make substr throw
    // std::out_of_range.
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
    // Leftover characters, as in "5cm", make the text unreadable. An out-of-range number still
    // moves ptr past its digits, so it gets through to the next test.
    if (ptr != end) return std::nullopt;
    // from_chars leaves v unmodified in this case. The infinity tells the caller only that the
    // text was a number, not its sign or size.
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    if (ec != std::errc()) return std::nullopt;
    return v;
}

// Ceilings for the table below. LimitsText words all three as open-ended, because the 16-bit and
// 32-bit maxima come from the field and not from the setting's meaning.
constexpr double kNone = std::numeric_limits<double>::infinity();
constexpr double kMost16 = INT16_MAX;
constexpr double kMost32 = INT32_MAX;

// Where each limit comes from; the README's table of limits says the same.
constexpr SettingLimits kLimits[] = {
    {"numClassesMeanCSD", 1, kMost16, true, true, "a count of classes"},
    {"numClassesMaxCSD", 1, kMost16, true, true, "a count of classes"},
    {"numClassesLogCSD", 1, kMost16, true, true, "a count of classes"},
    {"quadratNumPlacings", 1, kMost16, true, true, "a count of placements"},
    {"quadratNumReps", 1, kMost16, true, true, "a count of repetitions"},
    {"RPNumPlacings", 1, kMost16, true, true, "a count of points"},
    {"RPNumReps", 1, kMost16, true, true, "a count of repetitions"},
    {"numNNDist", 1, kMost16, true, true, "the range in mean nearest-neighbour separations"},
    {"numCFOffsetVolPts", 1, kMost16, true, true, "a count of Monte Carlo points"},
    {"numEnvelopeRuns", 0, kMost16, true, true, "a count of simulations, 0 for none"},
    {"minPopulation", 0, kMost16, true, true, "a count of crystals"},
    {"confidence", 1, 100, true, true, "a percentage"},
    {"overlap", 0, 100, true, false,
     "a percentage below 100: the distance step is (1 - overlap/100) of the kernel's width"},
    {"MCReps", 1, kMost32, true, true, "a count of repetitions"},
    {"maxValueMeanCSD", 0, kNone, false, false, "a radius in cm"},
    {"deltaLRegCSD", 0, kNone, false, false, "a class width in cm"},
    {"impingementMeanErr", 0, kNone, false, false, "a tolerance"},
    {"impingementMaxErr", 0, kNone, false, false, "a tolerance"},
    {"EpanecnikovCVal", 0, kNone, false, false, "the kernel's width constant"},
    {"testDistanceInterval", 0, kNone, false, false, "a length in cm"},
    {"crit1Factor", 0, kNone, true, false, "a factor of the radii"},
    {"crit2Factor", 0, kNone, true, false, "a factor of the radii"},
    {"observabilityPercent", 0, 100, false, true, "a percentile"},
    {"shaveIncrement", 0, 100, false, false, "a percentage removed per step"},
    {"minPercent", 0, 100, true, false, "a percentage of the size left"},
    {"maxAspectRatio", 1, kNone, true, false,
     "an aspect ratio, the longest dimension over the shortest"},
    {"VFPercent", 0, 100, false, true, "a tolerance in percent"},
    {"shrinkExscribedPrimitive", 0, kNone, true, false,
     "a length in cm taken off each dimension of the fitted primitive"},
};

// Decides only whether a refusal may carry a hint. The list is kept by hand beside kLimits, so a
// new percentage setting needs an entry in both.
bool IsPercentage(std::string_view key) {
    return key == "confidence" || key == "overlap" || key == "observabilityPercent" ||
           key == "shaveIncrement" || key == "minPercent" || key == "VFPercent";
}

// Each end has its own strictness: for overlap 0 passes and 100 fails, for VFPercent 0 fails and
// 100 passes. A NaN fails the comparisons and so counts as outside.
bool Within(const SettingLimits& l, double v) {
    return (l.lowIncluded ? v >= l.low : v > l.low) && (l.highIncluded ? v <= l.high : v < l.high);
}

// The %g form drops trailing zeros, so a limit of 100.0 reads as 100.
std::string Number(double v) { return FormatC("%.9g", v); }

// What the user likely meant by a refused value: a fraction given for a
// percentage ("did you mean 95?").
std::string LikelyIntent(const SettingInfo& info, double v) {
    // For confidence, 0.95 gives 95, which lies within 1 to 100 and is suggested; 0.004 gives 0.4,
    // rounds to 0 and is not.
    if (!IsPercentage(info.key) || !(v > 0 && v <= 1)) return {};
    const SettingLimits* limits = MeaningLimits(info.key);
    double percent = v * 100;
    // A whole-number setting cannot hold a fraction, and the product may carry a binary residue:
    // 0.07 * 100 comes out slightly above 7.
    if (info.type != SettingType::Double) percent = std::round(percent);
    if (limits && !Within(*limits, percent)) return {};
    return std::string("; ") + info.key + " is a percentage: did you mean " + Number(percent) + "?";
}

// For shaveXYZ this gives "0 (x), 1 (y), 2 (z)".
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

// The integer checks go from coarse to fine and the first failure is reported: field size, whole
// number, meaning, documented choice. For confidence, 40000 fails on size, 0.95 on being a
// fraction and 0 on its range, while 96 passes them all.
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
                // The stored reading gives nothing both for "abc" and for 1e30. Only the second is
                // a range problem, so it is pinned to a 64-bit extreme, which the field test below
                // is sure to refuse.
                std::optional<double> huge = AnyNumber(text);
                if (!huge) return {};  // not a number at all: the caller's message
                v = *huge < 0 ? INT64_MIN : INT64_MAX;
            }
            if (*v < low || *v > high)
                return prefix + std::string(Trimmed(text)) + " does not fit its " +
                       (narrow ? "16" : "32") + "-bit field (" + std::to_string(low) + " to " +
                       std::to_string(high) + ")";
            // A fraction given to a whole-number setting would be cut off
            // silently (0.95 would become 0).
            if (std::optional<double> exact = AnyNumber(text);
                exact && *exact != std::floor(*exact))
                return prefix + std::string(Trimmed(text)) + " is not a whole number" +
                       LikelyIntent(info, *exact);
            // The value fits 32 bits by now, so its conversion to double is exact. A key without
            // an entry, such as seed, skips this test.
            if (const SettingLimits* l = MeaningLimits(info.key);
                l && !Within(*l, static_cast<double>(*v)))
                return prefix + std::string(Trimmed(text)) + " is not in its range (" +
                       LimitsText(*l) + ": " + l->reason + ")" +
                       LikelyIntent(info, static_cast<double>(*v));
            // The choice settings have no entry in kLimits, so this is where a value such as 3 for
            // sampleShape is refused.
            if (!DocumentedChoices(info.key).empty()) {
                bool known = false;
                for (const SettingChoice& c : DocumentedChoices(info.key)) known |= c.value == *v;
                if (!known) return NotAChoice(info.key, *v);
            }
            return {};
        }
        case SettingType::Double: {
            // The test uses the single that the field would receive, not the typed decimal:
            // 0.99999999 for maxAspectRatio rounds to 1 and is accepted.
            if (std::optional<double> single = ReadStoredSingle(text)) {
                const SettingLimits* l = MeaningLimits(info.key);
                if (!l || Within(*l, *single)) return {};
                return prefix + std::string(Trimmed(text)) + " is not in its range (" +
                       LimitsText(*l) + ": " + l->reason + ")" + LikelyIntent(info, *single);
            }
            // No finite single came out. A text that is no number is left to the caller, while
            // 1e39 or "inf" is reported as not fitting.
            std::optional<double> v = AnyNumber(text);
            if (!v) return {};
            return prefix + std::string(Trimmed(text)) +
                   " does not fit a single-precision number (finite, 1.4E-45 to 3.4E+38 in "
                   "size, or 0)";
        }
    }
    return {};
}

std::span<const SettingLimits> MeaningLimitsTable() { return kLimits; }

// Callers must test for nullptr, which only means that the key has no limit of meaning.
const SettingLimits* MeaningLimits(std::string_view key) {
    for (const SettingLimits& l : kLimits)
        if (key == l.key) return &l;
    return nullptr;
}

std::string LimitsText(const SettingLimits& l) {
    // quadratNumReps reads "at least 1" although its ceiling is 32767, and VFPercent reads "more
    // than 0 to 100".
    const bool open = std::isinf(l.high) || l.high == kMost16 || l.high == kMost32;
    if (open) return (l.lowIncluded ? "at least " : "more than ") + Number(l.low);
    if (l.lowIncluded && l.highIncluded) return Number(l.low) + " to " + Number(l.high);
    return std::string(l.lowIncluded ? "" : "more than ") + Number(l.low) + " to " +
           (l.highIncluded ? "" : "less than ") + Number(l.high);
}

// Going through the text form gives stored values the same checks and wording as typed ones. An
// integer field cannot fail its size test here, but a real field holding infinity or NaN is
// refused as not fitting single precision.
std::string RecordRangeProblem(const PrefStruct& prefs) {
    for (const SettingInfo& info : SettingsTable()) {
        if (info.type == SettingType::Bool) continue;
        if (std::string problem = SettingRangeProblem(info, PrefFieldText(prefs, info));
            !problem.empty())
            return problem;
    }
    return {};
}

std::string UnknownSettingText(std::string_view key) {
    std::vector<std::string_view> keys;
    for (const SettingInfo& info : SettingsTable()) keys.push_back(info.key);
    return "unknown setting \"" + std::string(key) + "\"" + DidYouMean(key, keys);
}

// Looks at sampleShape alone; shaveXYZ and direction are tested by RecordRangeProblem. The message
// uses the table entry without a null test, so the key has to stay in the settings table.
std::string RecordChoiceProblem(const PrefStruct& prefs) {
    const SettingInfo* info = FindSetting("sampleShape");
    const long long shape = prefs.sampleShape;
    for (const SettingChoice& c : DocumentedChoices("sampleShape"))
        if (c.value == shape) return {};
    return NotAChoice(info->key, shape);
}

}  // namespace korvale
