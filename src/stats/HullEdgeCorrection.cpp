#include "stats/HullEdgeCorrection.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/ParallelFor.h"
#include "geometry/HoleSet.h"
#include "geometry/HullGrid.h"
#include "geometry/SideSet.h"
#include "stats/ChunkedFor.h"
#include "stats/CubeDraws.h"

namespace korvale {

namespace {

// A uniform point of a cube costs exactly three draws (x, y, z).
constexpr std::uint64_t kDrawsPerCubePoint = 3;

// The signed conversion of a 48-bit state (one instruction, the same double).
inline double StateValue(std::uint64_t s) {
    return static_cast<double>(static_cast<std::int64_t>(s));
}

// The points of one estimate that lie in the region and in its translate,
// found by cell lookups alone (the same verdicts as the region's tests; the
// few points in doubt are tested exactly). Each point's cell coordinates
// are computed straight from its draws, t = K + W s per axis and translate,
// and the loop has no branch on where a point falls except the rare one to
// the exact test. False when the cube's cell coordinates are not modest
// enough for that (the caller then counts the plain way).
bool CountByCells(const HullGrid& grid, ThreeDraws draws, int numPts, const Point3DFloat& low,
                  const Point3DFloat& width, const Point3DFloat& own, const Point3DFloat& f,
                  int& w) {
    const HullGrid::Frame frame = grid.RegionFrame();
    constexpr double kTwo48 = 281474976710656.0, kModest = 1 << 30;
    double Ka[3], Kb[3], W[3];
    const double lowA[3] = {low.x, low.y, low.z}, widthA[3] = {width.x, width.y, width.z};
    const double ownA[3] = {own.x, own.y, own.z}, fA[3] = {f.x, f.y, f.z};
    const double loA[3] = {frame.lo.x, frame.lo.y, frame.lo.z};
    const double inv[3] = {frame.inverse.x, frame.inverse.y, frame.inverse.z};
    for (int a = 0; a < 3; ++a) {
        Ka[a] = (lowA[a] - ownA[a] - loA[a]) * inv[a] + 1;
        Kb[a] = (lowA[a] - fA[a] - loA[a]) * inv[a] + 1;
        W[a] = widthA[a] * inv[a] / kTwo48;
        for (const double k : {Ka[a], Kb[a]})
            if (!(std::fabs(k) < kModest && std::fabs(k + W[a] * kTwo48) < kModest)) return false;
    }
    auto cell = [&](const double* K, double dx, double dy, double dz) {
        const std::size_t x = static_cast<std::size_t>(
            std::clamp(static_cast<int>(K[0] + W[0] * dx), 0, frame.top[0]));
        const std::size_t y = static_cast<std::size_t>(
            std::clamp(static_cast<int>(K[1] + W[1] * dy), 0, frame.top[1]));
        const std::size_t z = static_cast<std::size_t>(
            std::clamp(static_cast<int>(K[2] + W[2] * dz), 0, frame.top[2]));
        return static_cast<unsigned>(frame.classes[x * frame.strideX + y * frame.strideY + z]);
    };
    int count = 0;
    for (int i = 0; i < numPts; ++i) {
        std::uint64_t sx, sy, sz;
        draws.NextStates(sx, sy, sz);
        const double dx = StateValue(sx), dy = StateValue(sy), dz = StateValue(sz);
        const unsigned a = cell(Ka, dx, dy, dz), b = cell(Kb, dx, dy, dz);
        const bool doubt =
            (((a | b) & HullGrid::kUnsure) != 0) & (a != HullGrid::kOut) & (b != HullGrid::kOut);
        if (doubt) {
            Point3DFloat pt;
            pt.x = low.x + width.x * (dx / kTwo48);
            pt.y = low.y + width.y * (dy / kTwo48);
            pt.z = low.z + width.z * (dz / kTwo48);
            // The translate's test first, as the loop makes them (a test
            // that fails on the arc cosine must fail where the loop's does).
            if ((b == HullGrid::kIn || grid.InRegionExact(pt, f)) &&
                (a == HullGrid::kIn || grid.InRegionExact(pt, own)))
                ++count;
            continue;
        }
        count += static_cast<int>(a & b & HullGrid::kIn);
    }
    w = count;
    return true;
}

inline unsigned WideClass(const std::uint8_t* classes, int x, int y, int z) {
    const std::size_t at = (static_cast<std::size_t>(x) << HullGrid::kWideShiftX) +
                           (static_cast<std::size_t>(y) << HullGrid::kWideShiftY) +
                           static_cast<std::size_t>(z);
    return (classes[at >> 2] >> (2 * (at & 3))) & 3u;
}

// CountByCells on the wide frame, where neither a point nor its translate
// needs clamping to find its cell: the cell coordinates of the translate are
// those of the point moved by a constant (the difference is rounded at
// about 1e-14 of a cell, far inside the margin). A point counts when both
// classes are inside; one whose classes meet in doubt is tested exactly,
// in its own cells. False, and nothing counted, when the cube's cells do
// not all lie in the wide frame.
bool CountByWideCells(const HullGrid& grid, const Rand48& pairStart, int numPts,
                      const Point3DFloat& low, const Point3DFloat& width, const Point3DFloat& own,
                      const Point3DFloat& f, HullCountRoom& room, int& w) {
    const HullGrid::WideFrame frame = grid.RegionWideFrame();
    constexpr double kTwo48 = 281474976710656.0;
    double K[3], D[3], W[3];
    const double lowA[3] = {low.x, low.y, low.z}, widthA[3] = {width.x, width.y, width.z};
    const double ownA[3] = {own.x, own.y, own.z}, fA[3] = {f.x, f.y, f.z};
    const double loA[3] = {frame.lo.x, frame.lo.y, frame.lo.z};
    const double inv[3] = {frame.inverse.x, frame.inverse.y, frame.inverse.z};
    for (int a = 0; a < 3; ++a) {
        K[a] = (lowA[a] - ownA[a] - loA[a]) * inv[a] + 1 + frame.pad[a];
        const double kb = (lowA[a] - fA[a] - loA[a]) * inv[a] + 1 + frame.pad[a];
        D[a] = kb - K[a];
        W[a] = widthA[a] * inv[a] / kTwo48;
        // Both ranges of coordinates, with room for any rounding.
        const double span = widthA[a] * inv[a];
        for (const double k : {K[a], kb})
            if (!(k >= 0.01 && span >= 0 && k + span <= frame.limit[a] - 0.01)) return false;
    }
    // The draws of an axis for which the point's cell and the translate's
    // both lie within the cells that are not outside, widened far beyond any
    // rounding of the coordinates: a point with a draw beyond them is
    // outside one of the two, whatever its other draws, and is passed over
    // before its coordinates are computed.
    std::uint64_t first[3], range[3];
    for (int a = 0; a < 3; ++a) {
        constexpr double kRoom = 1e-6;  // of a cell
        const double from = (frame.occupied[a][0] - kRoom - std::min(K[a], K[a] + D[a])) / W[a];
        const double to = (frame.occupied[a][1] + 1 + kRoom - std::max(K[a], K[a] + D[a])) / W[a];
        if (!(W[a] > 0)) return false;
        if (!(from < to)) {
            // No draw at all (states stay below 2^48).
            first[a] = static_cast<std::uint64_t>(kTwo48);
            range[a] = 0;
            continue;
        }
        const double lo = std::max(0.0, std::floor(from));
        const double hi = std::min(kTwo48, std::ceil(to));
        first[a] = static_cast<std::uint64_t>(lo);
        range[a] = hi > lo ? static_cast<std::uint64_t>(hi - lo) : 0;
    }
    // The states of the points that pass, gathered without a branch, in
    // their order. The draws are taken in two runs of consecutive points
    // side by side, each from where the generator stands at its first
    // point, so that two chains of the generator's steps overlap (more would
    // not fit in the registers).
    constexpr int kRuns = 2;
    const std::size_t total = static_cast<std::size_t>(std::max(numPts, 0));
    std::vector<std::uint64_t>& kept = room.kept;
    kept.resize(3 * total + 3);
    std::size_t begin[kRuns + 1], end[kRuns];
    std::uint64_t state[kRuns];
    for (int r = 0; r <= kRuns; ++r) begin[r] = total * static_cast<std::size_t>(r) / kRuns;
    for (int r = 0; r < kRuns; ++r) {
        Rand48 run = pairStart;
        run.Skip(kDrawsPerCubePoint * begin[r]);
        state[r] = run.State();
        end[r] = begin[r];
    }
    std::uint64_t* const out = kept.data();
    auto step = [&](int r) {
        ThreeDraws draws(state[r]);
        std::uint64_t sx, sy, sz;
        draws.NextStates(sx, sy, sz);
        state[r] = sz;
        std::uint64_t* const slot = out + 3 * end[r];
        slot[0] = sx;
        slot[1] = sy;
        slot[2] = sz;
        end[r] +=
            static_cast<std::size_t>((sx - first[0] <= range[0]) & (sy - first[1] <= range[1]) &
                                     (sz - first[2] <= range[2]));
    };
    const std::size_t common = total / kRuns;  // every run is at least this long
    for (std::size_t i = 0; i < common; ++i) {
        step(0);
        step(1);
    }
    for (int r = 0; r < kRuns; ++r)
        for (std::size_t i = begin[r] + common; i < begin[r + 1]; ++i) step(r);
    std::size_t n = end[0] - begin[0];
    for (int r = 1; r < kRuns; ++r) {
        std::copy(out + 3 * begin[r], out + 3 * end[r], out + 3 * n);
        n += end[r] - begin[r];
    }
    const std::uint8_t* const classes = frame.classes;
    int count = 0;
    // The points whose classes meet in doubt are tested exactly once all
    // are classed, the tables of their cells fetched ahead meanwhile (the
    // count does not depend on the order, and a test that fails fails
    // wherever it is made).
    std::vector<HullCellDoubt>& doubts = room.doubts;
    doubts.clear();
    auto note = [&](std::size_t i, const double* ta, const double* tb, unsigned a, unsigned b) {
        HullCellDoubt doubt{i, {ta[0], ta[1], ta[2]}, {tb[0], tb[1], tb[2]}, a, b, 0, 0};
        if (b != HullGrid::kWideIn) doubt.placeB = grid.PlaceAtWide(tb[0], tb[1], tb[2]);
        if (a != HullGrid::kWideIn) doubt.placeA = grid.PlaceAtWide(ta[0], ta[1], ta[2]);
        doubts.push_back(doubt);
    };
#if defined(__SSE2__)
    // The point's coordinates and the translate's side by side in one
    // register per axis.
    const __m128d k[3] = {_mm_set_pd(K[0] + D[0], K[0]), _mm_set_pd(K[1] + D[1], K[1]),
                          _mm_set_pd(K[2] + D[2], K[2])};
    const __m128d scale[3] = {_mm_set1_pd(W[0]), _mm_set1_pd(W[1]), _mm_set1_pd(W[2])};
    for (std::size_t i = 0; i < n; ++i) {
        const double d[3] = {StateValue(out[3 * i]), StateValue(out[3 * i + 1]),
                             StateValue(out[3 * i + 2])};
        __m128d t[3];
        __m128i c[3];
        for (int a = 0; a < 3; ++a) {
            t[a] = _mm_add_pd(k[a], _mm_mul_pd(scale[a], _mm_set1_pd(d[a])));
            c[a] = _mm_cvttpd_epi32(t[a]);
        }
        // Both cells' places, their bytes and the bits within.
        const __m128i at = _mm_add_epi32(_mm_add_epi32(_mm_slli_epi32(c[0], HullGrid::kWideShiftX),
                                                       _mm_slli_epi32(c[1], HullGrid::kWideShiftY)),
                                         c[2]);
        const auto bytes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_srli_epi32(at, 2)));
        const auto shifts = static_cast<std::uint64_t>(
            _mm_cvtsi128_si64(_mm_slli_epi32(_mm_and_si128(at, _mm_set1_epi32(3)), 1)));
        const unsigned a =
            (classes[static_cast<std::uint32_t>(bytes)] >> static_cast<std::uint32_t>(shifts)) & 3u;
        const unsigned b = (classes[bytes >> 32] >> (shifts >> 32)) & 3u;
        const unsigned both = a & b;
        if (both != HullGrid::kWideUnsure) {
            count += static_cast<int>(both >> 1);
            continue;
        }
        double ta[3], tb[3];
        for (int a2 = 0; a2 < 3; ++a2) {
            ta[a2] = _mm_cvtsd_f64(t[a2]);
            tb[a2] = _mm_cvtsd_f64(_mm_unpackhi_pd(t[a2], t[a2]));
        }
        note(i, ta, tb, a, b);
    }
#else
    auto decide = [&](std::size_t i, const double* ta, const double* tb, const int* ca,
                      const int* cb) {
        const unsigned a = WideClass(classes, ca[0], ca[1], ca[2]);
        const unsigned b = WideClass(classes, cb[0], cb[1], cb[2]);
        const unsigned both = a & b;
        if (both != HullGrid::kWideUnsure) return static_cast<int>(both >> 1);
        note(i, ta, tb, a, b);
        return 0;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const double dx = StateValue(out[3 * i]), dy = StateValue(out[3 * i + 1]),
                     dz = StateValue(out[3 * i + 2]);
        const double ta[3] = {K[0] + W[0] * dx, K[1] + W[1] * dy, K[2] + W[2] * dz};
        const double tb[3] = {ta[0] + D[0], ta[1] + D[1], ta[2] + D[2]};
        const int ca[3] = {static_cast<int>(ta[0]), static_cast<int>(ta[1]),
                           static_cast<int>(ta[2])};
        const int cb[3] = {static_cast<int>(tb[0]), static_cast<int>(tb[1]),
                           static_cast<int>(tb[2])};
        count += decide(i, ta, tb, ca, cb);
    }
#endif
    for (HullCellDoubt& doubt : doubts) {
        if (doubt.b != HullGrid::kWideIn) doubt.placeB = grid.DetailsOf(doubt.placeB);
        if (doubt.a != HullGrid::kWideIn) doubt.placeA = grid.DetailsOf(doubt.placeA);
    }
    for (const HullCellDoubt& doubt : doubts) {
        const double dx = StateValue(out[3 * doubt.i]), dy = StateValue(out[3 * doubt.i + 1]),
                     dz = StateValue(out[3 * doubt.i + 2]);
        Point3DFloat pt;
        pt.x = low.x + width.x * (dx / kTwo48);
        pt.y = low.y + width.y * (dy / kTwo48);
        pt.z = low.z + width.z * (dz / kTwo48);
        // The translate's test first, as the loop makes them (a test
        // that fails on the arc cosine must fail where the loop's does).
        // Each test taken from the sub-cell where that decides it.
        auto test = [&](unsigned cls, std::size_t index, const double* t,
                        const Point3DFloat& offset) {
            if (cls == HullGrid::kWideIn) return true;
            const auto details = static_cast<std::uint32_t>(index);
            const unsigned sub = grid.SubClassAt(details, t[0], t[1], t[2]);
            if (sub != HullGrid::kWideUnsure) return sub == HullGrid::kWideIn;
            return grid.InRegionExactWith(details, t[0], t[1], t[2], pt, offset);
        };
        if (test(doubt.b, doubt.placeB, doubt.tb, f) && test(doubt.a, doubt.placeA, doubt.ta, own))
            ++count;
    }
    w = count;
    return true;
}

}  // namespace

bool HullEstimatesApply(const SideSet& region) { return HullGrid::ForRegion(region) != nullptr; }

std::uint64_t HullTranslationDraws(std::size_t pairs, std::int32_t pointsPerPair) {
    return pairs * kDrawsPerCubePoint * static_cast<std::uint64_t>(std::max(pointsPerPair, 0));
}

std::uint64_t HullGuardDraws(std::size_t count, std::int32_t reps) {
    return count * static_cast<std::uint64_t>(std::max<std::int32_t>(reps, 0)) * kDrawsPerCubePoint;
}

void HullTranslationCorrections(const SideSet& region, const Point3DFloat* offsets,
                                std::size_t count, std::int32_t pointsPerPair, Rand48& rng,
                                WorkerPool* pool, HullCorrectionWorkspace& workspace,
                                double* volumes) {
    const std::shared_ptr<const HullGrid> grid = HullGrid::Shared(region);
    const double edge = region.exscribedBox->as<Cube>().sideLen;
    const int numPts = pointsPerPair;
    const std::uint64_t drawsPerPair = HullTranslationDraws(1, pointsPerPair);
    const Rand48 start = rng;
    const Point3DFloat own = region.offset;
    workspace.Fit(ParallelSlices(pool));
    ChunkedFor(pool, count, 4, [&](std::size_t part, std::size_t first, std::size_t last) {
        HullCountRoom& room = workspace.Room(part);
        Rand48 local = start;
        local.Skip(first * drawsPerPair);
        for (std::size_t j = first; j < last; ++j) {
            const Point3DFloat f = offsets[j];
            // The sampling cube of the estimate: the hull's quick-reject
            // edge, centred halfway between the region and its
            // translate; its points drawn as SideSet::RandPtInPrimitive
            // draws a cube's (the same operations in the same order).
            const Point3DFloat c = region.center.point + f / 2;
            const Point3DFloat half = Point3DFloat(edge, edge, edge) / 2;
            const Point3DFloat low = c - half;
            const Point3DFloat width(c.x + half.x - low.x, c.y + half.y - low.y,
                                     c.z + half.z - low.z);
            int w = 0;
            const bool covered = grid->Covers(own) && grid->Covers(f);
            ThreeDraws draws(local);
            const Rand48 before = local;
            local.Skip(drawsPerPair);
            if (covered && (CountByWideCells(*grid, before, numPts, low, width, own, f, room, w) ||
                            CountByCells(*grid, draws, numPts, low, width, own, f, w))) {
                volumes[j] = edge * edge * edge * w / numPts;
                continue;
            }
            for (int i = 0; i < numPts; ++i) {
                double rx, ry, rz;
                draws.Next(rx, ry, rz);
                Point3DFloat pt;
                pt.x = low.x + width.x * rx;
                pt.y = low.y + width.y * ry;
                pt.z = low.z + width.z * rz;
                if (!covered) {
                    if (grid->InRegion(pt, f) && grid->InRegion(pt, own)) ++w;
                    continue;
                }
                // Most points of the cube lie outside the region; the
                // others are looked up in the translate's cell too, and
                // only a point in doubt in one and not refused by the
                // other is tested.
                const std::uint8_t a = grid->RegionClass(pt - own);
                if (a == HullGrid::kOut) continue;
                const std::uint8_t b = grid->RegionClass(pt - f);
                if (((a | b) & HullGrid::kUnsure) && a != HullGrid::kOut && b != HullGrid::kOut) {
                    if ((b == HullGrid::kIn || grid->InRegionExact(pt, f)) &&
                        (a == HullGrid::kIn || grid->InRegionExact(pt, own)))
                        ++w;
                    continue;
                }
                w += a & b & HullGrid::kIn;
            }
            volumes[j] = edge * edge * edge * w / numPts;
        }
    });
    rng = start;
    rng.Skip(count * drawsPerPair);
}

double HullCorrectionQueue::Next() {
    if (next_ == volumes_.size()) {
        // About an eighth of all pairs at a time.
        const std::size_t batch = std::max<std::size_t>(512, offsets_.size() / 8);
        const std::size_t from = volumes_.size();
        const std::size_t to = std::min(offsets_.size(), from + batch);
        volumes_.resize(to);
        HullTranslationCorrections(region_, offsets_.data() + from, to - from, pointsPerPair_, rng_,
                                   pool_, workspace_, volumes_.data() + from);
    }
    return volumes_.at(next_++);
}

double HullVolumeMinusGuard(const SideSet& region, const HoleSet* holes, double h,
                            std::int32_t reps, Rand48& rng, WorkerPool* pool) {
    double volume = 0;
    HullVolumesMinusGuard(region, holes, &h, 1, reps, rng, pool, &volume);
    return volume;
}

void HullVolumesMinusGuard(const SideSet& region, const HoleSet* holes, const double* distances,
                           std::size_t count, std::int32_t reps, Rand48& rng, WorkerPool* pool,
                           double* volumes) {
    const std::shared_ptr<const HullGrid> grid = HullGrid::Shared(region);
    const SideSet& sampler = *region.exscribedBox;
    const double samplerEdge = sampler.as<Cube>().sideLen;
    const std::size_t each = static_cast<std::size_t>(std::max<std::int32_t>(reps, 0));
    const Rand48 start = rng;
    const Point3DFloat own = region.offset;
    // Per slice and distance: the points inside, and those far enough.
    const std::size_t slices = ParallelSlices(pool);
    std::vector<long> inside(slices * count, 0), farEnough(slices * count, 0);
    ChunkedFor(
        pool, each * count, 2048, [&](std::size_t part, std::size_t first, std::size_t last) {
            Rand48 local = start;
            local.Skip(first * kDrawsPerCubePoint);
            CubeDraws cube(sampler.center.point, samplerEdge, local);
            for (std::size_t i = first; i < last; ++i) {
                const std::size_t j = i / each;
                const Point3DFloat p = cube.Next();
                if (!grid->RawInside(p, own)) continue;
                ++inside[part * count + j];
                const double h = distances[j];
                if (grid->NearestSideDistAbove(p, h) && (!holes || holes->NearestHoleDist(p) > h))
                    ++farEnough[part * count + j];
            }
        });
    rng = start;
    rng.Skip(HullGuardDraws(count, reps));
    const double volume = region.Volume();
    for (std::size_t j = 0; j < count; ++j) {
        long in = 0, far = 0;
        for (std::size_t part = 0; part < slices; ++part) {
            in += inside[part * count + j];
            far += farEnough[part * count + j];
        }
        volumes[j] = far * volume / in;
    }
}

std::vector<double> HullGuardVolumes(const SideSet& region, const HoleSet* holes,
                                     const std::vector<double>& h,
                                     const std::vector<long>& guardCount, std::int32_t reps,
                                     Rand48& rng, WorkerPool* pool) {
    std::vector<double> distances;
    std::vector<std::size_t> at;
    for (std::size_t l = 1; l < guardCount.size() && l < h.size(); ++l) {
        if (guardCount[l] < 1) continue;
        distances.push_back(h[l]);
        at.push_back(l);
    }
    std::vector<double> volumes(distances.size()), out(guardCount.size(), 0);
    HullVolumesMinusGuard(region, holes, distances.data(), distances.size(), reps, rng, pool,
                          volumes.data());
    for (std::size_t j = 0; j < at.size(); ++j) out[at[j]] = volumes[j];
    return out;
}

}  // namespace korvale
