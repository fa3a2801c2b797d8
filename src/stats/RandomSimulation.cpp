/*
 * Places random arrangements of spheres in a region and, on request, resizes them until their
 * volume fraction matches a target. MakeGoodRandomSimulation drives the run: it gets a first
 * arrangement through MakeFirstSimulation, then repeatedly shifts the radii, has
 * MakeRandomSimulation place them again and measures the result. The region's crystal array is the
 * shared state, cleared and refilled by each placement, so an estimate belongs only to the
 * arrangement made just before it. SimulationErr carries a failed placement up to the loop that
 * retries with a smaller spacing factor or other radii, while MessageError ends the matching or
 * the first simulation for good.
 */
#include "stats/RandomSimulation.h"

#include <climits>
#include <cmath>
#include <numeric>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/ParallelFor.h"
#include "core/RunContext.h"
#include "core/ScratchShelf.h"
#include "crystals/CrystalArray.h"
#include "crystals/OverlapIndex.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "stats/PlacementBatches.h"
#include "stats/RegionDraws.h"
#include "stats/VolumeFraction.h"

namespace korvale {

namespace {

// Gives -1, 0 or 1; an exact match gives 0, which the matching loops see as a change from either
// direction.
int Sign(double v) { return (v > 0) - (v < 0); }

double Mean(const std::vector<double>& v) {
    return std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

// Adds the same amount to every radius, so their order and differences stay: a list sorted largest
// first remains so, and W[0] is still the largest.
void Shift(std::vector<double>& radii, double delta) {
    for (double& r : radii) r += delta;
}

// The first arrangement, retried until one succeeds. With the diffusion
// rule the spacing factor is relaxed by 10 % after each of the first 59
// failures; every later failure asks the user through the "Really Bad
// Simulation" alert and retries with the same factor. Returns the factor
// that worked.
double MakeFirstSimulation(RunContext& ctx, const PlacementOptions& options, BoundingBox& region,
                           const std::vector<double>& radii, bool placement, double F,
                           const HoleSet* holes, const std::vector<FixedCrystal>& fixed) {
    double beta = 1.0;
    // With the diffusion rule the 60th attempt runs at 0.9^59, about 0.002 of the full spacing,
    // and its failure is the first to raise the alert. Without the rule the very first failure
    // does.
    const int allowance = options.test.diffusionSpacing ? 60 : 1;
    int alerts = 0, sameAnswers = 0, lastAnswer = INT_MIN;
    for (int attempt = 1;; ++attempt) {
        try {
            MakeRandomSimulation(ctx, options, region, radii, placement, F, holes, beta, fixed);
            return beta;
        } catch (const SimulationErr&) {
            if (attempt < allowance) {
                beta *= 0.9;
                continue;
            }
            const int answer =
                ctx.reporter.postError(Alert{kReallyBadSimulationText, "Really Bad Simulation"});
            ++alerts;
            // The first answer counts as one, so five equal answers end the run at the fifth
            // alert; a differing answer starts the count again at 1, but never resets the total in
            // alerts.
            sameAnswers = answer == lastAnswer ? sameAnswers + 1 : 1;
            lastAnswer = answer;
            // A host without anybody to ask answers the same at once; the
            // run then ends with the alert instead of retrying for ever.
            if (sameAnswers >= kReallyBadSameAnswerLimit || alerts >= kReallyBadRetryBudget)
                throw MessageError(kReallyBadSimulationText);
        }
    }
}

// Called before each resize, so resizes that fail to place count too: 1000 are allowed and the
// 1001st call throws. This bounds both matching loops, which share one counter.
void CountMatchingStep(int& steps) {
    if (++steps > kMaxMatchingSteps)
        throw MessageError(FormatC(
            "Couldn't match the volume fraction of the dataset in an envelope simulation after %d "
            "resized simulations.  Possibly corrupted data?  Or some odd dataset?",
            kMaxMatchingSteps));
}

}  // namespace

PlacementOptions PlacementOptionsFrom(const PrefStruct& prefs) {
    PlacementOptions o;
    o.test = PlacementTestOptionsFrom(prefs);
    o.matchPDF = prefs.matchPDF;
    o.matchVolumeFraction = prefs.matchVF;
    o.volumeFractionPercent = prefs.VFPercent;
    o.monteCarloPoints = prefs.MCReps;
    return o;
}

void MakeRandomSimulation(RunContext& ctx, const PlacementOptions& options, BoundingBox& region,
                          const std::vector<double>& radii, bool placement, double F,
                          const HoleSet* holes, double beta,
                          const std::vector<FixedCrystal>& fixed) {
    CrystalArray& xls = *region.crystals;
    xls.Clear();
    xls.xls.reserve(radii.size());  // one allocation, not a copy at every doubling
    // A non-null model makes the centres come one by one from RandPtInPrimitive, which rules out
    // the batches and the look-ahead below.
    const nuclProbType* model = options.matchPDF ? xls.GetNuclProb() : nullptr;
    const std::size_t n = radii.size();
    ctx.reporter.setupProgress(
        Phase("Making a randomized crystal array", 0, static_cast<double>(n), 1));

    // The placement test searches the crystals placed so far through an
    // index that grows with the arrangement (the same answers as a scan).
    const bool indexed = !ctx.straightforward;
    // Absolute values matter because matching can shift small radii below zero: 1.0 and 0.2
    // shifted by -0.5 become 0.5 and -0.3. The index is set up with the largest magnitude.
    double maxAbsR = 0;
    for (double r : radii) maxAbsR = std::fmax(maxAbsR, std::fabs(r));
    PlacementRoom& room = ctx.scratch->Get<PlacementRoom>();
    PlacementIndex& index = room.index;
    RegionDraws draws(region, nullptr, false, WorkersOf(ctx), indexed && !model);

    std::vector<bool> isFixed(n, false);
    // The checked at() throws on an index beyond the radii, before radii[f.radius] is read
    // unchecked below.
    for (const FixedCrystal& f : fixed) isFixed.at(f.radius) = true;
    // A large arrangement in a box settles most tries on all threads.
    std::vector<std::size_t> order;
    const bool batched = indexed && !model && WorkersOf(ctx) &&
                         n - fixed.size() >= kBatchedPlacementCrystals &&
                         CanPlaceInBatches(region, radii);
    if (batched)
        for (std::size_t j = 0; j < n; ++j)
            if (!isFixed[j]) order.push_back(j);
    const PlacementRule rule{options.test, placement, F, beta};

    long crit1Failures = 0, crit2Failures = 0;
    bool failed = false;
    for (int attempt = 1; attempt <= kNumSimMakerRestarts; ++attempt) {
        // A restart drops all crystals placed so far but lets the random numbers run on, so the
        // next attempt tries other positions.
        xls.Clear();
        // The index must be emptied along with the array, or it would still hold crystals of the
        // abandoned attempt.
        if (indexed) {
            Point3DFloat low, high;
            ShapeBox(region, low, high);
            index.Reset(low, high, maxAbsR, n);
        }
        failed = false;
        for (const FixedCrystal& f : fixed) {
            Crystal xl;
            xl.r = radii[f.radius];
            xl.center = f.center;
            if (indexed)
                index.Push(xls, xl);
            else
                xls.PushXl(xl);
        }
        if (batched)
            failed = !PlaceInBatches(ctx, region, xls, room, radii, order, rule, holes,
                                     crit1Failures, crit2Failures);
        // Runs only when the batches did not do the placing. The first crystal that finds no place
        // sets `failed` and ends the attempt, leaving the rest untried.
        for (std::size_t j = 0; j < n && !failed && !batched; ++j) {
            if (isFixed[j]) continue;
            ctx.reporter.progress(static_cast<double>(j));
            // Checked once per crystal, not per try, so up to 10000 tries can pass before a stop
            // is noticed.
            ctx.reporter.StopCheck();
            Crystal xl;
            xl.r = radii[j];
            bool placed = false;
            for (int t = 0; t < kNumTriesToPlaceXl && !placed; ++t) {
                xl.center = model ? region.RandPtInPrimitive(ctx.rng, model) : draws.Next(ctx.rng);
                // The next try's cells arrive while this one is tested (its
                // point is in the index's memory at a random place).
                Point3DFloat ahead;
                if (indexed && !model && index.Large() && draws.Peek(ctx.rng, ahead))
                    index.Prefetch(ahead, index.MaxAbsRadius() + std::fabs(xl.r));
                const int test =
                    indexed
                        ? CrystalIntersectsIndexed(options.test, xls, index, xl, placement, F, beta)
                        : xls.CrystalIntersects(options.test, xl, placement, F, beta);
                // A centre that passes the test but lies in a hole is rejected without entering
                // either count, so the logged totals can be lower than the number of rejected
                // tries. Both counts run on over all attempts.
                if (test == 1) {
                    ++crit1Failures;
                } else if (test == 2) {
                    ++crit2Failures;
                } else if (test == 0 && !(holes && holes->PointInHole(xl.center))) {
                    if (indexed)
                        index.Push(xls, xl);
                    else
                        xls.PushXl(xl);
                    placed = true;
                }
            }
            failed = !placed;
        }
        if (!failed) break;
    }
    // Done before the failure is thrown as well, so the list also fits the partly filled array
    // that a failed last attempt leaves behind.
    xls.RebuildList();
    ctx.reporter.Log(
        FormatC("Failed to place\t%ld\tcrystals due to criterion 1, and\t%ld\tcrystals due to "
                "criterion 2.\n",
                crit1Failures, crit2Failures));
    // Under the diffusion rule the failure is thrown without an alert, since MakeFirstSimulation
    // answers it by lowering beta and trying again.
    if (failed) {
        if (!options.test.diffusionSpacing)
            ctx.reporter.postError(Alert{
                "Couldn't make IC Simulation for Envelope.  Do not quit - Will try again with "
                "finer grain.",
                "Bad Simulation",
                {},
                -1,
                3});
        throw SimulationErr{};
    }
}

double MakeGoodRandomSimulation(RunContext& ctx, const PlacementOptions& options,
                                BoundingBox& region, const HoleSet* holes,
                                const std::vector<double>& radii, double F, bool placement,
                                const std::vector<FixedCrystal>& fixed) {
    // Relative to F: with F 0.2 and 5 percent, tol is 0.01 and coarseTol 0.05, so fractions from
    // 0.19 to 0.21 are accepted.
    const double tol = F * options.volumeFractionPercent / 100;
    const double coarseTol = 5 * tol;
    const double V = region.Volume();
    const double N = static_cast<double>(radii.size());
    const double meanR0 = Mean(radii);
    // With a mean radius above 2 the factor starts at 1 and the coarse loop never runs; from 32 it
    // takes at most five overshoots to bring it down to 1.
    double factor = meanR0 <= 2 ? 32 : 1;
    std::vector<double> W = radii;

    ctx.reporter.setupProgress(Indeterminate("Making Envelope Simulation"));

    const double beta = MakeFirstSimulation(ctx, options, region, W, placement, F, holes, fixed);
    ctx.reporter.Log(
        FormatC("Made a good first, possibly DC simulation with betafactorfactor of\t%.3f\t and a "
                "VF of\t%.3f\n",
                beta, F));
    ctx.reporter.progress(1);

    double result = meanR0;
    // Leaving here on an empty list also keeps the code below from reading W[0] and dividing by N
    // = 0.
    if (!options.matchVolumeFraction || radii.empty()) return result;

    // The resized simulations need no particular spacing: factor 0.
    auto resize = [&](double delta) {
        // W and result change before the placement is tried, so when it throws they already hold
        // the failed shift and the caller must set both again.
        Shift(W, delta);
        result += delta;
        region.crystals->Clear();
        MakeRandomSimulation(ctx, options, region, W, placement, F, holes, 0, fixed);
    };

    int steps = 0;
    // W[0] is handed over as the largest radius, which relies on the radii coming in largest
    // first.
    double phi = GetVolumeFraction(ctx, region, W[0], options.monteCarloPoints, holes);
    // A first arrangement already within tolerance is kept with its spacing; any resized one
    // replaces it with spacing factor 0.
    if (std::fabs(phi - F) > tol) {
        // Coarse phase: large steps judged by rough estimates, halving the
        // factor on each overshoot. The rough granularity is taken from the
        // current settings every time.
        const double roughGranularity =
            region.GetMCVolFracGranularity(options.monteCarloPoints, -2);
        // Coarse steps are worth taking only if the rough estimate can resolve the coarse band;
        // otherwise its noise would decide the direction.
        if (std::fabs(phi - F) > coarseTol && coarseTol > roughGranularity) {
            int direction = Sign(F - phi);
            while (factor > 1) {
                CountMatchingStep(steps);
                try {
                    // The missing volume per crystal, scaled up, serves as the radius shift: F
                    // 0.2, phi 0.1, V / N = 1 and factor 32 give 0.1 * 1.5 * 32 = 4.8. It is
                    // negative, shrinking the radii, when phi is above F.
                    resize((F - phi) * V / N * 1.5 * factor);
                } catch (const SimulationErr&) {
                    // Back to the dataset's radii; this one is not guarded.
                    W = radii;
                    result = meanR0;
                    // A SimulationErr from here leaves the function and reaches its caller.
                    MakeRandomSimulation(ctx, options, region, W, placement, F, holes, 0, fixed);
                    break;
                }
                phi = GetVolumeFraction(ctx, region, W[0],
                                        RoughVolumeFractionPoints(options.monteCarloPoints), holes);
                ctx.reporter.progress(1);
                if (std::fabs(phi - F) <= coarseTol) {
                    factor /= 2;
                    break;
                }
                if (Sign(F - phi) != direction) {
                    factor /= 2;
                    direction = Sign(F - phi);
                }
            }
        }

        // Fine phase: full estimates, the step halved whenever it changes
        // direction (down to 0.002).
        phi = GetVolumeFraction(ctx, region, W[0], options.monteCarloPoints, holes);
        // Thirteen halvings take 16 to about 0.00195, where the guard stops them, so the step
        // never shrinks to zero.
        double s = 16;
        int direction = Sign(F - phi);
        while (std::fabs(phi - F) > tol) {
            CountMatchingStep(steps);
            const double delta = s * (F - phi) * V / N * 1.5;
            try {
                resize(delta);
            } catch (const SimulationErr&) {
                for (std::size_t i = 0; i < W.size(); ++i) W[i] = radii[i] + delta / 2;
                // Taken afresh from W because resize had already added the full delta to it; the
                // returned mean must stay that of the radii in use.
                result = Mean(W);
                if (s > 0.002) s /= 2;
                continue;
            }
            phi = GetVolumeFraction(ctx, region, W[0], options.monteCarloPoints, holes);
            ctx.reporter.progress(1);
            if (Sign(F - phi) != direction || std::fabs(phi - F) <= tol) {
                if (s > 0.002) s /= 2;
                direction = Sign(F - phi);
            }
        }
    }
    ctx.reporter.Log(
        FormatC("Got Good Sim.  Target VF:\t%.3f\tTarget MeanR:\t%.3f\tEnv VF:\t%.3f\tEnv "
                "MeanR:\t%.3f\n",
                F, meanR0, phi, result));
    return result;
}

}  // namespace korvale
