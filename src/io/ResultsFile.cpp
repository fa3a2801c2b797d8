// The reports of one reduction: the size-distribution files on request and
// the tab-separated results file with the settings, every single-scale
// statistic beside its envelope summary, the correlation-function table and
// the crystal table. Numbers are formatted in the C locale whatever the
// process runs in, and the file is written in one piece when complete.
#include "io/ResultsFile.h"

#include <cmath>
#include <string>
#include <vector>

#include "core/Format.h"
#include "core/Host.h"
#include "core/NumericHelpers.h"
#include "core/RunContext.h"
#include "core/RunIdentity.h"
#include "crystals/CrystalArray.h"
#include "crystals/DatasetKinds.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "io/DistanceFunctionsFile.h"
#include "io/GlobalTestsFile.h"
#include "io/RegionFile.h"
#include "io/SizeDistributionFiles.h"
#include "io/stringFile.h"
#include "stats/NearestNeighbourStats.h"
#include "stats/Stats.h"

namespace korvale {

namespace {

// The position of a name is the curve's index in Stats::Curve and in the envelope arrays.
// ReadCorrelation checks the headings in order against kResultsCurveNames, so a change of order or
// spelling here must be made there too.
constexpr const char* kCurveNames[kNumCurves] = {"L",   "Lgd",  "PCF",   "PCFgd",
                                                 "MCF", "MCF3", "MCFgd", "MCF3gd"};

std::string E7(double v) { return FormatE7(v); }

std::string D(long v) { return FormatD(v); }

// The statistic's value followed by its two envelope columns.
std::string WithEnv(double value, const EnvBlock& env, bool sigmas) {
    // Together with the label and the value this makes six tab-separated fields, for example "Mean
    // separation:", value, "Env Mean:", mean, "Env SD:", SD. ReadSingleScale accepts two fields or
    // six, and tells limits from mean and SD by these exact texts.
    if (sigmas)
        return E7(value) + "\tEnv Mean:\t" + E7(env.envMean) + "\tEnv SD:\t" + E7(env.envSD);
    return E7(value) + "\tEnv Min:\t" + E7(env.envMin) + "\tEnv Max:\t" + E7(env.envMax);
}

// Entry i of an array, not-a-number when the array does not reach it.
double At(const std::vector<double>& a, int i) {
    // The sign is tested before the cast, because a negative index turned into size_t would become
    // a huge number. The callers count from 1, so an array needs n + 1 entries to supply n rows; a
    // shorter one gives not-a-number cells and the row keeps its width.
    return i >= 0 && static_cast<std::size_t>(i) < a.size() ? a[static_cast<std::size_t>(i)]
                                                            : std::nan("");
}

// Cleared envelope values are shown as not-a-number.
double UnlessSentinel(double v) {
    // The comparison is exact, so a value that is merely very large is still printed as it is.
    return v == kLargestDouble || v == -kLargestDouble ? std::nan("") : v;
}
// Used for envelope means and SDs, where 0 is the cleared value rather than the largest double.
double UnlessZero(double v) { return v == 0 ? std::nan("") : v; }

// The order of these lines matters to the reader. "Std deviation" appears four times, each
// directly below the mean it belongs to, and QuantityName derives its name from that neighbour:
// after "Mean radius" it becomes radius_sd. A line put between the two would change the name under
// which the SD is found.
void WriteSingleScale(stringFile& out, const Stats& s, const PrefStruct& prefs) {
    const bool sig = prefs.outputSigmas;
    auto line = [&out](const std::string& text) { out.putOneLine(text); };
    line("Number of crystals:\t" + D(s.numCrystals));
    line("Total Volume (cubic cm):\t" + E7(s.totalVolume));
    line("Surface Area (sq cm):\t" + E7(s.surfaceArea));
    line("Surface to Volume Ratio:\t" + E7(s.surfaceToVolume));
    line("Crystal Volume Fraction:\t" + E7(s.volumeFraction));
    line("Crystal density:\t" + E7(s.density));
    line("Crystal intensity:\t" + E7(s.intensity));
    line("Crystal Intensity Sqd:\t" + E7(s.intensitySquared));
    line("Crystal Volume Fraction (MC Method):\t" + E7(s.volumeFractionMC));
    line("Minimum radius:\t" + E7(s.minRadius));
    line("Maximum radius:\t" + E7(s.maxRadius));
    line("Mean radius:\t" + E7(s.meanRadius));
    line("Std deviation:\t" + E7(s.radiusSD));
    line("Skewness:\t" + E7(s.skewness));
    line("Excess Kurtosis:\t" + E7(s.excessKurtosis));
    line("Minimum ext volume:\t" + E7(s.minExtVol));
    line("Maximum ext volume:\t" + E7(s.maxExtVol));
    line("Mean ext volume:\t" + WithEnv(s.meanExtVol, s.extVolEnv, sig));
    line("Std deviation:\t" + E7(s.extVolSD));
    line("Minimum act volume:\t" + E7(s.minActVol));
    line("Maximum act volume:\t" + E7(s.maxActVol));
    line("Mean act volume:\t" + E7(s.meanActVol));
    line("Std deviation:\t" + E7(s.actVolSD));
    line("Num engulfed crystals:\t" + D(s.numEngulfed));
    line("Minimum separation:\t" + WithEnv(s.minSeparation, s.minSeparationEnv, sig));
    line("Maximum separation:\t" + E7(s.maxSeparation));
    line("Mean separation:\t" + WithEnv(s.meanSeparation, s.separationEnv, sig));
    line("Std deviation:\t" + E7(s.separationSD));
    line("Num valid crystals:\t" + D(s.numValidCrystals));
    line("Ordering index:\t" + WithEnv(s.orderingIndex, s.orderingEnv, sig));
    line("Ordering index t-test:\t" + E7(s.orderingTTest));
    line("Mean NN radius:\t" + WithEnv(s.meanNNRadius, s.nnRadiusEnv, sig));
    line("Esd NN radius:\t" + E7(s.nnRadiusSD));
    line("Num valid pairs:\t" + D(s.numValidPairs));
    line("Isolation index:\t" + WithEnv(s.isolationIndex, s.isolationEnv, sig));
    line("Isolation index t-test:\t" + E7(s.isolationTTest));
    // The reader knows the text "not calculated" and marks the line as such; other text that is
    // not a number would make it refuse the file.
    line("Quadrat stat mean:\tnot calculated");
    line("Quadrat stat esd:\tnot calculated");
    line("Spherical quad stat mean:\t" + WithEnv(s.quadratMean, s.quadratEnv, sig));
    line("Spherical quad stat esd:\t" + E7(s.quadratSD));
    line("Quadrat stat d.o.f:\t" + D(s.quadratDOF));
    line("Random point stat mean:\t" + WithEnv(s.randomPtMean, s.randomPtEnv, sig));
    line("Random point std dev:\t" + E7(s.randomPtSD));
    // The Avrami values are left out just when growth is diffusion-controlled and impingement is
    // off. All four labels are still written then, so a lookup by quantity finds a line marked as
    // not calculated instead of nothing. The first two stand in a different order in the two
    // branches, which the reader allows because it goes by label.
    if (s.growthType != kGrowthDiffusion || prefs.doImpingement) {
        line("Avrami act vol:\t" + E7(s.avramiActVol));
        line("Avrami ext vol:\t" + E7(s.avramiExtVol));
        line("Avrami ext vol rand:\t" + E7(s.avramiExtVolRand));
        line("Avrami ratio:\t" + WithEnv(s.avramiRatio, s.avramiRatioEnv, sig));
    } else {
        line("Avrami ext vol:\tnot calculated");
        line("Avrami act vol:\tnot calculated");
        line("Avrami ext vol rand:\tnot calculated");
        line("Avrami ratio:\tnot calculated");
    }
    line("CSD shape stat 1 (skew):\t" + E7(s.csdShapeSkew));
    line("CSD shape stat 2 (flat):\t" + E7(s.csdShapeFlat));
    // This heading ends the labelled lines for the reader, which expects nothing but numbered
    // deciles from here to the end of the section.
    line("Decile#\tDecile value");
    // Entry 0 of the array is not written: the deciles are numbered 1 to 9, and ReadDeciles
    // insists on these nine numbers in this order.
    for (int i = 1; i <= 9; ++i) line(D(i) + "\t" + E7(s.deciles[i]));
}

void WriteCorrelationFunctions(stringFile& out, const Stats& s, const PrefStruct& prefs) {
    const bool sig = prefs.outputSigmas;
    // The section has no end marker. The reader takes rows until the crystal section begins or the
    // file ends, so nothing else may be written between the last row and that point.
    out.putOneLine("============ Begin Correlation Functions ============");
    out.putOneLine("NumXlsUsed in L/PCF/MCF:\t" + D(s.numXlsUsed));
    out.putOneLine("Mean R of Xls used in L/PCF/MCF:\t" + FormatF(s.meanRadiusCF));
    std::string heading = "hDistance(cm)";
    for (int c = 0; c < kNumCurves; ++c) {
        const std::string name = kCurveNames[c];
        // The first two curves are headed "L value" and "Lgd value", the others by the bare name.
        // Each curve takes three columns, so eight curves and the distance make 1 + 3 * 8 = 25
        // headings.
        heading += "\t" + name + (c < 2 ? " value" : "");
        // The reader learns from the ending " Mean" of the first envelope heading whether the
        // columns hold mean and SD or limits.
        heading +=
            sig ? "\t" + name + " Mean\t" + name + " SD" : "\t" + name + " Min\t" + name + " Max";
    }
    out.putOneLine(heading);
    // Distances and curve arrays are filled from index 1; entry 0 is not part of the table.
    for (int i = 1; i <= s.numTestDistances; ++i) {
        std::string row = E7(At(s.testDistances, i)) + "\t";
        for (int c = 0; c < kNumCurves; ++c) {
            const double value = At(s.Curve(c), i);
            // Without simulations the two envelope cells stay empty: the first tab closes the
            // value and the other two close the empty cells. The reader concludes from empty cells
            // throughout that there was no envelope, so not-a-number must not be printed here
            // instead.
            if (prefs.numEnvelopeRuns == 0) {
                row += E7(value) + "\t\t\t";
                continue;
            }
            // Each cell, the last one included, is followed by a tab. A row of 25 columns
            // therefore splits into 26 fields with an empty last one, by which the reader tells a
            // whole row from one cut inside its last number.
            row += E7(UnlessSentinel(value)) + "\t";
            if (sig) {
                row += E7(UnlessZero(At(s.envMeanArrays[c], i))) + "\t";
                row += E7(UnlessZero(At(s.envSDArrays[c], i))) + "\t";
            } else {
                row += E7(UnlessSentinel(At(s.envMinArrays[c], i))) + "\t";
                row += E7(UnlessSentinel(At(s.envMaxArrays[c], i))) + "\t";
            }
        }
        out.putOneLine(row);
    }
}

void WriteCrystals(stringFile& out, const CrystalArray& xls) {
    out.putOneLine("============ Begin Crystal Dataset ============");
    out.putOneLine("n\tx\ty\tz\tr\tvact\tvext\ts\tid\tnear\tdist\tvpoly\tedgeToEdge");
    // The first column is the index in the array, counted from 0, and is separate from the
    // crystal's own id in the ninth. The cells must stay in step with the 13 headings above, since
    // the reader refuses a row of another width.
    for (std::size_t i = 0; i < xls.size(); ++i) {
        const Crystal& c = xls.xls[i];
        out.putOneLine(D(static_cast<long>(i)) + "\t" + E7(c.center.x) + "\t" + E7(c.center.y) +
                       "\t" + E7(c.center.z) + "\t" + E7(c.r) + "\t" + E7(c.vact) + "\t" +
                       E7(c.vext) + "\t" + D(c.s) + "\t" + D(c.id) + "\t" + D(ReportedNear(c)) +
                       "\t" + E7(c.dist) + "\t" + E7(c.vpoly) + "\t" + E7(c.edgeToEdge));
    }
    // Unlike the correlation table this one is closed by a marker, so the reader notices when rows
    // at its end are missing.
    out.putOneLine("============ End Crystal Dataset ============");
}

}  // namespace

void saveResults(RunContext& ctx, const Stats& stats, const BoundingBox& region,
                 const HoleSet* holes, short shaveNumber) {
    // The six steps are the four optional size distributions, with the last counting as two, and
    // the remaining files together. A distribution that is switched off still advances the
    // progress, except that steps 4 and 5 are passed over together and the final call goes
    // straight to 6.
    ProgressPhase phase = Phase("Writing Output Files...", 0, 6, 0);
    phase.increments = 6;
    ctx.reporter.setupProgress(phase);
    ctx.reporter.Log("Starting saveResults\n");
    if (!ctx.run.empty())
        ctx.reporter.Log("Run identifier: " + ctx.run.id + " (started " + ctx.run.started + ")\n");
    if (ctx.prefs.includeMeanCSD) DoMeanCumCSD(ctx, stats, region, shaveNumber);
    ctx.reporter.progress(1);
    if (ctx.prefs.includeMaxCSD) DoMaxCumCSD(ctx, stats, region, shaveNumber);
    ctx.reporter.progress(2);
    if (ctx.prefs.includeLogCSD) DoLogCSD(ctx, stats, region, shaveNumber);
    ctx.reporter.progress(3);
    // One setting governs both the nearest-neighbour and the regular distribution.
    if (ctx.prefs.includeRegCSD) {
        DoNNCSD(ctx, stats, region, shaveNumber);
        ctx.reporter.progress(4);
        DoRegCSD(ctx, stats, region, shaveNumber);
        ctx.reporter.progress(5);
    }
    // The results file has to come before its side files, because each of them records its digest.
    // When the settings ask for no results file the digest stays empty, and RunStampLines writes
    // an empty digest as "none".
    std::string resultsDigest;
    if (ctx.prefs.outputKorvale)
        resultsDigest = DoKorvaleFile(ctx, stats, region, holes, shaveNumber);
    // Written whenever the functions were computed, even if the results file itself was not asked
    // for; the results path then serves just to derive the name.
    if (stats.distanceFunctions) {  // the .GFJ file beside the results file
        const std::string path =
            DistanceFunctionsPathFor(MakeCSDFilePath(region, kResultsFileKind, shaveNumber));
        WriteDistanceFunctionsFile(
            path, *stats.distanceFunctions,
            {LastPathComponent(region.crystals->sourcePath), "Korvale v" + ctx.versionText,
             shaveNumber, ctx.prefs.outputSigmas, ctx.prefs.confidence, ctx.run, resultsDigest});
    }
    if (stats.globalTests)  // the .GlobalTests and .GlobalBands files beside it
        WriteGlobalTestsFiles(MakeCSDFilePath(region, kResultsFileKind, shaveNumber),
                              *stats.globalTests,
                              {LastPathComponent(region.crystals->sourcePath),
                               "Korvale v" + ctx.versionText, shaveNumber, ctx.run, resultsDigest});
    // The region file, in contrast to the two kinds above, is written only together with a results
    // file.
    if (stats.region && ctx.prefs.outputKorvale)  // the region analysed, beside the results
        WriteRegionFile(
            RegionPathFor(MakeCSDFilePath(region, kResultsFileKind, shaveNumber)),
            RegionFileLines(*stats.region, LastPathComponent(region.crystals->sourcePath),
                            "Korvale v" + ctx.versionText, shaveNumber, ctx.run, resultsDigest));
    ctx.reporter.progress(6);
}

std::string DoKorvaleFile(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
                          const HoleSet* holes, short shaveNumber) {
    const CrystalArray& xls = *region.crystals;
    const std::string& datasetPath = xls.sourcePath;
    // Buffered: the file appears whole when `out` goes out of scope.
    stringFile out(true, MakeCSDFilePath(region, kResultsFileKind, shaveNumber));
    // Only the file name is stored. ResultsData::datasetPath joins it to the folder of the results
    // file, so the pair can be moved to another folder together.
    out.putOneLine(LastPathComponent(datasetPath));
    out.putOneLine("Korvale v" + ctx.versionText);
    // This line is written even when the description is empty, because the reader takes the third
    // line as the description whatever it holds.
    out.putOneLine(xls.description);
    out.putOneLine("============ Begin Processing Parameters ============");
    WritePrefsSettings(ctx.settingTexts, out);
    out.putOneLine("============ End Processing Parameters ============");
    const bool namedHoles = holes && !holes->sourcePath.empty();
    out.putOneLine("Holes File: " +
                   (namedHoles ? LastPathComponent(holes->sourcePath) : std::string("none")));
    out.putOneLine("============ Begin Single-scale Statistics ============");
    WriteSingleScale(out, stats, ctx.prefs);
    out.putOneLine("============ End Single-scale Statistics ============");
    // Both tables are optional, but the correlation functions must precede the crystals: the
    // reader looks for them in this order and refuses lines after the last section.
    if (ctx.prefs.doLMcfPcf) WriteCorrelationFunctions(out, stats, ctx.prefs);
    if (ctx.prefs.outputCrystals) WriteCrystals(out, xls);
    // The digest of the bytes as written: lines joined with LF, none after the last.
    std::string bytes;
    // Two lines "a" and "b" give "a", LF, "b". ParseResults digests the bytes it finds on disk, so
    // this text must equal the file exactly; one more line feed would make each stamped side file
    // of the run look like another run's. No line may be added to `out` after this loop.
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        if (i > 0) bytes += '\n';
        bytes += out.lines[i];
    }
    // The digest is returned only after the write has come back, so an exception here keeps
    // saveResults from stamping side files with the digest of a file that was not written.
    out.writeOrThrow();
    return ContentDigest(bytes);
}

void WritePrefsSettings(const std::vector<std::pair<std::string, std::string>>& settingTexts,
                        stringFile& out) {
    // The reader splits at the first ": ", so a value may contain that pair but a key may not: "a:
    // b: c" reads back as key "a" and value "b: c".
    for (const auto& [key, text] : settingTexts) out.putOneLine(key + ": " + text);
}

}  // namespace korvale
