#pragma once
#include <string>

namespace korvale {

class BoundingBox;
class Reporter;
class stringFile;
struct RunContext;
struct Stats;

// Writes the region's crystals as an Integrate file the reader accepts: the
// two header texts, the count, the region's volume, the bounds line of a
// cube, prism or cylinder (none for a hull), and the crystals numbered from
// 1. Progress goes to reporter when one is given. Bounds are written with
// `digits.bounds` decimals, coordinates and radii with `digits.values`, the
// volume with `digits.volume`.
struct IntegrateDigits {
    int bounds = 3;
    int values = 5;
    int volume = 5;
};
void writeIntegrateFile(const BoundingBox& region, stringFile& out, const std::string& firstLine,
                        const std::string& secondLine, Reporter* reporter = nullptr,
                        IntegrateDigits digits = {});

// Writes envelope simulation `run` as "<dataset without extension>_Sim_<run>.Int"
// beside the dataset, stating the shape its crystals were drawn in; throws a
// MessageError when the file cannot be written.
void WriteSimulationFile(RunContext& ctx, const BoundingBox& sim, const Stats& measured, int run,
                         double newMeanR);

}  // namespace korvale
