#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "crystals/Crystal.h"

namespace korvale {

class BoundingBox;
struct RunContext;
struct Stats;

// The crystal-size-distribution (CSD) files written beside a dataset.
// DoMeanCumCSD ... DoRegCSD bin a region's crystals with the functions below
// and hand the bins to SaveCSD, which writes the file.

// Kind codes of MakeCSDFilePath (kind 6 names the results file).
inline constexpr short kMeanCSDKind = 0;
inline constexpr short kMaxCSDKind = 1;
inline constexpr short kLogCSDKind = 2;
inline constexpr short kNNCSDKind = 3;
inline constexpr short kRegCSDKind = 4;
inline constexpr short kResultsFileKind = 6;

inline constexpr int kNumBinsNNCSD = 50;
inline constexpr int kNumBinsRegCSD = 50;

// The longest file name (without extension) a report path keeps, so that the
// name with the longest extension stays well below the usual 255-byte limit.
inline constexpr std::size_t kMaxReportNameBytes = 242;

// The extension of a kind (".MeanCSD", ... ".Korvale"); empty for any other kind.
const char* CSDExtension(short kind);

// The report path for a dataset path: the dataset's path without the
// extension of its last component, then "_shave_<k>" for a shave step k >= 0,
// then the kind's extension. A name longer than kMaxReportNameBytes (shave
// suffix included) keeps its first bytes, never splitting a UTF-8 character.
std::string CSDPathFor(const std::string& datasetPath, short kind, short shaveNumber);

// The report path of a kind for the region's dataset file (see CSDPathFor).
std::string MakeCSDFilePath(const BoundingBox& region, short kind, short shaveNumber = -1);
// Writes one size-distribution file of `kind` with the given bins.
void SaveCSD(const RunContext& ctx, const BoundingBox& region, const Stats& stats,
             short shaveNumber, const std::vector<double>& bins, short kind, double binWidth);
void DoMeanCumCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
                  short shaveNumber);
void DoMaxCumCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
                 short shaveNumber);
void DoLogCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
              short shaveNumber);
void DoNNCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
             short shaveNumber);
void DoRegCSD(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
              short shaveNumber);

// ---- Binning ----------------------------------------------------------
// Each function returns the bin values as written to the file. A
// distribution whose divisor is 0 (no crystal counted, or a zero or
// not-a-number scale) has not-a-number values throughout. n <= 0 gives no bins.

// Mean-normalised: bin n - j holds the percentage of positive crystals whose
// size relative to meanRadius * maxValue lies in [j/n, (j+1)/n); bin 0 every
// crystal at or above the reference; crystals below 1/n of it are not binned
// but count in the divisor.
std::vector<double> BinMeanCumCSD(const std::vector<Crystal>& xls, double meanRadius,
                                  double maxValue, int n);
// Max-normalised: as the mean form with maxRadius as the reference (the
// largest crystal lands in bin 1); percentages of numCrystals.
std::vector<double> BinMaxCumCSD(const std::vector<Crystal>& xls, double maxRadius, int numCrystals,
                                 int n);
// Logarithmic population density: ln of the per-width density of crystals per
// unit volume, from cumulative counts; 0 where the density is not positive.
std::vector<double> BinLogCSD(const std::vector<Crystal>& xls, double maxRadius, double totalVolume,
                              int n);
// Radii of nearest neighbours, kNumBinsNNCSD bins of maxNNRadius / 50 (the
// last bin also collects everything beyond), as percentages of the positive
// crystals that have a neighbour nearer than the border (HasNeighbour; a
// neighbour at index 0 counts).
std::vector<double> BinNNCSD(const std::vector<Crystal>& xls, double maxNNRadius);
// Every crystal by |r|, kNumBinsRegCSD bins of maxRadius / 50 (the last one
// capped), as percentages of all crystals.
std::vector<double> BinRegCSD(const std::vector<Crystal>& xls, double maxRadius);

}  // namespace korvale
