#pragma once
#include <string>
#include <utility>
#include <vector>

namespace korvale {

class BoundingBox;
class HoleSet;
class stringFile;
struct RunContext;
struct Stats;

// The reports of one reduction: the size-distribution files the settings ask
// for, then the results file. shaveNumber: the shave step being reduced (its
// reports carry the step's name), -1 for a plain reduction.
void saveResults(RunContext& ctx, const Stats& stats, const BoundingBox& region,
                 const HoleSet* holes, short shaveNumber);
// The tab-separated results file beside the dataset; answers the digest of
// its bytes (core/RunIdentity.h), which the run's side files record.
std::string DoKorvaleFile(const RunContext& ctx, const Stats& stats, const BoundingBox& region,
                          const HoleSet* holes, short shaveNumber);
// The parameters section: every setting's key and its stored value.
void WritePrefsSettings(const std::vector<std::pair<std::string, std::string>>& settingTexts,
                        stringFile& out);

}  // namespace korvale
