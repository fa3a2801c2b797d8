#pragma once
#include <cstddef>
#include <cstdint>
#include <exception>
#include <vector>

#include "core/Point3DFloat.h"
#include "crystals/PlacementTestOptions.h"

namespace korvale {

class BoundingBox;
struct RunContext;

// Thrown when no arrangement could be placed; the callers retry.
struct SimulationErr : std::exception {
    const char* what() const noexcept override { return "no random arrangement could be placed"; }
};
class HoleSet;

// Placements tried per crystal, and attempts per arrangement.
inline constexpr int kNumTriesToPlaceXl = 10000;
inline constexpr int kNumSimMakerRestarts = 6;
// From this many crystals to place, an arrangement in a box settles most of
// its tries on all threads (stats/PlacementBatches.h): the same arrangement.
inline constexpr std::size_t kBatchedPlacementCrystals = 16384;

// The first simulation of an envelope run is retried after its allowance
// with the "Really Bad Simulation" alert each time. The run ends with that
// alert's text as an error once the host has given the same answer this many
// times in a row (a host that cannot ask anybody answers alike at once), or
// once this many alerts have been posted in all.
inline constexpr int kReallyBadSameAnswerLimit = 5;
inline constexpr int kReallyBadRetryBudget = 20;

// The volume-fraction matching ends with an error after this many resized
// simulations (coarse and fine together); matching normally takes a few.
inline constexpr int kMaxMatchingSteps = 1000;

inline constexpr const char* kReallyBadSimulationText =
    "I couldn't make even one good simulation.  Possibly corrupted data?  Or some odd dataset? "
    "Please quit, and complain to the programmer.";

// What the making of a simulation reads of the settings, made once from them.
struct PlacementOptions {
    PlacementTestOptions test;
    bool matchPDF = false;              // place by the dataset's nucleation model
    bool matchVolumeFraction = false;   // resize the radii to the data's volume fraction
    double volumeFractionPercent = 0;   // within this percentage of it
    std::int32_t monteCarloPoints = 0;  // the volume fraction's Monte Carlo points
};
PlacementOptions PlacementOptionsFrom(const PrefStruct& prefs);

// A crystal that keeps its place in every simulation: the one with radius
// radii[radius] (of the radii handed to the simulation) at `center`.
struct FixedCrystal {
    std::size_t radius = 0;
    Point3DFloat center;
};

// One random arrangement of the radii (placed in this order, largest first)
// in the region's primitive: up to kNumTriesToPlaceXl positions per crystal,
// accepted by the crystal array's CrystalIntersects (placement flag, target
// volume fraction F, spacing factor beta) and outside every hole; up to
// kNumSimMakerRestarts attempts. The `fixed` crystals go first, where they
// are and untested; the other radii follow in their order. Fills the
// region's crystal array and rebuilds its sorted list; throws SimulationErr
// when the last attempt fails too, and StopRequested on a stop.
void MakeRandomSimulation(RunContext& ctx, const PlacementOptions& options, BoundingBox& region,
                          const std::vector<double>& radii, bool placement, double F,
                          const HoleSet* holes, double beta,
                          const std::vector<FixedCrystal>& fixed = {});

// A simulation of the dataset's radii (largest first) whose Monte Carlo
// volume fraction matches F within `VFPercent` percent when `matchVF` is on:
// the radii are shifted in coarse, then fine steps (the fixed crystals' with
// the others). Leaves the arrangement in the region's crystal array and
// returns the mean radius finally used.
double MakeGoodRandomSimulation(RunContext& ctx, const PlacementOptions& options,
                                BoundingBox& region, const HoleSet* holes,
                                const std::vector<double>& radii, double F, bool placement,
                                const std::vector<FixedCrystal>& fixed = {});

}  // namespace korvale
