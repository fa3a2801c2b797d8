#pragma once
#include <string>

#include "core/PrefStruct.h"

namespace korvale {

class BoundingBox;
struct RunContext;

// A shave analysis repeats the reduction of a dataset with stated bounds on
// successively trimmed volumes (Calculator::shaveAndReduceData, which trims
// with shaveData), or saves each trimmed dataset for later use.

// Trims `copy` to step k of the shave of `source` (whose stated bounds are
// the starting shape) and removes the crystals outside; false when step k
// should not be reduced (the stop rule of `shaveSmLg`, or nothing left).
bool shaveData(const PrefStruct& prefs, const BoundingBox& source, BoundingBox& copy, short step);

// The Integrate file of shave step k: the dataset path with its file name cut
// before the name's first "." (the whole name when it has none), then
// "_shave_<k>.Int". Only the name is cut, so dots in folder names (or a
// relative "../") never move the file elsewhere.
std::string ShavedIntegratePath(const std::string& datasetPath, short step);

// The first header line of a shaved dataset, for example
// "Korvale version 1.0 || Shaved 20.00%,keeping AR,from outside".
std::string ShavedIntegrateTitle(const PrefStruct& prefs, const std::string& version, short step);

// Writes the working copy of step k as an Integrate file (replacing an older
// one) that the reader accepts, so the trimmed dataset can be analysed again.
void saveShavedIntegrateFile(RunContext& ctx, const BoundingBox& copy, short step);

}  // namespace korvale
