#pragma once
#include <cstdint>
#include <functional>

#include "geometry/PrimitiveFitting.h"
#include "stats/RandomSimulation.h"

namespace korvale {

class BoundingBox;
class HoleSet;
class StatsPipeline;
struct RunContext;
struct Stats;

// What the envelope simulations read of the settings, made once from them.
struct EnvelopeOptions {
    std::int16_t runs = 0;  // how many simulations
    bool sigmas = false;    // the envelopes as mean and standard deviations
    double confidence = 0;  // else as this percentage's band
    PlacementOptions placement;
    PrimitiveOptions primitive;  // the region's fit (which crystals fix it)
};
EnvelopeOptions EnvelopeOptionsFrom(const PrefStruct& prefs);

// Offered every simulation (its region, the measured record, the run number
// from 1 and the simulation's mean radius) right after it is made; writes
// it as an Integrate file when the user asks for that.
using SimulationSaver =
    std::function<void(const BoundingBox& sim, const Stats& measured, int run, double newMeanR)>;

// `runs` (the pipeline's envelope options) random arrangements of the dataset's radii in the same
// region, each reduced by the stage list `pipeline` exactly as the measured
// record was (stats/StatsPipeline.h); the measured record receives their
// envelope summaries and keeps every run's values (`envelopeRuns`). With
// several threads, the nearest-neighbour stages, correlation functions (and
// G, F and J) of a simulation that draw nothing are computed in the
// background while the next simulation is made; the results are the same.
void DoEnvelopeSimulations(RunContext& ctx, BoundingBox& region, Stats& measured,
                           const HoleSet* holes, const StatsPipeline& pipeline,
                           const SimulationSaver& saveSimulation);

}  // namespace korvale
