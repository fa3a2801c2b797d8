#pragma once
#include <functional>

namespace korvale {

class BoundingBox;
class HoleSet;
struct RunContext;
struct Stats;

// Reduces one simulation record over its region exactly as the measured
// record was reduced (the driver's statistics stages), in three parts:
// every stage but the nearest-neighbour ones (when `neighbours` is true,
// those too, in their place) and the correlation functions, answering
// whether the correlation functions follow; the nearest-neighbour stages;
// and the correlation functions. The nearest-neighbour stages draw nothing
// and no stage of the first part reads what they compute, so they may come
// last. Without holes, the last two parts draw nothing from a region that
// is no facet set, so then they may run on another thread with the context
// they are given.
struct StatsReduction {
    std::function<bool(Stats& stats, BoundingBox& region, bool neighbours)> allButCorrelations;
    std::function<void(RunContext& ctx, Stats& stats, BoundingBox& region)> neighbours;
    std::function<void(RunContext& ctx, Stats& stats, BoundingBox& region)> correlations;
};
// Offered every simulation (its region, the measured record, the run number
// from 1 and the simulation's mean radius) right after it is made; writes
// it as an Integrate file when the user asks for that.
using SimulationSaver =
    std::function<void(const BoundingBox& sim, const Stats& measured, int run, double newMeanR)>;

// `numEnvelopeRuns` random arrangements of the dataset's radii in the same
// region, each reduced with `reduce`; the measured record receives their
// envelope summaries and keeps every run's values (`envelopeRuns`). With
// several threads, the nearest-neighbour stages, correlation functions (and
// G, F and J) of a simulation that draw nothing are computed in the
// background while the next simulation is made; the results are the same.
void DoEnvelopeSimulations(RunContext& ctx, BoundingBox& region, Stats& measured,
                           const HoleSet* holes, const StatsReduction& reduce,
                           const SimulationSaver& saveSimulation);

}  // namespace korvale
