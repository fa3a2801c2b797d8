/*
 * Turns a region's crystal radii into size-distribution tables and writes each one as a
 * tab-separated text file beside the dataset. A writer for one kind passes the radii and a
 * reference from Stats to its binning function, then gives the resulting bins to SaveCSD. SaveCSD
 * checks the kind, derives the path from the dataset's own path and writes a fixed header followed
 * by one row per bin. A scale that cannot divide yields bins full of NaN instead of an error, so
 * the file still appears with "nan" values. The header layout has to stay in step with
 * ReadSizeDistribution, which finds its lines by position.
 */
#include "io/SizeDistributionFiles.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Host.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "io/stringFile.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/Stats.h"

namespace korvale {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A divisor that leaves nothing to divide by.
bool Unusable(double divisor) { return divisor == 0 || std::isnan(divisor); }

// The integer part of q, kept far inside the integer range so that huge
// quotients (a tiny reference) still land beyond the last bin; nothing for NaN.
std::optional<long long> IntegerPart(double q) {
    // Has to come first: both limit tests are false for NaN, which would then reach a cast that is
    // undefined for it.
    if (std::isnan(q)) return std::nullopt;
    constexpr double kLimit = 1e9;
    if (q > kLimit) q = kLimit;
    if (q < -kLimit) q = -kLimit;
    // The cast drops the fraction towards zero, so 7.9 gives 7 and -0.5 gives 0.
    return static_cast<long long>(q);
}

// Adds to a bin; indices outside 0 .. n-1 are ignored.
void AddTo(std::vector<double>& bins, long long index, double amount = 1) {
    // Callers rely on this silent drop: the mean and max forms pass index n for a crystal below
    // the first class, which then counts in the divisor but in no bin.
    if (index >= 0 && index < static_cast<long long>(bins.size()))
        bins[static_cast<std::size_t>(index)] += amount;
}

void Scale(std::vector<double>& bins, double factor) {
    for (double& b : bins) b *= factor;
}

// A negative n must not reach the cast, where it would become a huge size; it gives an empty
// vector instead.
std::vector<double> Bins(int n) {
    return std::vector<double>(n > 0 ? static_cast<std::size_t>(n) : 0, 0.0);
}

std::vector<double> NaNBins(int n) {
    return std::vector<double>(n > 0 ? static_cast<std::size_t>(n) : 0, kNaN);
}

// Every not-a-number is written as "nan", whatever its sign bit.
double Printable(double v) { return std::isnan(v) ? kNaN : v; }
std::string Fixed(double v) { return FormatC("%10.5f", Printable(v)); }

// Returns null for a code that has no distribution, including kResultsFileKind, and SaveCSD turns
// that into an error before it builds a path.
const char* KindText(short kind) {
    switch (kind) {
        case kMeanCSDKind:
            return "; Mean Cumulative CSD (CSD1)";
        case kMaxCSDKind:
            return "Max Cumulative CSD (CSD2)";
        case kLogCSDKind:
            return "Log CSD (CSD3)";
        case kNNCSDKind:
            return "Nearest-Neighbor CSD (CSD5)";
        case kRegCSDKind:
            return "Regular CSD (CSD4)";
        default:
            return nullptr;
    }
}

}  // namespace

const char* CSDExtension(short kind) {
    switch (kind) {
        case kMeanCSDKind:
            return ".MeanCSD";
        case kMaxCSDKind:
            return ".MaxCSD";
        case kLogCSDKind:
            return ".LogCSD";
        case kNNCSDKind:
            return ".NNCSD";
        case kRegCSDKind:
            return ".RegCSD";
        case kResultsFileKind:
            return ".Korvale";
        default:
            return "";
    }
}

// For example, "/data/run.v2/garnet.txt" with kMeanCSDKind and shave number 3 becomes
// "/data/run.v2/garnet_shave_3.MeanCSD".
std::string CSDPathFor(const std::string& datasetPath, short kind, short shaveNumber) {
    std::size_t slash = datasetPath.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string base = datasetPath;
    // A dot that begins the name ("/data/.Int") marks a hidden file, not an
    // extension.
    std::size_t dot = base.rfind('.');
    // Requiring the dot to lie after nameStart also protects a dot in a directory name:
    // "/data/run.v2/garnet" has no extension to remove.
    if (dot != std::string::npos && dot > nameStart) base.resize(dot);

    std::string suffix = shaveNumber >= 0 ? FormatC("_shave_%d", shaveNumber) : std::string();
    // The suffix is at most 12 bytes, as a short has no more than five digits, so this unsigned
    // subtraction cannot wrap. "_shave_3" takes 8 bytes and leaves 234 for the name.
    std::size_t limit = kMaxReportNameBytes - suffix.size();
    if (base.size() - nameStart > limit) {
        // The index of the first byte to drop. If a two-byte character fills bytes 233 and 234 of
        // the name and the limit is 234, the cut moves back to 233 and the whole character goes.
        std::size_t cut = nameStart + limit;
        // Never leave half a UTF-8 character at the end of the name.
        while (cut > nameStart && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
        base.resize(cut);
    }
    return base + suffix + CSDExtension(kind);
}

// ---- Binning ----------------------------------------------------------

std::vector<double> BinMeanCumCSD(const std::vector<Crystal>& xls, double meanRadius,
                                  double maxValue, int n) {
    double reference = meanRadius * maxValue;
    if (Unusable(reference)) return NaNBins(n);
    std::vector<double> bins = Bins(n);
    int count = 0;
    for (const Crystal& xl : xls) {
        // Written as a negation so that a NaN radius is skipped as well as zero and negative ones.
        if (!(xl.r > 0)) continue;
        ++count;
        // With n = 10 and a reference of 0.6, a radius of 0.45 gives 7.5, so k = 7 and bin 3. A
        // radius of 0.9 gives k = 15 and is held at bin 0, while 0.05 gives k = 0 and index 10,
        // which AddTo ignores.
        std::optional<long long> k = IntegerPart(xl.r / reference * n);
        if (!k) continue;
        // Large crystals go to the low bins, so the running sum in SaveCSD reads as the percentage
        // of crystals at or above a size that falls from row to row.
        long long index = n - *k;
        AddTo(bins, index < 0 ? 0 : index);
    }
    if (count == 0) return NaNBins(n);
    Scale(bins, 100.0 / count);
    return bins;
}

std::vector<double> BinMaxCumCSD(const std::vector<Crystal>& xls, double maxRadius, int numCrystals,
                                 int n) {
    if (Unusable(maxRadius) || numCrystals == 0) return NaNBins(n);
    std::vector<double> bins = Bins(n);
    for (const Crystal& xl : xls) {
        if (!(xl.r > 0)) continue;
        // The small reduction keeps the largest crystal out of bin 0: with n = 20 its quotient is
        // 19.9999, so k = 19 and bin 1, where a plain n would give k = 20.
        std::optional<long long> k = IntegerPart(xl.r / maxRadius * (n - 0.0001));
        if (!k) continue;
        long long index = n - *k;
        AddTo(bins, index < 0 ? 0 : index);
    }
    // The divisor is the caller's count, not the number of crystals binned here, so skipped
    // crystals still lower the percentages if that count includes them.
    Scale(bins, 100.0 / numCrystals);
    return bins;
}

std::vector<double> BinLogCSD(const std::vector<Crystal>& xls, double maxRadius, double totalVolume,
                              int n) {
    if (Unusable(maxRadius) || Unusable(totalVolume)) return NaNBins(n);
    std::vector<double> count = Bins(n);
    for (const Crystal& xl : xls) {
        if (!(xl.r > 0)) continue;
        std::optional<long long> k = IntegerPart(xl.r / maxRadius * (n - 0.0001));
        if (!k) continue;
        // Unlike the mean and max forms, bins here run from small to large. Quotients below 1 are
        // raised to bin 1, which leaves bin 0 empty as the zero start of the cumulative curve.
        AddTo(count, *k <= 0 ? 1 : *k);
    }
    // The order matters: counts become running totals, then totals per unit volume, and only then
    // are the slopes below taken from them.
    for (std::size_t i = 1; i < count.size(); ++i) count[i] += count[i - 1];
    for (double& c : count) c /= totalVolume;

    double w = maxRadius / n;
    // Bins beyond either end read as 0 (only a one-bin distribution asks).
    auto c = [&](int i) { return i >= 0 && i < n ? count[static_cast<std::size_t>(i)] : 0.0; };
    // A flat stretch of the curve has slope 0, whose logarithm is not finite, so it is written as
    // 0. A density of exactly 1 also gives 0.
    auto ln = [](double x) { return x > 0 ? std::log(x) : 0.0; };
    std::vector<double> value = Bins(n);
    if (n <= 0) return value;
    // The two end bins have a neighbour on one side only, so they use a single slope instead of
    // the average of two.
    value[0] = ln((c(1) - c(0)) / w);
    value[static_cast<std::size_t>(n - 1)] = ln((c(n - 1) - c(n - 2)) / w);
    // Averages the slopes on both sides of bin i. Cumulative values 2, 5 and 9 with w = 0.5 give
    // slopes 6 and 8, so the value is ln 7, about 1.946.
    for (int i = 1; i <= n - 2; ++i)
        value[static_cast<std::size_t>(i)] =
            ln(((c(i) - c(i - 1)) / w + (c(i + 1) - c(i)) / w) * 0.5);
    return value;
}

std::vector<double> BinNNCSD(const std::vector<Crystal>& xls, double maxNNRadius) {
    double w = maxNNRadius / kNumBinsNNCSD;
    if (Unusable(w)) return NaNBins(kNumBinsNNCSD);
    std::vector<double> bins = Bins(kNumBinsNNCSD);
    int count = 0;
    for (const Crystal& xl : xls) {
        if (!(xl.r > 0) || !HasNeighbour(xl)) continue;
        // The neighbour index must be checked before it is used to read xls below; a crystal that
        // fails is left out of the divisor too.
        if (xl.near < 0 || static_cast<std::size_t>(xl.near) >= xls.size()) continue;
        ++count;
        std::optional<long long> k = IntegerPart(xls[static_cast<std::size_t>(xl.near)].r / w);
        if (!k) continue;
        // A neighbour with exactly the maximum radius has a quotient of about 50, one past the
        // last index, so it is put in bin 49.
        AddTo(bins, *k > kNumBinsNNCSD - 1 ? kNumBinsNNCSD - 1 : *k);
    }
    if (count == 0) return NaNBins(kNumBinsNNCSD);
    for (double& b : bins) b = b * 100 / count;
    return bins;
}

std::vector<double> BinRegCSD(const std::vector<Crystal>& xls, double maxRadius) {
    double w = maxRadius / kNumBinsRegCSD;
    if (Unusable(w) || xls.empty()) return NaNBins(kNumBinsRegCSD);
    std::vector<double> bins = Bins(kNumBinsRegCSD);
    for (const Crystal& xl : xls) {
        // Takes the absolute value and skips no sign, so zero and negative radii are binned here,
        // in contrast to the other distributions.
        std::optional<long long> k = IntegerPart(std::fabs(xl.r) / w);
        if (!k) continue;
        AddTo(bins, *k > kNumBinsRegCSD - 1 ? kNumBinsRegCSD - 1 : *k);
    }
    Scale(bins, 100.0 / static_cast<double>(xls.size()));
    return bins;
}

// ---- The writers ----------------------------------------

std::string MakeCSDFilePath(const BoundingBox& region, short kind, short shaveNumber) {
    if (!region.crystals || region.crystals->sourcePath.empty())
        throw MessageError(
            "A size-distribution file was requested for a region without a dataset file.");
    return CSDPathFor(region.crystals->sourcePath, kind, shaveNumber);
}

void SaveCSD(const RunContext& ctx, const BoundingBox& region, const Stats& stats,
             short shaveNumber, const std::vector<double>& bins, short kind, double binWidth) {
    const char* kindText = KindText(kind);
    if (!kindText) throw MessageError(FormatC("There is no size distribution of kind %d.", kind));

    // MakeCSDFilePath throws when the region has no crystals, so it must run before the
    // description is read through that pointer below.
    stringFile out(true, MakeCSDFilePath(region, kind, shaveNumber));
    std::string first = "Korvale v" + ctx.versionText + kindText;
    if (shaveNumber >= 0) first += FormatC("; Shave iteration #%d", shaveNumber);
    out.putOneLine(first);
    out.putOneLine(region.crystals->description);
    // The extra count line moves the title and column names down by one; ReadSizeDistribution
    // allows for it by kind.
    if (kind == kNNCSDKind) {
        out.putOneLine(FormatC("Number of valid crystals:\t%d", stats.numValidPairs));
        out.putOneLine(FormatC("Mean nearest neighbor size:\t%f", Printable(stats.meanNNRadius)));
    } else {
        out.putOneLine(FormatC("Number of positive crystals:\t%d", stats.numSizedCrystals));
    }
    switch (kind) {
        case kMeanCSDKind:
            out.putOneLine(FormatC("Mean (x%3.2f) normalized size distribution data",
                                   ctx.prefs.maxValueMeanCSD));
            break;
        case kMaxCSDKind:
            out.putOneLine("Max normalized size distribution data");
            break;
        case kLogCSDKind:
            out.putOneLine("Logarithmic size distribution data");
            break;
        case kNNCSDKind:
            out.putOneLine("Nearest-neighbor size distribution data");
            break;
        default:
            out.putOneLine(FormatC("Regular size distribution data, delta L = %3.3f cm",
                                   ctx.prefs.deltaLRegCSD));
            break;
    }
    bool cumulative = kind == kMeanCSDKind || kind == kMaxCSDKind;
    out.putOneLine(cumulative ? "bin\tcum\tnoncum" : "bin\tpercent");

    double n = static_cast<double>(bins.size());
    double sum = 0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
        double v = bins[i];
        if (cumulative) {
            // Bins of 5, 10 and 20 give cumulative values of 5, 15 and 35. One NaN bin makes every
            // later sum NaN.
            sum += v;
            out.putOneLine(Fixed(static_cast<double>(i) / n) + "\t" + Fixed(sum) + "\t" + Fixed(v));
        } else if (kind == kLogCSDKind) {
            out.putOneLine(Fixed(static_cast<double>(i) / n) + "\t" + Fixed(v));
        } else {
            // The position is the bin's lower edge: a maximum of 0.1 gives a width of 0.002, and
            // the last of 50 rows stands at 0.098.
            out.putOneLine(Fixed(static_cast<double>(i) * binWidth) + "\t" + Fixed(v));
        }
    }
    out.writeOrThrow();
}

// The region's crystals must be set on entry, since they are read to build the bins. The width is
// 0 because SaveCSD places these rows at i/n and ignores it.
void DoMeanCumCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
                  short shaveNumber) {
    SaveCSD(ctx, region, stats, shaveNumber,
            BinMeanCumCSD(region.crystals->xls, stats.meanRadius, ctx.prefs.maxValueMeanCSD,
                          ctx.prefs.numClassesMeanCSD),
            kMeanCSDKind, 0);
}

void DoMaxCumCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
                 short shaveNumber) {
    SaveCSD(ctx, region, stats, shaveNumber,
            BinMaxCumCSD(region.crystals->xls, stats.maxRadius, stats.numCrystals,
                         ctx.prefs.numClassesMaxCSD),
            kMaxCSDKind, 0);
}

void DoLogCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
              short shaveNumber) {
    SaveCSD(ctx, region, stats, shaveNumber,
            BinLogCSD(region.crystals->xls, stats.maxRadius, stats.totalVolume,
                      ctx.prefs.numClassesLogCSD),
            kLogCSDKind, 0);
}

// The width passed on must equal the one BinNNCSD divides by, or the printed positions would no
// longer match the bins.
void DoNNCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
             short shaveNumber) {
    SaveCSD(ctx, region, stats, shaveNumber, BinNNCSD(region.crystals->xls, stats.maxNNRadius),
            kNNCSDKind, stats.maxNNRadius / kNumBinsNNCSD);
}

void DoRegCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
              short shaveNumber) {
    SaveCSD(ctx, region, stats, shaveNumber, BinRegCSD(region.crystals->xls, stats.maxRadius),
            kRegCSDKind, stats.maxRadius / kNumBinsRegCSD);
}

}  // namespace korvale
