// The second-order statistics of the crystal pattern: the L function, the
// pair correlation function and two mark correlation functions, each with a
// translation edge correction and with a guard-area (border) correction.
#include "stats/CorrelationFunctions.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "crystals/CrystalArray.h"
#include "engine/Calculator.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "geometry/NumericHelpers.h"
#include "stats/EdgeCorrection.h"
#include "stats/Stats.h"

namespace korvale {

namespace {

// The shape the crystals are counted in: a prism region itself, otherwise
// its inscribed companion (the fitted primitive's copy or the hull's
// quick-accept shape); the region itself when that companion is missing.
const SideSet& CountingShape(const BoundingBox& region) {
    if (region.kind == kRPBox || !region.inscribedBox) return region;
    return *region.inscribedBox;
}

// The shape Monte Carlo points are drawn from: a prism region itself,
// otherwise its exscribed cube; the region itself when there is none (a
// cylinder fitted without a hull).
const SideSet& SamplingShape(const BoundingBox& region) {
    if (region.kind == kRPBox || !region.exscribedBox) return region;
    return *region.exscribedBox;
}

}  // namespace

double FindIntensitySquared(const Stats& stats, const BoundingBox& region, const HoleSet* holes) {
    const SideSet& counting = CountingShape(region);
    const double a = stats.isMeasured ? counting.NumPointsInBox(*region.crystals) : stats.numXlsUsed;
    double volume;
    if (!holes) {
        volume = stats.isMeasured ? counting.Volume() : region.Volume();
    } else {
        const SideSet& sampling = SamplingShape(region);
        const std::int32_t reps = region.prefs->MCReps;
        long n = 0;
        for (std::int32_t i = 0; i < reps; ++i) {
            const Point3DFloat p = sampling.RandPtInPrimitive(region.calc->rng);
            if (counting.RawPointInBox(p, 0) && !holes->PointInHole(p)) ++n;
        }
        volume = sampling.Volume() * n / reps;
    }
    return a * (a - 1) / (volume * volume);
}

void Calculator::ComputeCFs_Both(Stats* stats, BoundingBox* region, HoleSet* holes) {
    const int n = stats->numTestDistances;
    const std::vector<double>& h = stats->testDistances;
    const CrystalArray& xls = *region->crystals;
    const int numXls = std::min<int>(stats->numXlsUsed, static_cast<int>(xls.size()));
    const double c = prefs->EpanecnikovCVal / CubeRoot(stats->intensity);
    const double hMax = n >= 1 ? h[static_cast<std::size_t>(n)] : 0;
    const double mu = prefs->useVolume ? stats->meanExtVol : stats->meanRadiusCF;
    auto mark = [&](const Crystal& xl) { return prefs->useVolume ? xl.vext : xl.r; };

    std::vector<double>& L = stats->L();
    std::vector<double>& Lgd = stats->Lgd();
    std::vector<double>& PCF = stats->PCF();
    std::vector<double>& PCFgd = stats->PCFgd();
    std::vector<double>& MCF = stats->MCF();
    std::vector<double>& MCF3 = stats->MCF3();
    std::vector<double>& MCFgd = stats->MCFgd();
    std::vector<double>& MCF3gd = stats->MCF3gd();

    // Per test distance: centres at least h from the border, pairs inside
    // the kernel window, and the same for the guard estimators (counted once
    // per qualifying centre).
    const std::size_t len = static_cast<std::size_t>(std::max(n, 0)) + 1;
    std::vector<long> guardCount(len, 0), pairCount(len, 0), guardPairCount(len, 0);

    setupProgress("Calculating L, PCF, MCF...", nullptr, nullptr, nullptr, -1, 0, numXls, 0, false);

    // Border distances, once per crystal.
    std::vector<double> border(static_cast<std::size_t>(std::max(numXls, 0)));
    for (int i = 0; i < numXls; ++i)
        border[static_cast<std::size_t>(i)] = NearestSideHoleDist(region, holes, xls.xls[static_cast<std::size_t>(i)].center);

    TranslationCorrection correction(*region);
    for (int i = 0; i < numXls; ++i) {
        progress(i);
        const Crystal& xi = xls.xls[static_cast<std::size_t>(i)];
        const double gi = border[static_cast<std::size_t>(i)];
        for (int l = 1; l <= n; ++l)
            if (gi >= h[static_cast<std::size_t>(l)]) ++guardCount[static_cast<std::size_t>(l)];

        // Each unordered pair once: the factor 2 and the two guard tests
        // account for both orderings.
        for (int k = i + 1; k < numXls; ++k) {
            const Crystal& xk = xls.xls[static_cast<std::size_t>(k)];
            const double gk = border[static_cast<std::size_t>(k)];
            const double d = xi.center.Distance(xk.center);
            if (d > c + hMax) continue;
            const double u = correction.OffsetIntersectVol(xi.center, xk.center);
            const double mi = mark(xi), mk = mark(xk);
            const double markProduct = mi * mk;
            const double markMean = (mi + mk) * 0.5;
            for (int l = 1; l <= n; ++l) {
                const std::size_t ls = static_cast<std::size_t>(l);
                const double hl = h[ls];
                if (hl >= d) {
                    L[ls] += 2 / u;
                    if (gi >= hl) Lgd[ls] += 1;
                    if (gk >= hl) Lgd[ls] += 1;
                }
                const double area = prefs->useRaeburn ? d * d : hl * hl;
                const double w = Epanecnikov(c, d - hl) / (kFourPi * area);
                if (!(w > 0)) continue;
                PCF[ls] += 2 * w / u;
                MCF[ls] += w * 2 * markProduct / u;
                MCF3[ls] += markMean;
                ++pairCount[ls];
                for (double g : {gi, gk}) {
                    if (g >= hl) {
                        PCFgd[ls] += w;
                        MCFgd[ls] += w * markProduct;
                        MCF3gd[ls] += markMean;
                        ++guardPairCount[ls];
                    }
                }
            }
        }
    }

    stats->intensitySquared = FindIntensitySquared(*stats, *region, holes);
    const double lambda2 = stats->intensitySquared;
    const double lambda = stats->intensity;
    for (int l = 1; l <= n; ++l) {
        const std::size_t ls = static_cast<std::size_t>(l);
        const double hl = h[ls];
        L[ls] = std::pow(L[ls] / lambda2 * 0.75 / kPi, 1.0 / 3.0) - hl;
        PCF[ls] = PCF[ls] / lambda2;
        MCF[ls] = MCF[ls] / (mu * mu * lambda2);
        MCF[ls] = PCF[ls] != 0 ? MCF[ls] / PCF[ls] : 0;
        if (pairCount[ls] != 0) MCF3[ls] = MCF3[ls] / (static_cast<double>(pairCount[ls]) * mu);
        if (guardCount[ls] >= 1)
            Lgd[ls] = std::pow(Lgd[ls] / (VolumeMinusGuard(*region, holes, hl) * lambda2) * 0.75 / kPi,
                               1.0 / 3.0) -
                      hl;
        const double guards = static_cast<double>(guardCount[ls]);
        PCFgd[ls] = PCFgd[ls] / (guards * lambda);
        MCFgd[ls] = MCFgd[ls] / (guards * mu * mu * lambda);
        MCFgd[ls] = PCFgd[ls] != 0 ? MCFgd[ls] / PCFgd[ls] : 0;
        if (guardPairCount[ls] != 0)
            MCF3gd[ls] = MCF3gd[ls] / (static_cast<double>(guardPairCount[ls]) * mu);
    }
}

}  // namespace korvale
