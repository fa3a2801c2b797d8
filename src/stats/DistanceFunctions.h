#pragma once
// The distance functions of a crystal pattern: G, the distribution of the
// distance from a crystal to its nearest neighbour; F, the distribution of
// the distance from a point of the sample to the nearest crystal centre; and
// J = (1 - G) / (1 - F), which is 1 for a Poisson pattern. Each comes with
// the envelope of the same estimates over the envelope simulations.
//
// Everything here is deterministic: F's test points are a regular grid, so
// the estimates never draw from the dataset's generator and every other
// figure of a run keeps its value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/Point3DFloat.h"
#include "crystals/Crystal.h"
#include "stats/DistanceCurves.h"

namespace korvale {

class BoundingBox;
class HoleSet;
class WorkerPool;

// The distances: 0 and then this many equal steps up to 3 times the mean
// nearest-neighbour separation.
inline constexpr int kNumDistanceSteps = 64;
inline constexpr double kDistanceRangeInSeparations = 3;
// About this many grid cells over the region's bounding box give F's test
// points.
inline constexpr std::size_t kTestGridCells = std::size_t{1} << 18;

// V(W ⊖ s): the volume of the sample's points farther than s from its border
// (and from every hole surface).
using ErodedVolume = std::function<double(double)>;

// 0, h, 2h, ... 64h with h = 3 meanSeparation / 64; empty when the
// separation is not a positive finite number.
std::vector<double> DistanceFunctionDistances(double meanSeparation);

// ---- Estimators ---------------------------------------------------------
// nearest[i]: the distance from point i to the nearest crystal centre (other
// than itself), +infinity when none lies within its border distance
// border[i]. Both forms use only the points whose nearest distance is within
// their border distance, so a search may stop at the border.

// Border (reduced-sample) form: #{i : d_i <= r and b_i >= r} / #{i : b_i >= r}.
std::vector<double> ReducedSampleEstimate(const std::vector<double>& nearest,
                                          const std::vector<double>& border,
                                          const std::vector<double>& r, WorkerPool* pool = nullptr);
// Hanisch form: the sum of 1 / V(W ⊖ d_i) over the points with
// d_i <= min(r, b_i), divided by the same sum over the points with d_i <= b_i.
// Points whose eroded volume is not positive are left out of both sums.
// Both forms may count on the pool's threads; the result does not depend on
// them.
std::vector<double> HanischEstimate(const std::vector<double>& nearest,
                                    const std::vector<double>& border, const ErodedVolume& volume,
                                    const std::vector<double>& r, WorkerPool* pool = nullptr);
// (1 - g) / (1 - f); not-a-number where either is missing or f is 1.
std::vector<double> JEstimate(const std::vector<double>& g, const std::vector<double>& f);
// 1 - exp(-4/3 π λ r³), G and F of a Poisson pattern of intensity λ.
std::vector<double> PoissonDistribution(double intensity, const std::vector<double>& r);

// ---- Region -------------------------------------------------------------

// The border rule of the neighbour search: the distance to the region's
// nearest side, or to a nearer hole surface.
double BorderDistance(const BoundingBox& region, const HoleSet* holes, const Point3DFloat& p);

// F's test points: the centres of a regular grid over the region's bounding
// box, those inside the region and outside every hole, in grid order (x
// slowest, z fastest), with their border distances.
struct TestGrid {
    int cells[3] = {0, 0, 0};
    double cellVolume = 0;
    std::vector<Point3DFloat> points;
    std::vector<double> border;
    std::vector<double> sortedBorder;  // ascending, for the eroded volume

    std::size_t CellCount() const {
        return static_cast<std::size_t>(cells[0]) * static_cast<std::size_t>(cells[1]) *
               static_cast<std::size_t>(cells[2]);
    }
};
// About targetCells cells of (nearly) cubic shape; no points when the
// region's bounding box has no volume.
TestGrid MakeTestGrid(const BoundingBox& region, const HoleSet* holes, std::size_t targetCells,
                      WorkerPool* pool);

// V(W ⊖ s) of the region: the closed forms of the guard corrections for a
// prism, cube or cylinder without holes; otherwise the volume of the test
// grid's cells whose centres lie farther than s from the border (the guard
// corrections' Monte Carlo estimate would draw from the dataset's generator).
ErodedVolume RegionErodedVolume(const BoundingBox& region, const HoleSet* holes,
                                const TestGrid& grid);

// ---- Nearest distances --------------------------------------------------

// How the nearest distances are searched: with the cell grid, its queries
// shared out over the pool's threads, or by the straightforward scans over
// every crystal (the reference; the same distances either way).
struct NearestSearch {
    WorkerPool* pool = nullptr;
    bool straightforward = false;
};

// For each crystal, the distance to the nearest other crystal centre when it
// is at most the crystal's border distance, else +infinity.
std::vector<double> NearestNeighbourDistances(const std::vector<Crystal>& xls,
                                              const std::vector<double>& border,
                                              const NearestSearch& search);
// For each point, the distance to the nearest crystal centre when it is at
// most the point's border distance, else +infinity.
std::vector<double> NearestCentreDistances(const std::vector<Point3DFloat>& points,
                                           const std::vector<double>& border,
                                           const std::vector<Crystal>& xls,
                                           const NearestSearch& search);

// The five estimates of one pattern in its region.
DistanceCurves EstimateDistanceFunctions(const std::vector<Crystal>& xls, const BoundingBox& region,
                                         const HoleSet* holes, const TestGrid& grid,
                                         const std::vector<double>& r, const NearestSearch& search);

// ---- Envelopes ----------------------------------------------------------
// Over the simulations in which the estimate is defined (not-a-number
// values are left out; none left gives not-a-number).

// The confidence limits with the rank rule of the other envelopes: the k-th
// smallest and k-th largest value, k = trunc(n (100 - confidence) / 200),
// the smallest and largest when k < 1.
std::pair<double, double> ConfidenceLimits(std::vector<double> values, std::int16_t confidence);
// Mean and sample standard deviation.
std::pair<double, double> MeanAndSD(const std::vector<double>& values);

// What a run keeps for the .GFJ file: the distances, the measured estimates
// and those of every envelope simulation, and the test grid (the
// simulations use the measured region, so its grid serves them all).
struct DistanceFunctionResults {
    std::vector<double> r;
    double intensity = 0;
    std::size_t crystalsUsed = 0;
    TestGrid grid;
    DistanceCurves measured;
    std::vector<DistanceCurves> simulations;

    // The envelope of estimate k at distance index j: (lower, upper) limits
    // at `confidence` percent, or (mean, SD) with useSigmas.
    std::pair<double, double> Envelope(int k, std::size_t j, bool useSigmas,
                                       std::int16_t confidence) const;
};

// The measured pattern: the region's crystals as they are after the
// statistics (meanSeparation and intensity from the measured record).
std::shared_ptr<DistanceFunctionResults> MeasureDistanceFunctions(
    const BoundingBox& region, const HoleSet* holes, double meanSeparation, double intensity,
    const NearestSearch& search, std::size_t testCells = kTestGridCells);
// The estimates of one envelope simulation, reduced in a copy of the
// measured region; none when the run has no distances. They only read
// `results`, so simulations may be estimated side by side.
std::optional<DistanceCurves> SimulatedDistanceFunctions(const DistanceFunctionResults& results,
                                                         const BoundingBox& simRegion,
                                                         const HoleSet* holes,
                                                         const NearestSearch& search);
// The same, appended to the results' simulations.
void AddSimulatedDistanceFunctions(DistanceFunctionResults& results, const BoundingBox& simRegion,
                                   const HoleSet* holes, const NearestSearch& search);

}  // namespace korvale
