#include "stats/DistanceFunctions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "core/NumericHelpers.h"
#include "core/ParallelFor.h"
#include "crystals/CellGrid.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "geometry/HoleSet.h"
#include "stats/EdgeCorrection.h"

namespace korvale {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where a value falls among the distances r_j = j h: computed from the
// step and then settled against the distances themselves, so that the
// comparisons are exactly those with r_j.
struct DistanceIndex {
    const std::vector<double>& r;
    double perStep;  // 1 / h, only for the first guess

    explicit DistanceIndex(const std::vector<double>& distances)
        : r(distances), perStep(distances.size() > 1 && distances[1] > 0 ? 1 / distances[1] : 0) {}

    std::size_t Guess(double q) const {
        if (!(q > 0)) return 0;
        return q >= static_cast<double>(r.size()) ? r.size() : static_cast<std::size_t>(q);
    }
    // The first index j with r_j >= d (r.size() when d lies beyond them all).
    std::size_t FirstFrom(double d) const {
        std::size_t j = Guess(std::ceil(d * perStep));
        while (j > 0 && r[j - 1] >= d) --j;
        while (j < r.size() && r[j] < d) ++j;
        return j;
    }
    // The number of distances r_j <= b (none for a b that is not a number).
    std::size_t CountUpTo(double b) const {
        if (std::isnan(b)) return 0;
        std::size_t j = Guess(std::floor(b * perStep) + 1);
        while (j > 0 && r[j - 1] > b) --j;
        while (j < r.size() && r[j] <= b) ++j;
        return j;
    }
};

// A nearest distance that the estimators use: found, and within the border.
bool Observed(double d, double b) { return std::isfinite(d) && d <= b; }

// The squared centre distance is summed as dx² + dy² + dz², the same way in
// the indexed and the straightforward searches, so both find the same value.
double SquaredDistance(const Point3DFloat& c, const Point3DFloat& p) {
    const double dx = c.x - p.x;
    const double dy = c.y - p.y;
    const double dz = c.z - p.z;
    return dx * dx + dy * dy + dz * dz;
}

// The distance from p to the nearest indexed centre other than `skip`, when
// it is at most `limit`; +infinity otherwise. The rings stop once nothing
// farther out could be nearer than the best so far or within the limit.
double NearestWithin(const CellGrid& grid, const Point3DFloat& p, std::int32_t skip, double limit) {
    double best = INFINITY;
    grid.VisitRings(
        p,
        [&](std::int32_t j, const Point3DFloat& c) {
            if (j == skip) return;
            const double dsq = SquaredDistance(c, p);
            if (dsq < best) best = dsq;
        },
        [&](double bound) { return !(bound > std::fmin(std::sqrt(best), limit)); });
    const double d = std::sqrt(best);
    return d <= limit ? d : INFINITY;
}

// The same by a scan over every crystal.
double NearestByScan(const std::vector<Crystal>& xls, const Point3DFloat& p, std::size_t skip,
                     double limit) {
    double best = INFINITY;
    for (std::size_t j = 0; j < xls.size(); ++j) {
        if (j == skip) continue;
        const double dsq = SquaredDistance(xls[j].center, p);
        if (dsq < best) best = dsq;
    }
    const double d = std::sqrt(best);
    return d <= limit ? d : INFINITY;
}

// The axis-aligned box of the region's shape; false when it has none.
bool ShapeBounds(const BoundingBox& region, Point3DFloat& low, Point3DFloat& high) {
    const Point3DFloat c = region.center.point + region.offset;
    auto around = [&](const Point3DFloat& half) {
        low = c - half;
        high = c + half;
        return true;
    };
    return region.visit(PerKind{
        [&](const Cube& k) { return around(Point3DFloat(k.sideLen, k.sideLen, k.sideLen) / 2); },
        [&](const RectPrism& k) { return around(k.dimensions / 2); },
        [&](const Cylinder& k) { return around(Point3DFloat(k.rad, k.rad, k.ht / 2)); },
        [&](const FacetSet& k) {
            if (k.sides.empty()) return false;
            low = high = k.sides.front().pt1.point + region.offset;
            for (const Side& s : k.sides)
                for (const NumberedPt* v : {&s.pt1, &s.pt2, &s.pt3}) {
                    const Point3DFloat q = v->point + region.offset;
                    low = {std::fmin(low.x, q.x), std::fmin(low.y, q.y), std::fmin(low.z, q.z)};
                    high = {std::fmax(high.x, q.x), std::fmax(high.y, q.y), std::fmax(high.z, q.z)};
                }
            return true;
        },
    });
}

}  // namespace

std::vector<double> DistanceFunctionDistances(double meanSeparation) {
    if (!(meanSeparation > 0) || !std::isfinite(meanSeparation)) return {};
    const double step = kDistanceRangeInSeparations * meanSeparation / kNumDistanceSteps;
    std::vector<double> r(kNumDistanceSteps + 1);
    for (int j = 0; j <= kNumDistanceSteps; ++j) r[static_cast<std::size_t>(j)] = j * step;
    return r;
}

// ---- Estimators ---------------------------------------------------------

namespace {

// Points are counted in fixed chunks of this many, each chunk into bins of
// its own, and the chunks' bins are added in chunk order: the sums are the
// same whatever threads run the chunks.
constexpr std::size_t kChunk = 8192;

template <class Bin, class AddPoint>
std::vector<Bin> ChunkedBins(std::size_t points, std::size_t bins, WorkerPool* pool,
                             AddPoint addPoint) {
    const std::size_t chunks = (points + kChunk - 1) / kChunk;
    std::vector<std::vector<Bin>> parts(chunks, std::vector<Bin>(bins, Bin{}));
    ParallelFor(pool, chunks, [&](std::size_t, std::size_t first, std::size_t last) {
        for (std::size_t c = first; c < last; ++c)
            for (std::size_t i = c * kChunk; i < std::min(points, (c + 1) * kChunk); ++i)
                addPoint(parts[c], i);
    });
    std::vector<Bin> total(bins, Bin{});
    for (const std::vector<Bin>& part : parts)
        for (std::size_t j = 0; j < bins; ++j) total[j] += part[j];
    return total;
}

}  // namespace

std::vector<double> ReducedSampleEstimate(const std::vector<double>& nearest,
                                          const std::vector<double>& border,
                                          const std::vector<double>& r, WorkerPool* pool) {
    const std::size_t n = r.size();
    // Differences of the counts along the distances: a point counts in the
    // denominator for r_j <= b, in the numerator for d <= r_j <= b (the
    // numerator's bins first, then the denominator's).
    const DistanceIndex index(r);
    const std::vector<long long> steps =
        ChunkedBins<long long>(nearest.size(), 2 * (n + 1), pool, [&](auto& bins, std::size_t i) {
            const double b = border[i];
            const std::size_t upto = index.CountUpTo(b);
            if (upto == 0) return;
            ++bins[n + 1];
            --bins[n + 1 + upto];
            if (!Observed(nearest[i], b)) return;
            const std::size_t from = index.FirstFrom(nearest[i]);
            if (from < upto) {
                ++bins[from];
                --bins[upto];
            }
        });
    std::vector<double> out(n);
    long long numerator = 0, denominator = 0;
    for (std::size_t j = 0; j < n; ++j) {
        numerator += steps[j];
        denominator += steps[n + 1 + j];
        out[j] = denominator > 0 ? static_cast<double>(numerator) / static_cast<double>(denominator)
                                 : kNaN;
    }
    return out;
}

std::vector<double> HanischEstimate(const std::vector<double>& nearest,
                                    const std::vector<double>& border, const ErodedVolume& volume,
                                    const std::vector<double>& r, WorkerPool* pool) {
    const std::size_t n = r.size();
    // The weights binned by the first distance they count at, the last bin
    // holding those beyond every distance; both sums run over the bins in
    // order, so at the last distance with nothing beyond it the ratio is 1.
    const DistanceIndex index(r);
    const std::vector<double> bins =
        ChunkedBins<double>(nearest.size(), n + 1, pool, [&](auto& part, std::size_t i) {
            if (!Observed(nearest[i], border[i])) return;
            const double v = volume(nearest[i]);
            if (v > 0 && std::isfinite(v)) part[index.FirstFrom(nearest[i])] += 1 / v;
        });
    double total = 0;
    for (const double b : bins) total += b;
    std::vector<double> out(n);
    double running = 0;
    for (std::size_t j = 0; j < n; ++j) {
        running += bins[j];
        out[j] = total > 0 ? running / total : kNaN;
    }
    return out;
}

std::vector<double> JEstimate(const std::vector<double>& g, const std::vector<double>& f) {
    std::vector<double> out(g.size(), kNaN);
    for (std::size_t j = 0; j < g.size() && j < f.size(); ++j) {
        const double below = 1 - f[j];
        if (std::isnan(g[j]) || std::isnan(f[j]) || below == 0) continue;
        out[j] = (1 - g[j]) / below;
    }
    return out;
}

std::vector<double> PoissonDistribution(double intensity, const std::vector<double>& r) {
    std::vector<double> out(r.size());
    for (std::size_t j = 0; j < r.size(); ++j)
        out[j] = 1 - std::exp(-kFourThirdsPi * intensity * r[j] * r[j] * r[j]);
    return out;
}

// ---- Region -------------------------------------------------------------

double BorderDistance(const BoundingBox& region, const HoleSet* holes, const Point3DFloat& p) {
    double d = region.NearestSideDist(p);
    if (holes) d = std::min(d, holes->NearestHoleDist(p));
    return d;
}

TestGrid MakeTestGrid(const BoundingBox& region, const HoleSet* holes, std::size_t targetCells,
                      WorkerPool* pool) {
    TestGrid grid;
    Point3DFloat low, high;
    if (!ShapeBounds(region, low, high)) return grid;
    const double extent[3] = {high.x - low.x, high.y - low.y, high.z - low.z};
    const double boxVolume = extent[0] * extent[1] * extent[2];
    if (!(boxVolume > 0) || !std::isfinite(boxVolume) || targetCells == 0) return grid;
    // Cubic cells of the volume that makes `targetCells`; an axis too short
    // for even one of them gets a single cell and leaves the others the
    // whole count (a flat or needle-like box would otherwise multiply it by
    // the factor its short axes fall short, whatever the cap).
    const double target = static_cast<double>(targetCells);
    bool single[3] = {false, false, false};
    double edge = std::cbrt(boxVolume / target);
    for (int pass = 0; pass < 2; ++pass) {
        bool more = false;
        for (int a = 0; a < 3; ++a)
            if (!single[a] && extent[a] / edge < 0.5) single[a] = more = true;
        if (!more) break;
        double volume = 1;
        int free = 0;
        for (int a = 0; a < 3; ++a)
            if (!single[a]) volume *= extent[a], ++free;
        edge = free == 2 ? std::sqrt(volume / target) : free == 1 ? volume / target : edge;
    }
    double step[3];
    for (int a = 0; a < 3; ++a) {
        const double cells =
            single[a] ? 1.0 : std::clamp(std::round(extent[a] / edge), 1.0, target);
        grid.cells[a] = static_cast<int>(cells);
        step[a] = extent[a] / cells;
    }
    grid.cellVolume = step[0] * step[1] * step[2];

    // Slabs of x are tested at the same time and joined in grid order.
    struct Slab {
        std::vector<Point3DFloat> points;
        std::vector<double> border;
    };
    std::vector<Slab> slabs(ParallelSlices(pool));
    const auto nx = static_cast<std::size_t>(grid.cells[0]);
    ParallelFor(
        pool, nx,
        [&](std::size_t part, std::size_t first, std::size_t last) {
            Slab& slab = slabs[part];
            for (std::size_t ix = first; ix < last; ++ix)
                for (int iy = 0; iy < grid.cells[1]; ++iy)
                    for (int iz = 0; iz < grid.cells[2]; ++iz) {
                        const Point3DFloat p(low.x + (static_cast<double>(ix) + 0.5) * step[0],
                                             low.y + (iy + 0.5) * step[1],
                                             low.z + (iz + 0.5) * step[2]);
                        if (!region.PointInBox(p, 0) || (holes && holes->PointInHole(p))) continue;
                        slab.points.push_back(p);
                        slab.border.push_back(BorderDistance(region, holes, p));
                    }
        },
        1);
    for (Slab& slab : slabs) {
        grid.points.insert(grid.points.end(), slab.points.begin(), slab.points.end());
        grid.border.insert(grid.border.end(), slab.border.begin(), slab.border.end());
    }
    grid.sortedBorder = grid.border;
    std::sort(grid.sortedBorder.begin(), grid.sortedBorder.end());
    return grid;
}

ErodedVolume RegionErodedVolume(const BoundingBox& region, const HoleSet* holes,
                                const TestGrid& grid) {
    if (!holes && !region.is<FacetSet>())  // the simple kinds have a closed form
        return [&region](double s) { return *ClosedFormVolumeMinusGuard(region, s); };
    return [&grid](double s) {
        const auto& b = grid.sortedBorder;
        const auto farther = b.end() - std::upper_bound(b.begin(), b.end(), s);
        return static_cast<double>(farther) * grid.cellVolume;
    };
}

// ---- Nearest distances --------------------------------------------------

namespace {

// The cell grid over every crystal centre, with cells of about the typical
// spacing.
struct CentreIndex {
    CellGrid grid;
    double spacing;
    Point3DFloat low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};

    explicit CentreIndex(const std::vector<Crystal>& xls) : spacing(TypicalSpacing(xls)) {
        grid.Build(xls, spacing);
        for (const Crystal& xl : xls) {
            const Point3DFloat& c = xl.center;
            low = {std::fmin(low.x, c.x), std::fmin(low.y, c.y), std::fmin(low.z, c.z)};
            high = {std::fmax(high.x, c.x), std::fmax(high.y, c.y), std::fmax(high.z, c.z)};
        }
    }
    // True when the box of the centres lies clearly beyond `limit` from p, so
    // that no centre can be within it (a far point need not search the grid,
    // whose rings would sweep all of it).
    bool AllBeyond(const Point3DFloat& p, double limit) const {
        auto gap = [](double v, double lo, double hi) {
            return v < lo ? lo - v : (v > hi ? v - hi : 0.0);
        };
        const double gx = gap(p.x, low.x, high.x), gy = gap(p.y, low.y, high.y),
                     gz = gap(p.z, low.z, high.z);
        return std::sqrt(gx * gx + gy * gy + gz * gz) > limit * (1 + 1e-9) + 1e-12;
    }
};

std::vector<double> NeighbourDistancesIndexed(const CentreIndex& index,
                                              const std::vector<Crystal>& xls,
                                              const std::vector<double>& border, WorkerPool* pool);
std::vector<double> CentreDistancesIndexed(const CentreIndex& index,
                                           const std::vector<Point3DFloat>& points,
                                           const std::vector<double>& border, WorkerPool* pool);

}  // namespace

std::vector<double> NearestNeighbourDistances(const std::vector<Crystal>& xls,
                                              const std::vector<double>& border,
                                              const NearestSearch& search) {
    const std::size_t n = xls.size();
    std::vector<double> out(n, INFINITY);
    if (search.straightforward) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = NearestByScan(xls, xls[i].center, i, border[i]);
        return out;
    }
    CentreIndex index(xls);
    return NeighbourDistancesIndexed(index, xls, border, search.pool);
}

namespace {

std::vector<double> NeighbourDistancesIndexed(const CentreIndex& index,
                                              const std::vector<Crystal>& xls,
                                              const std::vector<double>& border, WorkerPool* pool) {
    const CellGrid& grid = index.grid;
    std::vector<double> out(xls.size(), INFINITY);
    // Each answer depends on the centres alone: slices run at the same time.
    ParallelFor(
        pool, xls.size(),
        [&](std::size_t, std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i)
                out[i] =
                    NearestWithin(grid, xls[i].center, static_cast<std::int32_t>(i), border[i]);
        },
        256);
    return out;
}

// The test points of one grid line along z: consecutive points with the
// same x and y, z increasing.
struct Line {
    std::size_t first, last;
};

std::vector<Line> LinesAlongZ(const std::vector<Point3DFloat>& points) {
    std::vector<Line> lines;
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (i == 0 || points[i].x != points[i - 1].x || points[i].y != points[i - 1].y)
            lines.push_back({i, i + 1});
        else
            lines.back().last = i + 1;
    }
    return lines;
}

// Neighbouring lines, two by two across x and y, that share one gathering
// of candidate crystals (any grouping gives the same distances).
std::vector<std::vector<Line>> LineBlocks(const std::vector<Point3DFloat>& points,
                                          const std::vector<Line>& lines) {
    std::vector<double> xs, ys;
    for (const Line& l : lines) {
        xs.push_back(points[l.first].x);
        ys.push_back(points[l.first].y);
    }
    auto ranks = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
        return v;
    };
    const std::vector<double> xr = ranks(xs), yr = ranks(ys);
    auto rank = [](const std::vector<double>& r, double v) {
        return static_cast<std::size_t>(std::lower_bound(r.begin(), r.end(), v) - r.begin());
    };
    std::vector<std::pair<std::pair<std::size_t, std::size_t>, std::size_t>> keyed;
    for (std::size_t l = 0; l < lines.size(); ++l)
        keyed.push_back({{rank(xr, xs[l]) / 2, rank(yr, ys[l]) / 2}, l});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::vector<Line>> blocks;
    for (std::size_t k = 0; k < keyed.size(); ++k) {
        if (k == 0 || keyed[k].first != keyed[k - 1].first) blocks.emplace_back();
        blocks.back().push_back(lines[keyed[k].second]);
    }
    return blocks;
}

// The nearest distances of a block of lines' points. The crystals within
// about `reach` of any of its lines (across, and along z beyond their ends)
// are gathered once with cube queries along the block and sorted by z; each
// point then takes the minimum over those within about reach of it along z.
// That minimum is exact when it lies below reach² (every crystal left out is
// at least that far); otherwise the point asks the grid itself.
void BlockNearest(const CentreIndex& index, const std::vector<Point3DFloat>& points,
                  const std::vector<double>& border, const std::vector<Line>& block, double reach,
                  std::vector<Point3DFloat>& near, std::vector<double>& across,
                  std::vector<double>& out) {
    const CellGrid& grid = index.grid;
    // The window reaches a little farther than the threshold, so that
    // rounding in its bounds can never leave out a crystal that matters.
    const double window = reach * 1.001;
    double xLow = INFINITY, xHigh = -INFINITY, yLow = INFINITY, yHigh = -INFINITY;
    double zLow = INFINITY, zHigh = -INFINITY;
    for (const Line& l : block) {
        xLow = std::fmin(xLow, points[l.first].x);
        xHigh = std::fmax(xHigh, points[l.first].x);
        yLow = std::fmin(yLow, points[l.first].y);
        yHigh = std::fmax(yHigh, points[l.first].y);
        zLow = std::fmin(zLow, points[l.first].z);
        zHigh = std::fmax(zHigh, points[l.last - 1].z);
    }
    xLow -= window;
    xHigh += window;
    yLow -= window;
    yHigh += window;
    zLow -= window;
    zHigh += window;
    const double half = std::fmax(xHigh - xLow, yHigh - yLow) / 2;
    const double cx = (xLow + xHigh) / 2, cy = (yLow + yHigh) / 2;
    near.clear();
    const auto chunks =
        std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil((zHigh - zLow) / (2 * half))));
    for (std::size_t m = 0; m < chunks; ++m) {
        // Chunk m takes the crystals with from <= z < to (the last one up
        // to zHigh itself), so none is gathered twice.
        const std::size_t chunkStart = near.size();
        const double from = zLow + 2 * half * static_cast<double>(m);
        const bool lastChunk = m + 1 >= chunks;
        const double to = lastChunk ? zHigh : zLow + 2 * half * static_cast<double>(m + 1);
        grid.VisitCube(Point3DFloat(cx, cy, (from + to) / 2),
                       grid.Slack(std::fmax(half, (to - from) / 2)),
                       [&](std::int32_t, const Point3DFloat& c) {
                           if (c.x < xLow || c.x > xHigh || c.y < yLow || c.y > yHigh) return;
                           if (c.z < from || (lastChunk ? c.z > to : c.z >= to)) return;
                           near.push_back(c);
                       });
        // The chunks follow each other along z: sorting each sorts them all.
        std::sort(near.begin() + static_cast<std::ptrdiff_t>(chunkStart), near.end(),
                  [](const Point3DFloat& a, const Point3DFloat& b) { return a.z < b.z; });
    }

    const double threshold = reach * reach;
    across.resize(near.size());
    for (const Line& line : block) {
        const double px = points[line.first].x, py = points[line.first].y;
        // dx² + dy², the first two terms of every squared distance to the
        // line's points, summed as the scans sum them.
        for (std::size_t k = 0; k < near.size(); ++k) {
            const double dx = near[k].x - px;
            const double dy = near[k].y - py;
            across[k] = dx * dx + dy * dy;
        }
        std::size_t low = 0, high = 0;
        for (std::size_t i = line.first; i < line.last; ++i) {
            const Point3DFloat& p = points[i];
            while (low < near.size() && near[low].z < p.z - window) ++low;
            if (high < low) high = low;
            while (high < near.size() && near[high].z <= p.z + window) ++high;
            double best = INFINITY;
            for (std::size_t k = low; k < high; ++k) {
                const double dz = near[k].z - p.z;
                const double dsq = across[k] + dz * dz;
                best = dsq < best ? dsq : best;
            }
            if (best < threshold) {
                const double d = std::sqrt(best);
                out[i] = d <= border[i] ? d : INFINITY;
            } else {
                out[i] = index.AllBeyond(p, border[i]) ? INFINITY
                                                       : NearestWithin(grid, p, -1, border[i]);
            }
        }
    }
}

std::vector<double> CentreDistancesIndexed(const CentreIndex& index,
                                           const std::vector<Point3DFloat>& points,
                                           const std::vector<double>& border, WorkerPool* pool) {
    std::vector<double> out(points.size(), INFINITY);
    // Test points come in lines along z (the grid's order); the points of a
    // block of lines share their candidate crystals. About one spacing
    // across keeps the candidates few while few points need a search of
    // their own.
    const std::vector<std::vector<Line>> blocks = LineBlocks(points, LinesAlongZ(points));
    ParallelFor(
        pool, blocks.size(),
        [&](std::size_t, std::size_t first, std::size_t last) {
            std::vector<Point3DFloat> near;
            std::vector<double> across;
            for (std::size_t b = first; b < last; ++b)
                BlockNearest(index, points, border, blocks[b], index.spacing, near, across, out);
        },
        4);
    return out;
}

}  // namespace

std::vector<double> NearestCentreDistances(const std::vector<Point3DFloat>& points,
                                           const std::vector<double>& border,
                                           const std::vector<Crystal>& xls,
                                           const NearestSearch& search) {
    const std::size_t n = points.size();
    std::vector<double> out(n, INFINITY);
    if (search.straightforward) {
        for (std::size_t i = 0; i < n; ++i)
            out[i] = NearestByScan(xls, points[i], xls.size(), border[i]);
        return out;
    }
    return CentreDistancesIndexed(CentreIndex(xls), points, border, search.pool);
}

DistanceCurves EstimateDistanceFunctions(const std::vector<Crystal>& xls, const BoundingBox& region,
                                         const HoleSet* holes, const TestGrid& grid,
                                         const std::vector<double>& r,
                                         const NearestSearch& search) {
    std::vector<double> border(xls.size());
    ParallelFor(
        search.pool, xls.size(),
        [&](std::size_t, std::size_t first, std::size_t last) {
            for (std::size_t i = first; i < last; ++i)
                border[i] = BorderDistance(region, holes, xls[i].center);
        },
        256);
    std::vector<double> nearest, empty;
    if (search.straightforward) {
        nearest = NearestNeighbourDistances(xls, border, search);
        empty = NearestCentreDistances(grid.points, grid.border, xls, search);
    } else {
        const CentreIndex index(xls);
        nearest = NeighbourDistancesIndexed(index, xls, border, search.pool);
        empty = CentreDistancesIndexed(index, grid.points, grid.border, search.pool);
    }
    const ErodedVolume volume = RegionErodedVolume(region, holes, grid);

    DistanceCurves curves;
    curves[kGrs] = ReducedSampleEstimate(nearest, border, r, search.pool);
    curves[kGhan] = HanischEstimate(nearest, border, volume, r, search.pool);
    curves[kFrs] = ReducedSampleEstimate(empty, grid.border, r, search.pool);
    curves[kFcs] = HanischEstimate(empty, grid.border, volume, r, search.pool);
    curves[kJrs] = JEstimate(curves[kGrs], curves[kFrs]);
    return curves;
}

// ---- Envelopes ----------------------------------------------------------

std::pair<double, double> ConfidenceLimits(std::vector<double> values, std::int16_t confidence) {
    const int n = static_cast<int>(values.size());
    if (n == 0) return {kNaN, kNaN};
    // In integers, as the other envelopes count it (exact where 1 - c / 100
    // in doubles would fall just short).
    const auto k = static_cast<std::int16_t>(n * (100 - confidence) / 200);
    const auto size = static_cast<std::size_t>(std::min(std::max<int>(k, 1), n));
    std::sort(values.begin(), values.end());
    return {values[size - 1], values[values.size() - size]};
}

std::pair<double, double> MeanAndSD(const std::vector<double>& values) {
    if (values.empty()) return {kNaN, kNaN};
    const double n = static_cast<double>(values.size());
    double sum = 0;
    for (const double v : values) sum += v;
    const double mean = sum / n;
    double squares = 0;
    for (const double v : values) squares += (v - mean) * (v - mean);
    return {mean, std::sqrt(squares / (n - 1))};
}

std::pair<double, double> DistanceFunctionResults::Envelope(int k, std::size_t j, bool useSigmas,
                                                            std::int16_t confidence) const {
    std::vector<double> values;
    values.reserve(simulations.size());
    for (const DistanceCurves& sim : simulations) {
        const std::vector<double>& curve = sim[static_cast<std::size_t>(k)];
        if (j < curve.size() && !std::isnan(curve[j])) values.push_back(curve[j]);
    }
    return useSigmas ? MeanAndSD(values) : ConfidenceLimits(std::move(values), confidence);
}

// ---- The run's stages ---------------------------------------------------

std::shared_ptr<DistanceFunctionResults> MeasureDistanceFunctions(
    const BoundingBox& region, const HoleSet* holes, double meanSeparation, double intensity,
    const NearestSearch& search, std::size_t testCells) {
    auto results = std::make_shared<DistanceFunctionResults>();
    static const std::vector<Crystal> kNone;
    const std::vector<Crystal>& xls = region.crystals ? region.crystals->xls : kNone;
    results->r = DistanceFunctionDistances(meanSeparation);
    results->intensity = intensity;
    results->crystalsUsed = xls.size();
    if (results->r.empty()) return results;
    results->grid = MakeTestGrid(region, holes, testCells, search.pool);
    results->measured =
        EstimateDistanceFunctions(xls, region, holes, results->grid, results->r, search);
    return results;
}

std::optional<DistanceCurves> SimulatedDistanceFunctions(const DistanceFunctionResults& results,
                                                         const BoundingBox& simRegion,
                                                         const HoleSet* holes,
                                                         const NearestSearch& search) {
    if (results.r.empty() || !simRegion.crystals) return std::nullopt;
    return EstimateDistanceFunctions(simRegion.crystals->xls, simRegion, holes, results.grid,
                                     results.r, search);
}

void AddSimulatedDistanceFunctions(DistanceFunctionResults& results, const BoundingBox& simRegion,
                                   const HoleSet* holes, const NearestSearch& search) {
    if (std::optional<DistanceCurves> curves =
            SimulatedDistanceFunctions(results, simRegion, holes, search))
        results.simulations.push_back(std::move(*curves));
}

}  // namespace korvale
