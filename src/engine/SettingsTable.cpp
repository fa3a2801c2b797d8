/*
 * Holds the settings table and converts between setting texts and the fields of a PrefStruct.
 * SetPrefField reads a text according to the setting's type and writes it through the member
 * pointer in its table row, PrefFieldText goes the other way, and DefaultPrefs applies the default
 * texts to a new record. The ReadStored functions are the lenient readings underneath, which the
 * range checks and the registered defaults use as well. No limit of meaning is tested here, and an
 * integer too wide for its field is cut to its low bits, so a caller that wants such values
 * refused must ask SettingRangeProblem first.
 */
#include "engine/SettingsTable.h"

#include <charconv>
#include <cmath>
#include <type_traits>

#include "engine/SettingsDefaults.h"

namespace korvale {

namespace {

// A row holds the key, type, default text, group, description and four member pointers, for bool,
// 16-bit, 32-bit and double fields in that order. Exactly one pointer is set and it must agree
// with the type, because the conversions follow it without a null test. The row order shows
// outside: DefaultValues lists the keys in it, and RecordRangeProblem reports the first problem it
// meets in it. A new numeric setting whose meaning limits it also needs an entry in the limits
// table, or any value its field holds is accepted.
constexpr SettingInfo kSettings[] = {
    {"includeMeanCSD", SettingType::Bool, "NO", "Output",
     "Write the mean cumulative size-distribution file", &PrefStruct::includeMeanCSD, nullptr,
     nullptr, nullptr},
    {"includeMaxCSD", SettingType::Bool, "NO", "Output",
     "Write the maximum cumulative size-distribution file", &PrefStruct::includeMaxCSD, nullptr,
     nullptr, nullptr},
    {"includeLogCSD", SettingType::Bool, "NO", "Output",
     "Write the logarithmic size-distribution file", &PrefStruct::includeLogCSD, nullptr, nullptr,
     nullptr},
    {"includeRegCSD", SettingType::Bool, "NO", "Output",
     "Write the nearest-neighbour and the regular size-distribution files; also makes the "
     "neighbour stages run",
     &PrefStruct::includeRegCSD, nullptr, nullptr, nullptr},
    {"doQuadrat", SettingType::Bool, "YES", "Stats", "Run the spherical quadrat test",
     &PrefStruct::doQuadrat, nullptr, nullptr, nullptr},
    {"doOthers", SettingType::Bool, "YES", "Stats",
     "Run the neighbour and ordering statistics, the Avrami test and the size-distribution shape "
     "statistics",
     &PrefStruct::doOthers, nullptr, nullptr, nullptr},
    {"doRandomPt", SettingType::Bool, "YES", "Stats", "Run the random-point test",
     &PrefStruct::doRandomPt, nullptr, nullptr, nullptr},
    {"outputSigmas", SettingType::Bool, "NO", "Output",
     "Envelopes are summarised by mean and standard deviation instead of confidence limits",
     &PrefStruct::outputSigmas, nullptr, nullptr, nullptr},
    {"outputCrystals", SettingType::Bool, "NO", "Output",
     "The results file ends with the table of crystals", &PrefStruct::outputCrystals, nullptr,
     nullptr, nullptr},
    {"outputHull", SettingType::Bool, "NO", "Output",
     "Write the bounding-box export once the convex hull is built", &PrefStruct::outputHull,
     nullptr, nullptr, nullptr},
    {"outputKorvale", SettingType::Bool, "YES", "Output", "Write the results file",
     &PrefStruct::outputKorvale, nullptr, nullptr, nullptr},
    {"doImpingement", SettingType::Bool, "YES", "Crystals",
     "Correct crystal volumes for impingement (for growth type 6)", &PrefStruct::doImpingement,
     nullptr, nullptr, nullptr},
    {"doLMcfPcf", SettingType::Bool, "YES", "Stats", "Compute the correlation functions",
     &PrefStruct::doLMcfPcf, nullptr, nullptr, nullptr},
    {"inflateBBox", SettingType::Bool, "NO", "Stats",
     "Inflate the bounding box (shaving is not possible while it is on)", &PrefStruct::inflateBBox,
     nullptr, nullptr, nullptr},
    {"doShave", SettingType::Bool, "NO", "Shave",
     "Run a shave analysis instead of a plain reduction", &PrefStruct::doShave, nullptr, nullptr,
     nullptr},
    {"keepAspectRatios", SettingType::Bool, "YES", "Shave",
     "A shave shrinks every dimension in proportion (instead of one axis)",
     &PrefStruct::keepAspectRatios, nullptr, nullptr, nullptr},
    {"observabilityFilter", SettingType::Bool, "YES", "Crystals",
     "The overlap test used when placing simulated crystals also applies the observability "
     "criteria (crit1Factor, crit2Factor)",
     &PrefStruct::observabilityFilter, nullptr, nullptr, nullptr},
    {"ShaveSave", SettingType::Bool, "NO", "Shave",
     "A shave analysis saves each shaved dataset as an Integrate file instead of reducing it",
     &PrefStruct::ShaveSave, nullptr, nullptr, nullptr},
    {"discardNegs", SettingType::Bool, "YES", "Region",
     "Discard negative crystals when building the convex hull (no measured dataset is affected)",
     &PrefStruct::discardNegs, nullptr, nullptr, nullptr},
    {"useRaeburn", SettingType::Bool, "NO", "Stats",
     "Correlation-function kernel weighting variant", &PrefStruct::useRaeburn, nullptr, nullptr,
     nullptr},
    {"useVolume", SettingType::Bool, "NO", "Stats",
     "The marks of the mark correlation functions are extended volumes instead of radii",
     &PrefStruct::useVolume, nullptr, nullptr, nullptr},
    {"matchVF", SettingType::Bool, "NO", "Envelopes",
     "Envelope simulations must match the measured volume fraction within VFPercent",
     &PrefStruct::matchVF, nullptr, nullptr, nullptr},
    {"makeDCEnv", SettingType::Bool, "NO", "Envelopes",
     "Envelope simulations of the diffusion-controlled kind", &PrefStruct::makeDCEnv, nullptr,
     nullptr, nullptr},
    {"verbose", SettingType::Bool, "NO", "Output", "Keep the run log on the desktop",
     &PrefStruct::verbose, nullptr, nullptr, nullptr},
    {"playSoundWhenDone", SettingType::Bool, "YES", "Output",
     "Play a short sound when a run in the desktop program completes",
     &PrefStruct::playSoundWhenDone, nullptr, nullptr, nullptr},
    {"matchPDF", SettingType::Bool, "NO", "Envelopes",
     "Read by the Integrate header reader and by the random simulations", &PrefStruct::matchPDF,
     nullptr, nullptr, nullptr},
    {"exscribedPrimitive", SettingType::Bool, "YES", "Region",
     "Fit the primitive around the data instead of inside it", &PrefStruct::exscribedPrimitive,
     nullptr, nullptr, nullptr},
    {"specifyTestDistance", SettingType::Bool, "NO", "Stats",
     "The correlation-function distance step is testDistanceInterval instead of being derived",
     &PrefStruct::specifyTestDistance, nullptr, nullptr, nullptr},
    {"applyObservabilityFilter", SettingType::Bool, "YES", "Crystals",
     "Run the observability filter; also governs the removal of crystals inside holes",
     &PrefStruct::applyObservabilityFilter, nullptr, nullptr, nullptr},
    {"numClassesMeanCSD", SettingType::Int16, "63", "Output",
     "Classes of the mean cumulative size distribution", nullptr, &PrefStruct::numClassesMeanCSD,
     nullptr, nullptr},
    {"numClassesMaxCSD", SettingType::Int16, "63", "Output",
     "Classes of the maximum cumulative size distribution", nullptr, &PrefStruct::numClassesMaxCSD,
     nullptr, nullptr},
    {"numClassesLogCSD", SettingType::Int16, "63", "Output",
     "Classes of the logarithmic size distribution", nullptr, &PrefStruct::numClassesLogCSD,
     nullptr, nullptr},
    {"quadratNumPlacings", SettingType::Int16, "1000", "Stats", "Quadrat placements per repetition",
     nullptr, &PrefStruct::quadratNumPlacings, nullptr, nullptr},
    {"quadratNumReps", SettingType::Int16, "10", "Stats", "Quadrat repetitions", nullptr,
     &PrefStruct::quadratNumReps, nullptr, nullptr},
    {"RPNumPlacings", SettingType::Int16, "1000", "Stats", "Random points per repetition", nullptr,
     &PrefStruct::RPNumPlacings, nullptr, nullptr},
    {"RPNumReps", SettingType::Int16, "10", "Stats", "Random-point repetitions", nullptr,
     &PrefStruct::RPNumReps, nullptr, nullptr},
    {"numNNDist", SettingType::Int16, "6", "Stats",
     "Range of the correlation functions, in mean nearest-neighbour separations", nullptr,
     &PrefStruct::numNNDist, nullptr, nullptr},
    {"numCFOffsetVolPts", SettingType::Int16, "500", "Stats",
     "Monte Carlo points of the edge-correction volumes", nullptr, &PrefStruct::numCFOffsetVolPts,
     nullptr, nullptr},
    {"sampleShape", SettingType::Int16, "1", "Stats",
     "Primitive to fit: 0 keeps the sides box (convex hull), 1 rectangular prism, 2 cylinder",
     nullptr, &PrefStruct::sampleShape, nullptr, nullptr},
    {"numEnvelopeRuns", SettingType::Int16, "100", "Envelopes",
     "Number of envelope simulations (0 = none)", nullptr, &PrefStruct::numEnvelopeRuns, nullptr,
     nullptr},
    {"shaveXYZ", SettingType::Int16, "0", "Shave",
     "Axis shaved when aspect ratios are not kept: 0 x, 1 y, 2 z", nullptr, &PrefStruct::shaveXYZ,
     nullptr, nullptr},
    {"direction", SettingType::Int16, "1", "Shave",
     "Side from which a shave trims: 0 the large coordinate values, 1 both sides (from outside), 2 "
     "the small coordinate values",
     nullptr, &PrefStruct::direction, nullptr, nullptr},
    {"minPopulation", SettingType::Int16, "200", "Shave",
     "Crystal count that bounds a shave analysis", nullptr, &PrefStruct::minPopulation, nullptr,
     nullptr},
    {"confidence", SettingType::Int16, "96", "Envelopes",
     "Confidence level of the envelope limits, in percent", nullptr, &PrefStruct::confidence,
     nullptr, nullptr},
    {"overlap", SettingType::Int16, "50", "Stats",
     "Overlap of neighbouring kernel windows, in percent", nullptr, &PrefStruct::overlap, nullptr,
     nullptr},
    {"shaveSmLg", SettingType::Int16, "0", "Shave", "Selects the stop rule of a shave analysis",
     nullptr, &PrefStruct::shaveSmLg, nullptr, nullptr},
    {"observabilityMethod", SettingType::Int16, "1", "Crystals",
     "1 = the observability criteria are computed from observabilityPercent; any other value = "
     "they are crit1Factor and crit2Factor",
     nullptr, &PrefStruct::observabilityMethod, nullptr, nullptr},
    {"seed", SettingType::Int32, "1234567", "Stats",
     "Seed of the 48-bit random generator, applied at the start of every dataset file", nullptr,
     nullptr, &PrefStruct::seed, nullptr},
    {"MCReps", SettingType::Int32, "5000", "Stats", "Monte Carlo repetitions", nullptr, nullptr,
     &PrefStruct::MCReps, nullptr},
    {"maxValueMeanCSD", SettingType::Double, "3", "Output",
     "Upper end of the mean cumulative size distribution", nullptr, nullptr, nullptr,
     &PrefStruct::maxValueMeanCSD},
    {"deltaLRegCSD", SettingType::Double, "0.1", "Output",
     "Class width of the regular size distribution", nullptr, nullptr, nullptr,
     &PrefStruct::deltaLRegCSD},
    {"impingementMeanErr", SettingType::Double, "0.1", "Crystals",
     "Mean-error tolerance of the impingement correction", nullptr, nullptr, nullptr,
     &PrefStruct::impingementMeanErr},
    {"impingementMaxErr", SettingType::Double, "20", "Crystals",
     "Maximum-error tolerance of the impingement correction", nullptr, nullptr, nullptr,
     &PrefStruct::impingementMaxErr},
    {"EpanecnikovCVal", SettingType::Double, "0.1", "Stats",
     "Kernel constant c of the correlation functions", nullptr, nullptr, nullptr,
     &PrefStruct::EpanecnikovCVal},
    {"testDistanceInterval", SettingType::Double, "0.05", "Stats",
     "Correlation-function distance step when specifyTestDistance is on, in cm", nullptr, nullptr,
     nullptr, &PrefStruct::testDistanceInterval},
    {"crit1Factor", SettingType::Double, "0.85", "Crystals",
     "Observability criterion 1 when it is not computed", nullptr, nullptr, nullptr,
     &PrefStruct::crit1Factor},
    {"crit2Factor", SettingType::Double, "3", "Crystals",
     "Observability criterion 2 when it is not computed", nullptr, nullptr, nullptr,
     &PrefStruct::crit2Factor},
    {"observabilityPercent", SettingType::Double, "1", "Crystals",
     "Percentile from which the criteria are computed", nullptr, nullptr, nullptr,
     &PrefStruct::observabilityPercent},
    {"shaveIncrement", SettingType::Double, "10", "Shave", "Percent removed per shave step",
     nullptr, nullptr, nullptr, &PrefStruct::shaveIncrement},
    {"minPercent", SettingType::Double, "10", "Shave",
     "Remaining-size percentage that bounds a shave analysis", nullptr, nullptr, nullptr,
     &PrefStruct::minPercent},
    {"maxAspectRatio", SettingType::Double, "1000", "Shave",
     "Aspect ratio that bounds a one-axis shave", nullptr, nullptr, nullptr,
     &PrefStruct::maxAspectRatio},
    {"VFPercent", SettingType::Double, "10", "Envelopes", "Tolerance of matchVF, in percent",
     nullptr, nullptr, nullptr, &PrefStruct::VFPercent},
    {"shrinkExscribedPrimitive", SettingType::Double, "0", "Region",
     "Shrinkage applied to an exscribed primitive", nullptr, nullptr, nullptr,
     &PrefStruct::shrinkExscribedPrimitive},
};

// ---- Text readings ---------------------------------------------------------

std::string_view Trimmed(std::string_view text) {
    // The ASCII white space is listed by hand, so the result does not depend on the locale as
    // isspace would.
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    std::size_t first = text.find_first_not_of(kSpace);
    // Blank text becomes an empty view, which the readers below treat as unreadable and not as
    // zero or false.
    if (first == std::string_view::npos) return {};
    std::size_t last = text.find_last_not_of(kSpace);
    // The result points into the caller's characters and is valid only as long as they are.
    return text.substr(first, last - first + 1);
}

// Folds only the letters A to Z, whatever the locale; other bytes have to match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// from_chars refuses a leading '+', which people do type.
std::string_view WithoutPlus(std::string_view text) {
    // A second sign keeps the plus in place, so "+-5" is refused and not read as -5. A lone "+" is
    // kept too, and from_chars then refuses it.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+')
        text.remove_prefix(1);
    return text;
}

// The whole (trimmed) text as a finite number of type T, or nothing.
template <typename T>
std::optional<T> WholeNumber(std::string_view text) {
    // Trimming comes first, since the plus is looked for at position 0: " +5" must be "+5" by
    // then.
    text = WithoutPlus(Trimmed(text));
    if (text.empty()) return std::nullopt;
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The whole text has to be consumed, so "12abc" is refused. Read as an integer, "3.5" stops at
    // the point and is refused too, which is what sends ReadStoredInteger on to its second
    // reading.
    if (ec != std::errc() || ptr != end) return std::nullopt;
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars accepts "inf" and "nan" for floating types without an error, so they have to
        // be turned away separately.
        if (!std::isfinite(value)) return std::nullopt;
    }
    return value;
}

std::string IntegerText(std::int64_t v) {
    char buffer[32];
    // A 64-bit integer takes at most 20 characters with its sign, so the buffer is large enough
    // and the error code can be ignored.
    auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
    (void)ec;
    return std::string(buffer, ptr);
}

}  // namespace

std::span<const SettingInfo> SettingsTable() { return kSettings; }

// The match is exact, including case. The pointer leads into the constant table, so it stays valid
// and can be kept; an unknown key gives nullptr.
const SettingInfo* FindSetting(std::string_view key) {
    for (const SettingInfo& info : kSettings)
        if (key == info.key) return &info;
    return nullptr;
}

// Tries the words first and then a number, where anything but zero is true: "2" and "-0.5" are
// true, "0.0" is false. Other texts, such as "on" or an empty one, give nothing instead of false,
// so the caller can tell a refusal from a NO.
std::optional<bool> ReadStoredBool(std::string_view text) {
    std::string_view t = Trimmed(text);
    if (EqualsIgnoringCase(t, "YES") || EqualsIgnoringCase(t, "Y") || EqualsIgnoringCase(t, "true"))
        return true;
    if (EqualsIgnoringCase(t, "NO") || EqualsIgnoringCase(t, "N") || EqualsIgnoringCase(t, "false"))
        return false;
    if (std::optional<double> number = WholeNumber<double>(t)) return *number != 0.0;
    return std::nullopt;
}

std::optional<std::int64_t> ReadStoredInteger(std::string_view text) {
    // The integer reading goes first because a double cannot hold every integer beyond 2^53:
    // 9007199254740993 is kept exactly here, but would come out as 9007199254740992 through a
    // double.
    if (std::optional<std::int64_t> whole = WholeNumber<std::int64_t>(text)) return whole;
    // A real number is truncated toward zero, as long as it fits.
    std::optional<double> real = WholeNumber<double>(text);
    if (!real) return std::nullopt;
    // "-2.7" becomes -2, "0.95" becomes 0 and "1e3" becomes 1000. The lost fraction is not
    // reported; SettingRangeProblem compares with the untruncated number for that reason.
    double truncated = std::trunc(*real);
    // The test has to come before the cast, since converting a double outside the 64-bit range is
    // undefined behaviour. A text such as "1e30" therefore gives nothing.
    if (truncated < -9223372036854775808.0 || truncated >= 9223372036854775808.0)
        return std::nullopt;
    return static_cast<std::int64_t>(truncated);
}

std::optional<double> ReadStoredSingle(std::string_view text) {
    // Read straight into a float so the decimal text is rounded once, to the
    // nearest single, as the store's single-precision reading does.
    std::optional<float> single = WholeNumber<float>(text);
    if (!single) return std::nullopt;
    // Widening is exact, so "0.1" yields about 0.10000000149, the value of the nearest single, and
    // not the double nearest to 0.1.
    return static_cast<double>(*single);
}

// Returns false and leaves the record as it was when the text cannot be read for the type; each
// case reads completely before it writes. A true result does not mean that the value is sensible,
// only that something was stored.
bool SetPrefField(PrefStruct& prefs, const SettingInfo& info, std::string_view text) {
    switch (info.type) {
        case SettingType::Bool: {
            std::optional<bool> v = ReadStoredBool(text);
            if (!v) return false;
            // The member access binds tighter than the pointer-to-member operator, so this reads
            // prefs.*(info.boolField): the row says which field of the record is written.
            prefs.*info.boolField = *v;
            return true;
        }
        case SettingType::Int16: {
            std::optional<std::int64_t> v = ReadStoredInteger(text);
            // Only an unreadable text fails. A number beyond 16 bits carries on to the cut below.
            if (!v) return false;
            // Keep the low 16 bits, two's complement: 40000 arrives as -25536.
            prefs.*info.int16Field = static_cast<std::int16_t>(
                static_cast<std::uint16_t>(static_cast<std::uint64_t>(*v)));
            return true;
        }
        case SettingType::Int32: {
            std::optional<std::int64_t> v = ReadStoredInteger(text);
            if (!v) return false;
            // The same cut at 32 bits: 4294967297, which is 2^32 + 1, arrives as 1. Going through
            // the unsigned types makes each step a plain reduction modulo a power of two.
            prefs.*info.int32Field = static_cast<std::int32_t>(
                static_cast<std::uint32_t>(static_cast<std::uint64_t>(*v)));
            return true;
        }
        case SettingType::Double: {
            std::optional<double> v = ReadStoredSingle(text);
            if (!v) return false;
            prefs.*info.doubleField = *v;
            return true;
        }
    }
    // Reached only by a type value that none of the cases handles; nothing has been written then.
    return false;
}

std::string SingleText(float single) {
    if (single == 0.0f) return "0";  // also for -0
    // Fixed notation, shortest digits that read back as the same single.
    char buffer[64];
    // Fixed notation gets long at the extremes but still fits: 1E-45 takes 47 characters, "0." and
    // 45 decimals, and a number near 3.4E+38 takes 39 digits.
    auto [ptr, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, single, std::chars_format::fixed);
    // Should the conversion fail, the text is one that ReadStoredSingle refuses, so it cannot pass
    // for a number later.
    if (ec != std::errc()) return "nan";
    return std::string(buffer, ptr);
}

// The inverse of SetPrefField: for integers and booleans the text reads back to the same field
// value. RecordRangeProblem depends on this to check a record through its texts.
std::string PrefFieldText(const PrefStruct& prefs, const SettingInfo& info) {
    switch (info.type) {
        case SettingType::Bool:
            // These are the spellings of the table's default texts, so a field at its default
            // gives back the text of its row.
            return prefs.*info.boolField ? "YES" : "NO";
        case SettingType::Int16:
            // Widening to 64 bits keeps the sign, so one formatter serves both integer widths.
            return IntegerText(prefs.*info.int16Field);
        case SettingType::Int32:
            return IntegerText(prefs.*info.int32Field);
        case SettingType::Double:
            // The field is a double that normally holds the value of a single. Narrowing before
            // printing gives "0.1" where the double's own digits would give 0.10000000149011612;
            // any precision beyond a single is dropped from the text.
            return SingleText(static_cast<float>(prefs.*info.doubleField));
    }
    return {};
}

// The defaults pass through SetPrefField like any other text and so get the same rounding:
// EpanecnikovCVal holds the single nearest to 0.1, exactly as if "0.1" had been read from a store.
PrefStruct DefaultPrefs() {
    // A field that no table row names keeps whatever the default construction of PrefStruct gives
    // it.
    PrefStruct prefs;
    for (const SettingInfo& info : kSettings) {
        // The table's texts are all readable; a typo there is a programming
        // error that the table test catches.
        if (!SetPrefField(prefs, info, info.defaultText))
            throw std::logic_error(std::string("bad default text for ") + info.key);
    }
    return prefs;
}

}  // namespace korvale
