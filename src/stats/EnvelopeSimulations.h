#pragma once
#include <functional>

namespace korvale {

class BoundingBox;
class HoleSet;
struct RunContext;
struct Stats;

// Reduces one simulation record over its region exactly as the measured
// record was reduced (the driver's statistics stages).
using StatsReduction = std::function<void(Stats& stats, BoundingBox& region)>;
// Offered every simulation (its region, the measured record, the run number
// from 1 and the simulation's mean radius) right after it is made; writes
// it as an Integrate file when the user asks for that.
using SimulationSaver =
    std::function<void(const BoundingBox& sim, const Stats& measured, int run, double newMeanR)>;

// `numEnvelopeRuns` random arrangements of the dataset's radii in the same
// region, each reduced with `reduce`; the measured record receives their
// envelope summaries.
void DoEnvelopeSimulations(RunContext& ctx, BoundingBox& region, Stats& measured,
                           const HoleSet* holes, const StatsReduction& reduce,
                           const SimulationSaver& saveSimulation);

}  // namespace korvale
