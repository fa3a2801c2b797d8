// Reads the results file back: a strict walk over its sections in the order
// the writer puts them, so that a file cut short or damaged is reported at
// the line where it stops making sense instead of being read as less data.
#include "io/ResultsReader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <set>

#include "core/Format.h"
#include "core/RunIdentity.h"
#include "io/TabFields.h"
#include "io/UndefinedEstimates.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

// The markers are compared with whole lines, so they must match the writer's text to the
// character, the number of equals signs included.
constexpr std::string_view kBeginParameters =
    "============ Begin Processing Parameters ============";
constexpr std::string_view kEndParameters = "============ End Processing Parameters ============";
constexpr std::string_view kBeginSingleScale =
    "============ Begin Single-scale Statistics ============";
constexpr std::string_view kEndSingleScale =
    "============ End Single-scale Statistics ============";
constexpr std::string_view kBeginCorrelation =
    "============ Begin Correlation Functions ============";
constexpr std::string_view kBeginCrystals = "============ Begin Crystal Dataset ============";
constexpr std::string_view kEndCrystals = "============ End Crystal Dataset ============";
constexpr std::string_view kDecileHeading = "Decile#\tDecile value";
constexpr std::string_view kHolesPrefix = "Holes File: ";
constexpr std::string_view kVersionPrefix = "Korvale v";
constexpr std::string_view kNumXlsLabel = "NumXlsUsed in L/PCF/MCF:";
constexpr std::string_view kMeanRLabel = "Mean R of Xls used in L/PCF/MCF:";
constexpr std::string_view kDistanceHeading = "hDistance(cm)";

// One not-a-number value stands for everything missing: cleared envelopes, empty cells and values
// that were not calculated. It compares unequal even to itself, so it has to be tested with
// std::isnan.
const double kMissing = std::numeric_limits<double>::quiet_NaN();

// The values the writer prints for envelope members and curve entries that
// were never set ("%.7E" of the cleared single-precision limits and of the
// largest double).
const std::set<std::string, std::less<>> kClearedTexts = {
    "3.4028235E+38", "-3.4028235E+38", "1.1754944E-38", "1.7976931E+308", "-1.7976931E+308"};

// Quantity names of the known single-scale labels. "Std deviation" is named
// after the mean above it.
const std::map<std::string, std::string, std::less<>> kQuantityNames = {
    {"Number of crystals", "num_crystals"},
    {"Total Volume (cubic cm)", "total_volume"},
    {"Surface Area (sq cm)", "surface_area"},
    {"Surface to Volume Ratio", "surface_to_volume"},
    {"Crystal Volume Fraction", "volume_fraction"},
    {"Crystal density", "density"},
    {"Crystal intensity", "intensity"},
    {"Crystal Intensity Sqd", "intensity_squared"},
    {"Crystal Volume Fraction (MC Method)", "volume_fraction_mc"},
    {"Minimum radius", "min_radius"},
    {"Maximum radius", "max_radius"},
    {"Mean radius", "mean_radius"},
    {"Skewness", "skewness"},
    {"Excess Kurtosis", "excess_kurtosis"},
    {"Minimum ext volume", "min_ext_volume"},
    {"Maximum ext volume", "max_ext_volume"},
    {"Mean ext volume", "mean_ext_volume"},
    {"Minimum act volume", "min_act_volume"},
    {"Maximum act volume", "max_act_volume"},
    {"Mean act volume", "mean_act_volume"},
    {"Num engulfed crystals", "num_engulfed"},
    {"Minimum separation", "min_separation"},
    {"Maximum separation", "max_separation"},
    {"Mean separation", "mean_separation"},
    {"Num valid crystals", "num_valid_crystals"},
    {"Ordering index", "ordering_index"},
    {"Ordering index t-test", "ordering_t_test"},
    {"Mean NN radius", "mean_nn_radius"},
    {"Esd NN radius", "nn_radius_sd"},
    {"Num valid pairs", "num_valid_pairs"},
    {"Isolation index", "isolation_index"},
    {"Isolation index t-test", "isolation_t_test"},
    {"Quadrat stat mean", "quadrat_mean"},
    {"Quadrat stat esd", "quadrat_sd"},
    {"Spherical quad stat mean", "spherical_quadrat_mean"},
    {"Spherical quad stat esd", "spherical_quadrat_sd"},
    {"Quadrat stat d.o.f", "quadrat_dof"},
    {"Random point stat mean", "random_point_mean"},
    {"Random point std dev", "random_point_sd"},
    {"Avrami act vol", "avrami_act_vol"},
    {"Avrami ext vol", "avrami_ext_vol"},
    {"Avrami ext vol rand", "avrami_ext_vol_rand"},
    {"Avrami ratio", "avrami_ratio"},
    {"CSD shape stat 1 (skew)", "csd_shape_skew"},
    {"CSD shape stat 2 (flat)", "csd_shape_flat"},
};

std::string Shown(std::string_view line) {
    // At most 60 bytes of the line are quoted, and tabs become spaces so that the message stays
    // readable.
    std::string s(line.substr(0, 60));
    for (char& c : s)
        if (c == '\t') c = ' ';
    return "\"" + s + (line.size() > 60 ? "..." : "") + "\"";
}

// "Crystal Volume Fraction (MC Method)" -> "crystal_volume_fraction_mc_method".
std::string SnakeCase(std::string_view label) {
    // A run of other characters gives a single underscore, none at the start, and one left at the
    // end is removed. A label without a letter or digit would leave nothing, so it becomes
    // "value".
    std::string out;
    for (char c : label) {
        if (std::isalnum(static_cast<unsigned char>(c)))
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (!out.empty() && out.back() != '_')
            out += '_';
    }
    while (!out.empty() && out.back() == '_') out.pop_back();
    return out.empty() ? "value" : out;
}

bool IsCountText(std::string_view text) {
    // One leading minus is allowed, a plus is not, and "-" alone is no count. The length is not
    // limited here, so callers must bound it themselves before converting to an integer.
    if (!text.empty() && text.front() == '-') text.remove_prefix(1);
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

// Walks the lines, knowing where it is for the error messages.
class Parser {
  public:
    // The lines are views into `bytes`, which must outlive the parser.
    Parser(const std::string& bytes, const std::string& path) : path_(path) {
        const std::string_view all(bytes);
        std::size_t start = 0;
        for (;;) {
            std::size_t lf = all.find('\n', start);
            // Without a further line feed the count is npos, which substr takes as "to the end";
            // otherwise it is the length up to the line feed.
            std::string_view line =
                all.substr(start, lf == std::string_view::npos ? lf : lf - start);
            // Files with CR LF line ends parse like the writer's own. The digest is taken from the
            // raw bytes, though, so a file converted this way no longer matches its side files.
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            lines_.push_back(line);
            if (lf == std::string_view::npos) break;
            start = lf + 1;
        }
        // The writer ends the last line without a line feed; one added by an
        // editor is harmless.
        if (lines_.size() > 1 && lines_.back().empty()) lines_.pop_back();
    }

    // Each step consumes its own lines and leaves index_ at the start of the next section, so the
    // calls must keep the writer's order. The shave step and the digest are not set here;
    // ParseResults adds them.
    ResultsData Parse() {
        ResultsData d;
        d.path = path_;
        if (lines_.size() == 1 && lines_[0].empty())
            throw ResultsReadError(path_, 0, "the file is empty; it is not a Korvale results file");
        d.dataset = Next("the dataset name");
        const std::string_view version = Next("the version line");
        if (version.rfind(kVersionPrefix, 0) != 0)
            Fail("expected \"Korvale v\" and the version, found " + Shown(version) +
                 "; this is not a Korvale results file");
        d.version = version.substr(kVersionPrefix.size());
        d.description = Next("the description");
        Expect(kBeginParameters);
        ReadParameters(d);
        const std::string_view holes = Next("the \"Holes File: \" line");
        if (holes.rfind(kHolesPrefix, 0) != 0)
            Fail("expected \"Holes File: \", found " + Shown(holes));
        d.holes = holes.substr(kHolesPrefix.size());
        Expect(kBeginSingleScale);
        ReadSingleScale(d);
        ReadDeciles(d);
        // A file may end after the single-scale section, because both tables are optional. Either
        // can also stand alone: when the correlation functions are absent, the same line is tested
        // for the crystal heading.
        if (AtEnd()) return d;
        if (Peek() == kBeginCorrelation) ReadCorrelation(d);
        if (AtEnd()) return d;
        if (Peek() == kBeginCrystals) ReadCrystals(d);
        if (!AtEnd()) {
            // The line is consumed first so that index_, and with it the error, names this line.
            // The hint about a cut file is switched off, because surplus text is no sign of
            // missing text.
            Next("");
            Fail("unexpected line " + Shown(lines_[index_ - 1]) + " after the last section", false);
        }
        return d;
    }

  private:
    bool AtEnd() const { return index_ >= lines_.size(); }
    // Must not be called at the end of the file; the callers test AtEnd first.
    std::string_view Peek() const { return lines_[index_]; }

    // The next line; a clear "cut short" error when there is none.
    std::string_view Next(const std::string& what) {
        // There is no line to blame here, so the error carries the number of the last line that
        // exists.
        if (AtEnd())
            throw ResultsReadError(path_, lines_.size(),
                                   "the file ends here, before " + what +
                                       " (it is cut short or not a "
                                       "Korvale results file)");
        // After the increment index_ is the 1-based number of the line just returned, which is
        // what Fail reports. A check must therefore fail before the following line is taken.
        return lines_[index_++];
    }

    // A problem on the file's last line is most often a file cut short.
    [[noreturn]] void Fail(const std::string& problem, bool mayBeCut = true) const {
        // index_ equals the number of lines exactly when the line last taken was the final one.
        const bool last = mayBeCut && index_ == lines_.size();
        throw ResultsReadError(path_, index_,
                               problem + (last ? " (the file may be cut short)" : ""));
    }

    void Expect(std::string_view marker) {
        const std::string_view line = Next("\"" + std::string(marker) + "\"");
        if (line != marker) Fail("expected \"" + std::string(marker) + "\", found " + Shown(line));
    }

    // A number written by the report formats; NaN for NAN and the cleared
    // sentinels, an error for anything else.
    double Number(std::string_view text, const std::string& what) const {
        const std::optional<double> v = TryNumber(text);
        if (!v) Fail(what + " is not a number: " + Shown(text));
        return *v;
    }
    // A table cell; the message is only made when it is needed.
    double Cell(std::string_view text, const std::vector<std::string>& headings,
                std::size_t column) const {
        // Separate from Number because a table has many cells: here the text naming the column is
        // put together only on failure, whereas Number's caller builds it for each value.
        const std::optional<double> v = TryNumber(text);
        if (!v) Fail("column \"" + headings[column] + "\" is not a number: " + Shown(text));
        return *v;
    }
    static std::optional<double> TryNumber(std::string_view text) {
        // This has to come before the conversion, since the cleared texts are valid numbers and
        // would otherwise be returned as huge or tiny values.
        if (kClearedTexts.count(text)) return kMissing;
        // from_chars reads the report formats exactly and fast; the C-locale
        // scanf reading takes what it refuses (a leading "+", hexadecimal).
        double fast = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), fast);
        // The whole text must be used up: "1.5x" converts to 1.5 but stops before the x, so it
        // goes on to the second reading, which has the same condition. Any kind of not-a-number is
        // replaced by kMissing.
        if (error == std::errc() && end == text.data() + text.size())
            return std::isnan(fast) ? kMissing : fast;
        std::size_t used = 0;
        auto v = ParseDoubleC(text, &used);
        if (!v || used != text.size() || text.empty()) return std::nullopt;
        return std::isnan(*v) ? kMissing : *v;
    }

    void ReadParameters(ResultsData& d) {
        for (;;) {
            const std::string_view line = Next("\"" + std::string(kEndParameters) + "\"");
            if (line == kEndParameters) return;
            std::size_t sep = line.find(": ");
            // A separator at position 0 would mean an empty key, which is refused. An empty value
            // is allowed as long as the colon and the space are there.
            if (sep == std::string::npos || sep == 0)
                Fail("a processing parameter line must read \"key: value\", found " + Shown(line));
            // Parameters are kept in file order and duplicates are not merged;
            // ResultsData::parameter answers with the first.
            d.parameters.emplace_back(line.substr(0, sep), line.substr(sep + 2));
        }
    }

    void ReadSingleScale(ResultsData& d) {
        // Holds the quantity names given so far in this section, so that each line can be found by
        // a name of its own.
        std::set<std::string> used;
        for (;;) {
            const std::string_view line = Next("the deciles (\"Decile#\")");
            if (line == kDecileHeading) return;
            const std::vector<std::string_view> f = SplitTabs(line);
            // The label needs at least one character before its colon, hence the minimum of two.
            if ((f.size() != 2 && f.size() != 6) || f[0].size() < 2 || f[0].back() != ':')
                Fail(
                    "a single-scale line must read \"Label:<tab>value\", optionally followed by "
                    "two "
                    "envelope columns, found " +
                    Shown(line));
            SingleScaleLine s;
            s.lineNumber = index_;
            s.label = f[0].substr(0, f[0].size() - 1);
            s.text = f[1];
            // All four start as missing, so the pair that the line does not carry, or both pairs
            // on a line of two fields, stays not-a-number.
            s.envMin = s.envMax = s.envMean = s.envSD = kMissing;
            if (s.text == "not calculated") {
                s.calculated = false;
                s.value = kMissing;
            } else {
                // Counts are recognised by how they are written: "12" is one, "1.2000000E+01" is
                // not, although both give the value 12.
                s.isCount = IsCountText(s.text);
                s.value = Number(s.text, "the value of \"" + s.label + "\"");
            }
            if (f.size() == 6) {
                if (f[2] == "Env Min:" && f[4] == "Env Max:") {
                    s.envelope = EnvelopeKind::Limits;
                    s.envMin = Number(f[3], "\"Env Min\"");
                    s.envMax = Number(f[5], "\"Env Max\"");
                } else if (f[2] == "Env Mean:" && f[4] == "Env SD:") {
                    s.envelope = EnvelopeKind::MeanSD;
                    s.envMean = Number(f[3], "\"Env Mean\"");
                    s.envSD = Number(f[5], "\"Env SD\"");
                    // Without simulations the mean and SD stay at their
                    // cleared 0; a real envelope never has both exactly 0.
                    if (s.envMean == 0 && s.envSD == 0) s.envMean = s.envSD = kMissing;
                } else {
                    Fail(
                        "envelope columns must be \"Env Min:\"/\"Env Max:\" or \"Env Mean:\"/\"Env "
                        "SD:\", "
                        "found " +
                        Shown(f[2]) + " and " + Shown(f[4]));
                }
            }
            // Must be called before the new line is appended, because the name of a "Std
            // deviation" depends on the line before it.
            const std::string base = QuantityName(s.label, d.singleScale);
            s.quantity = base;
            // A repeated name gets the first free number from 2 on: three lines named "foo" become
            // foo, foo_2 and foo_3.
            for (int k = 2; used.count(s.quantity); ++k)
                s.quantity = base + "_" + std::to_string(k);
            used.insert(s.quantity);
            d.singleScale.push_back(std::move(s));
        }
    }

    static std::string QuantityName(const std::string& label,
                                    const std::vector<SingleScaleLine>& before) {
        // The five characters of "mean_" are dropped and "_sd" is added, so mean_ext_volume gives
        // ext_volume_sd. A "Std deviation" that follows some other line falls through to SnakeCase
        // and becomes std_deviation, since the table has no entry for it.
        if (label == "Std deviation" && !before.empty() &&
            before.back().quantity.rfind("mean_", 0) == 0)
            return before.back().quantity.substr(5) + "_sd";
        // Labels outside the table are not an error; they get a name made from their text, so a
        // new statistic can still be read.
        auto known = kQuantityNames.find(label);
        return known != kQuantityNames.end() ? known->second : SnakeCase(label);
    }

    void ReadDeciles(ResultsData& d) {
        for (;;) {
            const std::string_view line = Next("\"" + std::string(kEndSingleScale) + "\"");
            if (line == kEndSingleScale) break;
            const std::vector<std::string_view> f = SplitTabs(line);
            const std::string expected = std::to_string(d.deciles.size() + 1);
            if (f.size() != 2 || f[0] != expected)
                Fail("expected decile line " + expected + " (\"" + expected +
                     "<tab>value\"), found " + Shown(line));
            d.deciles.push_back(Number(f[1], "decile " + expected));
        }
        // Too few deciles are found here and so are too many, because the loop itself would accept
        // a correctly numbered tenth line.
        if (d.deciles.size() != 9)
            Fail("the single-scale section ends after " + std::to_string(d.deciles.size()) +
                 " deciles instead of 9");
    }

    // The label is given with its colon and must equal the first field exactly.
    std::string LabelledValue(std::string_view label) {
        const std::string_view line = Next("\"" + std::string(label) + "\"");
        const std::vector<std::string_view> f = SplitTabs(line);
        if (f.size() != 2 || f[0] != label)
            Fail("expected \"" + std::string(label) + "<tab>value\", found " + Shown(line));
        return std::string(f[1]);
    }

    void ReadCorrelation(ResultsData& d) {
        // Takes the section marker that Parse has only peeked at, so it cannot run into the end of
        // the file.
        Next("");
        d.hasCorrelation = true;
        CorrelationSection& cf = d.correlation;
        const std::string count = LabelledValue(kNumXlsLabel);
        if (!IsCountText(count))
            Fail("the number of crystals used is not a whole number: " + Shown(count));
        // Read into a wider type first, so that a number such as 3000000000 is refused with a
        // clear message instead of being cut to 32 bits. Numbers too long even for this type are
        // reported by from_chars through `error`.
        long long used = 0;
        const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), used);
        if (error != std::errc() || end != count.data() + count.size() || used < INT32_MIN ||
            used > INT32_MAX)
            Fail("the number of crystals used does not fit 32 bits: " + Shown(count));
        cf.numXlsUsed = static_cast<int>(used);
        cf.meanRadius = Number(LabelledValue(kMeanRLabel), "the mean radius of the crystals used");

        const std::vector<std::string_view> headingViews =
            SplitTabs(Next("the correlation table's heading"));
        const std::vector<std::string> headings(headingViews.begin(), headingViews.end());
        // Column 0 is the distance, and curve c has its value in column 1 + 3c and its envelope in
        // the two after it; eight curves give 25 columns.
        const std::size_t width = 1 + 3 * kResultsCurveCount;
        if (headings.size() != width || headings[0] != kDistanceHeading)
            Fail("the correlation table's heading must start with \"hDistance(cm)\" and name " +
                 std::to_string(width) + " columns, found " + std::to_string(headings.size()));
        for (std::size_t c = 0; c < kResultsCurveCount; ++c) {
            const std::string name = kResultsCurveNames[c];
            // Only the start is compared, because some headings go on with " value". The message
            // counts columns from 1: curve 2 is at index 7 and is reported as column 8.
            if (headings[1 + 3 * c].rfind(name, 0) != 0)
                Fail("column " + std::to_string(2 + 3 * c) +
                     " of the correlation heading should be curve " + name + ", found " +
                     Shown(headings[1 + 3 * c]));
        }
        // Column 2 is the first envelope column of the first curve: "L Mean" ends with the five
        // characters sought, while "L Min" is long enough to be tested but differs.
        cf.sigmaHeadings =
            headings[2].size() >= 5 && headings[2].substr(headings[2].size() - 5) == " Mean";
        cf.table.headings = headings;
        cf.table.columns.assign(width, {});
        bool anyEnvelope = false;
        // The table has no end marker, so the crystal heading or the end of the file closes it.
        while (!AtEnd() && Peek() != kBeginCrystals) {
            const std::string_view line = Next("");
            std::vector<std::string_view> f = SplitTabs(line);
            // Every row ends with a tab: a row without it was cut inside its
            // last number.
            if (f.size() != width + 1 || !f.back().empty())
                Fail("a correlation row has " +
                     std::to_string(f.size() - (f.back().empty() ? 1 : 0)) + " columns" +
                     (f.back().empty() ? "" : " and no closing tab") + ", expected " +
                     std::to_string(width) + " and a closing tab");
            for (std::size_t c = 0; c < width; ++c) {
                // For c = 1, 2, 3, 4 the remainder is 0, 1, 2, 0: columns 1 and 4 are values, 2
                // and 3 the envelope between them.
                const bool envelopeColumn = c > 0 && (c - 1) % 3 != 0;
                if (f[c].empty()) {
                    // An empty cell is normal for an envelope that was not computed, but a
                    // distance or a curve value must always be there.
                    if (!envelopeColumn) Fail("column \"" + headings[c] + "\" is empty");
                    // A missing entry is stored rather than skipped, so that all columns keep one
                    // entry per row and can be read side by side.
                    cf.table.columns[c].push_back(kMissing);
                    continue;
                }
                // Any text counts, even not-a-number: it shows that the writer had simulations, if
                // no usable value at this distance.
                if (envelopeColumn) anyEnvelope = true;
                cf.table.columns[c].push_back(Cell(f[c], headings, c));
            }
        }
        // The headings name envelope columns even in a run without simulations, so the cells
        // decide whether there is an envelope and the headings only which kind.
        cf.envelope = !anyEnvelope       ? EnvelopeKind::None
                      : cf.sigmaHeadings ? EnvelopeKind::MeanSD
                                         : EnvelopeKind::Limits;
        // Comes last, when the table's columns and the kind of envelope are complete.
        MarkUndefinedGuardEstimates(cf);
    }

    void ReadCrystals(ResultsData& d) {
        Next("");
        d.hasCrystals = true;
        const std::vector<std::string_view> headingViews =
            SplitTabs(Next("the crystal table's heading"));
        const std::vector<std::string> headings(headingViews.begin(), headingViews.end());
        // Apart from a leading "n" and at least five columns the headings are free, so tables with
        // more or fewer columns are read too; users look a column up by its heading.
        if (headings.size() < 5 || headings[0] != "n")
            Fail("the crystal table's heading must start with \"n\", found " +
                 Shown(lines_[index_ - 1]));
        d.crystals.headings = headings;
        d.crystals.columns.assign(headings.size(), {});
        for (;;) {
            const std::string_view line = Next("\"" + std::string(kEndCrystals) + "\"");
            // The end marker is required. If the file stops between two rows, Next reports that it
            // ends before this marker.
            if (line == kEndCrystals) return;
            const std::vector<std::string_view> f = SplitTabs(line);
            if (f.size() != headings.size())
                Fail("a crystal row has " + std::to_string(f.size()) + " columns, expected " +
                     std::to_string(headings.size()));
            // All columns are stored as doubles, including the whole numbers such as the index and
            // the id.
            for (std::size_t c = 0; c < f.size(); ++c)
                d.crystals.columns[c].push_back(Cell(f[c], headings, c));
        }
    }

    std::string path_;
    std::vector<std::string_view> lines_;
    std::size_t index_ = 0;  // lines consumed; the 1-based number of the last one
};

int ShaveStepOf(const std::string& path) {
    const std::string name = LastPathComponent(path);
    constexpr std::string_view kExt = ".Korvale";
    constexpr std::string_view kMark = "_shave_";
    // The name must be longer than the extension, so ".Korvale" alone has no step; this also keeps
    // the subtraction below from wrapping around.
    if (name.size() <= kExt.size() ||
        name.compare(name.size() - kExt.size(), kExt.size(), kExt) != 0)
        return -1;
    const std::string stem = name.substr(0, name.size() - kExt.size());
    // The last mark counts, as a dataset's own name may contain one: "a_shave_2_shave_7.Korvale"
    // is step 7.
    const std::size_t mark = stem.rfind(kMark);
    if (mark == std::string::npos) return -1;
    const std::string digits = stem.substr(mark + kMark.size());
    // Five digits at most keep std::stoi within range, and a minus is refused so that a negative
    // result can only mean "no step". A name such as "a_shave_old.Korvale" is taken as a plain
    // reduction, not as an error.
    if (digits.empty() || digits.size() > 5 || !IsCountText(digits) || digits[0] == '-') return -1;
    return std::stoi(digits);
}

}  // namespace

// The base class is initialised before the members, so `file` is still whole when the message is
// built and is moved from only afterwards.
ResultsReadError::ResultsReadError(std::string file, std::size_t line, const std::string& problem)
    : MessageError(file + ": " + (line ? "line " + std::to_string(line) + ": " : std::string()) +
                   problem),
      file_(std::move(file)),
      line_(line),
      problem_(problem) {}

int ResultsTable::find(std::string_view heading) const {
    // With duplicate headings the first one is found.
    for (std::size_t i = 0; i < headings.size(); ++i)
        if (headings[i] == heading) return static_cast<int>(i);
    return -1;
}

const std::vector<double>& ResultsTable::column(std::string_view heading) const {
    // Static, so that the reference returned for an unknown heading stays valid. Callers must
    // check the size before indexing, and cannot tell an unknown column from one without rows.
    static const std::vector<double> kNone;
    const int i = find(heading);
    return i < 0 ? kNone : columns[static_cast<std::size_t>(i)];
}

int ResultsCurveIndex(std::string_view name) {
    for (std::size_t i = 0; i < kResultsCurveCount; ++i)
        if (name == kResultsCurveNames[i]) return static_cast<int>(i);
    return -1;
}

// The value expected for a random pattern: 0 for the first two curves, L and Lgd in the writer's
// order, and 1 for the pair and mark correlation functions.
double PoissonValue(std::size_t curve) { return curve < 2 ? 0.0 : 1.0; }

bool CurveIsLength(std::size_t curve) { return curve < 2; }

const std::string* ResultsData::parameter(std::string_view key) const {
    // The pointer returned leads into this object's own list, so it must not be used after the
    // object is gone or its parameters have changed.
    for (const auto& p : parameters)
        if (p.first == key) return &p.second;
    return nullptr;
}

int ResultsData::numSimulations() const {
    const std::string* runs = parameter("numEnvelopeRuns");
    // At most nine characters are accepted, so the largest number is 999999999, which fits an int.
    // A negative answer makes SideFileMismatch skip its comparison of simulations.
    if (!runs || !IsCountText(*runs) || runs->size() > 9) return -1;
    return std::stoi(*runs);
}

const SingleScaleLine* ResultsData::find(std::string_view quantity) const {
    for (const auto& s : singleScale)
        if (s.quantity == quantity) return &s;
    return nullptr;
}

std::string ResultsData::datasetPath() const {
    // The results file is taken to lie beside its dataset, as the file records the dataset's name
    // without a folder.
    return (std::filesystem::path(path).parent_path() / dataset).string();
}

std::string ResultsData::siblingPath(std::string_view extension) const {
    std::filesystem::path p(path);
    // Only the last extension is exchanged: "a.b.Korvale" with ".GFJ" becomes "a.b.GFJ".
    p.replace_extension(std::filesystem::path(std::string(extension)));
    return p.string();
}

ResultsData ParseResults(const std::string& bytes, const std::string& path) {
    // Tested before parsing, so that a binary file is reported as such and its bytes are not
    // quoted in an error message.
    if (!IsValidUtf8(bytes))
        throw ResultsReadError(path, 0, "is not UTF-8 text; it is not a Korvale results file");
    ResultsData d = Parser(bytes, path).Parse();
    d.shaveStep = ShaveStepOf(path);
    // Taken from the bytes as they were read, before any handling of line ends, to agree with the
    // digest DoKorvaleFile returned to the run's side files.
    d.digest = ContentDigest(bytes);
    return d;
}

ResultsData ReadResultsFile(const std::string& path) {
    std::error_code ec;
    // On Linux a folder can be opened for reading and fails only later, so it is recognised
    // beforehand. With `ec` given, a path that cannot be examined does not throw here and is
    // reported by the opening below.
    if (std::filesystem::is_directory(path, ec))
        throw ResultsReadError(path, 0, "is a folder, not a results file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ResultsReadError(path, 0, "cannot be opened for reading");
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error would otherwise end the loop like the end of the file and pass for a shorter
    // file.
    if (in.bad()) throw ResultsReadError(path, 0, "cannot be read");
    return ParseResults(bytes, path);
}

}  // namespace korvale
