#include "geometry/HullGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <list>
#include <mutex>

#include "core/NumericHelpers.h"
#include "geometry/SideSet.h"

namespace korvale {

namespace {

constexpr std::uint8_t kOut = HullGrid::kOut, kIn = HullGrid::kIn, kUnsure = HullGrid::kUnsure;
// Cells along the longest side of the box; the other sides in proportion.
constexpr int kCellsAlongLongest = 64;
constexpr std::uint32_t kNoList = std::numeric_limits<std::uint32_t>::max();

double Dot(const Point3DFloat& a, const Point3DFloat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double AbsDot(const Point3DFloat& a, const Point3DFloat& b) {
    return std::fabs(a.x) * b.x + std::fabs(a.y) * b.y + std::fabs(a.z) * b.z;
}
bool Finite(const Point3DFloat& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
bool Within(const Point3DFloat& p, const Point3DFloat& mid, const Point3DFloat& half) {
    return std::fabs(p.x - mid.x) <= half.x && std::fabs(p.y - mid.y) <= half.y &&
           std::fabs(p.z - mid.z) <= half.z;
}

// The facet test's limit angle for margin 0 and its cosine, as the facet
// loop computes them.
const double kLimit = kPi / 2 - 0.0;
const double kCosLimit = std::cos(kLimit);

}  // namespace

struct HullGrid::PlaneFacet {
    PlaneFacet(const Point3DFloat& first, const Point3DFloat& in)
        : pt1(first), inVect(in), inVectSquared(Dot(in, in)) {}
    Point3DFloat pt1, inVect;
    double inVectSquared;
    // Exactly the facet loop's rejection of p by this facet when the shape
    // is displaced by `offset`. The loop compares the cosine of the angle
    // between inVect and v = p - (pt1 + offset) with that of a right angle
    // (about 6e-17) and a band of 1e-9 around it; where the cosine is at
    // least 2e-9 away from zero its sign alone decides, and the sign is that
    // of inVect . v. That is seen without roots or divisions from
    // (inVect . v)^2 > 4e-18 |inVect|^2 |v|^2, whose rounding (a few units
    // in the last place, and the dot product's absolute error of some 1e-16
    // |inVect| |v|) is far inside the gap between 2e-9 and the band. Points
    // nearer the plane, and anything not finite, tiny or huge, take the
    // loop's own test.
    bool Rejects(const Point3DFloat& p, const Point3DFloat& offset) const {
        const Point3DFloat v = p - (pt1 + offset);
        const double d = Dot(inVect, v);
        const double vv = Dot(v, v);
        if (vv > 1e-200 && vv < 1e200 && d * d > 4e-18 * inVectSquared * vv) return d < 0;
        return inVect.AngleExceeds(v, kLimit, kCosLimit);
    }
};

struct HullGrid::DistanceFacet {
    Point3DFloat pt1, normal;  // normal = (pt2 - pt1) x (pt3 - pt1), not unit
    double length = 0;         // its length, as the distance loop takes it
    double Distance(const Point3DFloat& p) const {
        const Point3DFloat w = p - pt1;
        return std::fabs(normal.x * w.x + normal.y * w.y + normal.z * w.z) / length;
    }
};

// A companion shape: a cube, or (quick accept only) a facet set.
struct HullGrid::Companion {
    bool cube = true;
    Point3DFloat centre;
    double sideLen = 0;
    std::vector<PlaneFacet> facets;
    std::vector<std::uint32_t> active;  // the facets that can reject anything

    // Exactly SideSet::RawPointInBox (margin 0) of the shape displaced by offset.
    bool Holds(const Point3DFloat& p, const Point3DFloat& offset) const {
        if (cube) {
            const Point3DFloat c = centre + offset;
            double h = sideLen / 2;
            return std::fabs(c.x - p.x) <= h && std::fabs(c.y - p.y) <= h &&
                   std::fabs(c.z - p.z) <= h;
        }
        for (const PlaneFacet& f : facets)
            if (f.Rejects(p, offset)) return false;
        return true;
    }
};

// A block of cells with the box it stands for, widened by the margin.
struct HullGrid::Block {
    int lo[3], hi[3];  // cell index ranges, hi exclusive
    Point3DFloat mid, half;
};

namespace {

// How a set of facet tests comes out for every point of a block (centre
// mid, half widths half, margin included): kIn when every facet passes
// everywhere, kOut when one fails everywhere, else kUnsure with the facets
// in doubt in `unsure` (in their order). A facet whose first vertex lies in
// the block is kept in doubt, and a facet that fails everywhere after such
// a one is only listed: right at a vertex the arc cosine may be undefined
// or out of range, and the loop's answer (or error) there must stay its own.
template <class Facet>
std::uint8_t ClassifyPlanes(const std::vector<Facet>& facets,
                            const std::vector<std::uint32_t>& active, const Point3DFloat& mid,
                            const Point3DFloat& half, double slack,
                            std::vector<std::uint32_t>& unsure) {
    unsure.clear();
    bool nearVertex = false;
    for (const std::uint32_t index : active) {
        const Facet& f = facets[index];
        const double s = Dot(f.inVect, mid - f.pt1);
        const double r = AbsDot(f.inVect, half);
        const double tolerance = 2 * slack;  // inVect has unit length (checked when built)
        if (s - r > tolerance) continue;
        if (s + r < -tolerance && !nearVertex) return kOut;
        unsure.push_back(index);
        if (Within(f.pt1, mid, half)) nearVertex = true;
    }
    return unsure.empty() ? kIn : kUnsure;
}

std::uint8_t ClassifyCube(const Point3DFloat& centre, double sideLen, const Point3DFloat& mid,
                          const Point3DFloat& half, double slack) {
    const double h = sideLen / 2;
    bool inside = true;
    const double m[3] = {mid.x - centre.x, mid.y - centre.y, mid.z - centre.z};
    const double w[3] = {half.x, half.y, half.z};
    for (int a = 0; a < 3; ++a) {
        if (m[a] - w[a] > h + slack || m[a] + w[a] < -(h + slack)) return kOut;
        if (std::fabs(m[a]) + w[a] > h - slack) inside = false;
    }
    return inside ? kIn : kUnsure;
}

// A bound held as a float, rounded away from the value it bounds (down
// for a lower bound, direction -1; up for an upper one).
float Outward(double bound, int direction) {
    float f = static_cast<float>(bound);
    if (direction < 0 && f > bound) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
    if (direction > 0 && f < bound) f = std::nextafter(f, std::numeric_limits<float>::infinity());
    return f;
}

// The region's test is inner || (outer && raw).
std::uint8_t Combine(std::uint8_t inner, std::uint8_t outer, std::uint8_t raw) {
    if (inner == kIn) return kIn;
    const std::uint8_t both = (outer == kOut || raw == kOut) ? kOut
                              : (outer == kIn && raw == kIn) ? kIn
                                                             : kUnsure;
    if (inner == kOut) return both;
    return both == kIn ? kIn : kUnsure;
}

// The facets whose distance can be the smallest somewhere in the block: the
// others are farther everywhere, by more than any rounding of the loop.
void NearestCandidates(const std::vector<HullGrid::DistanceFacet>& facets,
                       const std::vector<std::uint32_t>& active, const Point3DFloat& mid,
                       const Point3DFloat& half, double slack, std::vector<double>& scratch,
                       std::vector<std::uint32_t>& out, double& low, double& high) {
    out.clear();
    scratch.resize(active.size());
    double nearest = std::numeric_limits<double>::infinity();
    double least = nearest;
    for (std::size_t j = 0; j < active.size(); ++j) {
        const HullGrid::DistanceFacet& f = facets[active[j]];
        const double s = std::fabs(Dot(f.normal, mid - f.pt1)) / f.length;
        const double r = AbsDot(f.normal, half) / f.length;
        nearest = std::min(nearest, s + r);
        scratch[j] = std::max(0.0, s - r);
        least = std::min(least, scratch[j]);
    }
    for (std::size_t j = 0; j < active.size(); ++j)
        if (scratch[j] <= nearest + 4 * slack) out.push_back(active[j]);
    // The nearest side's distance lies between the least distance any facet
    // can have and the least that the nearest of them can reach.
    low = least - 4 * slack;
    high = nearest + 4 * slack;
}
}  // namespace

HullGrid::HullGrid(const SideSet& hull) {
    // Until the grid is built: one border cell, where every query visits all facets.
    rawClass_.assign(64, kUnsure);
    rawState_.assign(64, kNoList);
    regionClass_.assign(64, kUnsure);
    blockRaw_.assign(1, kUnsure);
    blockRegion_.assign(1, kUnsure);
    regionLinear_.assign(1, kUnsure);
    rawList_.assign(64, kNoList);
    near_.assign(64, NearCell{-std::numeric_limits<float>::infinity(),
                              std::numeric_limits<float>::infinity(), kNoList});
    // Only a facet set has facets; any other shape leaves the grid unusable.
    static const std::vector<Side> kNoSides;
    const bool facetSet = hull.is<FacetSet>();
    const std::vector<Side>& sides = facetSet ? hull.sides() : kNoSides;
    for (const Side& s : sides) {
        facets_.push_back(PlaneFacet{s.pt1.point, s.inVect});
        DistanceFacet d;
        d.pt1 = s.pt1.point;
        d.normal = (s.pt2.point - s.pt1.point) % (s.pt3.point - s.pt1.point);
        d.length =
            std::sqrt(d.normal.x * d.normal.x + d.normal.y * d.normal.y + d.normal.z * d.normal.z);
        distances_.push_back(d);
    }
    if (!facetSet || sides.empty()) return;
    bool sound = true;
    Point3DFloat lo(std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity(),
                    std::numeric_limits<double>::infinity());
    Point3DFloat hi = -lo;
    auto include = [&](const Point3DFloat& p) {
        if (!Finite(p)) sound = false;
        lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
        hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    };
    // Facets with a zero (or undefined) in-vector pass every point; the
    // others must have unit in-vectors for the margins to hold.
    auto planeFacet = [&](const Side& s, std::vector<std::uint32_t>& active, std::uint32_t index) {
        const Point3DFloat& n = s.inVect;
        const double length = std::sqrt(Dot(n, n));
        if (std::isnan(length) || length == 0) return PlaneFacet{s.pt1.point, n};
        if (!(length > 0.99 && length < 1.01)) sound = false;
        active.push_back(index);
        return PlaneFacet{s.pt1.point, n};
    };

    std::vector<std::uint32_t> rawActive, nearActive;
    for (std::uint32_t index = 0; index < sides.size(); ++index) {
        const Side& s = sides[index];
        include(s.pt1.point);
        include(s.pt2.point);
        include(s.pt3.point);
        planeFacet(s, rawActive, index);
        // A facet without a normal has an undefined distance, which the
        // loop never takes as the smallest.
        const DistanceFacet& d = distances_[index];
        if (!Finite(d.normal) || std::isinf(d.length)) sound = false;
        if (d.length > 0) nearActive.push_back(index);
    }
    auto companion = [&](const SideSet& shape, bool quickAccept) -> std::unique_ptr<Companion> {
        auto c = std::make_unique<Companion>();
        c->centre = shape.center.point;
        shape.visit(PerKind{
            [&](const Cube& k) {
                c->sideLen = k.sideLen;
                const Point3DFloat h(k.sideLen / 2, k.sideLen / 2, k.sideLen / 2);
                if (!(k.sideLen >= 0)) sound = false;
                include(c->centre - h);
                include(c->centre + h);
            },
            [&](const FacetSet& k) {
                if (!quickAccept) {
                    sound = false;
                    return;
                }
                c->cube = false;
                for (const Side& s : k.sides) {
                    const auto index = static_cast<std::uint32_t>(c->facets.size());
                    include(s.pt1.point);
                    include(s.pt2.point);
                    include(s.pt3.point);
                    c->facets.push_back(planeFacet(s, c->active, index));
                }
            },
            [&](const RectPrism&) { sound = false; },
            [&](const Cylinder&) { sound = false; },
        });
        return c;
    };
    if (hull.inscribedBox) inner_ = companion(*hull.inscribedBox, true);
    if (hull.exscribedBox) outer_ = companion(*hull.exscribedBox, false);

    const Point3DFloat extent = hi - lo;
    const double longest = std::max(extent.x, std::max(extent.y, extent.z));
    if (!sound || !(longest > 0) || !std::isfinite(longest)) return;

    // The margin: far above the rounding of every test made here and in the
    // loops (a few units in the last place of the largest coordinate an
    // admitted query can involve) and above the cosine band of the facet
    // test (1e-9 of the distance from the facet's vertex, which is at most
    // the box's diagonal), yet far below a cell.
    const double scale = std::max({std::fabs(lo.x), std::fabs(lo.y), std::fabs(lo.z),
                                   std::fabs(hi.x), std::fabs(hi.y), std::fabs(hi.z)});
    const double diagonal0 = std::sqrt(Dot(extent, extent));
    offsetLimit_ = 4 * (scale + diagonal0);
    const double largest = 2 * scale + diagonal0 + offsetLimit_;
    slack_ = 4e-9 * 2 * diagonal0 + 1e-12 * largest;
    // Room around everything, so that a point outside the box is clearly
    // outside both companions.
    const double room = 1e-3 * longest + 8 * slack_;
    lo = lo - Point3DFloat(room, room, room);
    hi = hi + Point3DFloat(room, room, room);
    lo_ = lo;
    hi_ = hi;
    const Point3DFloat size = hi - lo;
    const double side[3] = {size.x, size.y, size.z};
    for (int a = 0; a < 3; ++a)
        cells_[a] = std::clamp(
            static_cast<int>(std::ceil(kCellsAlongLongest * side[a] / (longest + 2 * room))), 1,
            kCellsAlongLongest);
    cell_ = {size.x / cells_[0], size.y / cells_[1], size.z / cells_[2]};
    inverseCell_ = {1 / cell_.x, 1 / cell_.y, 1 / cell_.z};
    for (int a = 0; a < 3; ++a) {
        framed_[a] = cells_[a] + 2;
        top_[a] = framed_[a] - 1;
    }
    const std::size_t blocks[3] = {static_cast<std::size_t>(framed_[0] + 3) / 4,
                                   static_cast<std::size_t>(framed_[1] + 3) / 4,
                                   static_cast<std::size_t>(framed_[2] + 3) / 4};
    blockStrideY_ = blocks[2];
    blockStrideX_ = blocks[1] * blockStrideY_;

    // The border cells: the facet test visits every facet there; the
    // region's test is false when both companion cubes lie well inside the
    // box (a facet-set companion is asked itself).
    const std::size_t count = blocks[0] * blockStrideX_ * 64;
    rawClass_.assign(count, kUnsure);
    regionClass_.assign(count, outer_ && (!inner_ || inner_->cube) ? kOut : kUnsure);
    rawList_.assign(count, kNoList);
    singleFacet_.assign(count, kNoFacet);
    near_.assign(count, NearCell{-std::numeric_limits<float>::infinity(),
                                 std::numeric_limits<float>::infinity(), kNoList});

    const Block all{{0, 0, 0}, {cells_[0], cells_[1], cells_[2]}, {}, {}};
    const std::vector<std::uint32_t> none;
    Classify(all, kUnsure, rawActive, inner_ ? kUnsure : kOut, inner_ ? inner_->active : none,
             outer_ ? kUnsure : kIn, nearActive);

    // The class of every block whose cells (those inside the frame) agree.
    blockRaw_.assign(blocks[0] * blockStrideX_, kUnsure);
    blockRegion_.assign(blocks[0] * blockStrideX_, kUnsure);
    auto agreed = [&](const std::vector<std::uint8_t>& classes, std::size_t bx, std::size_t by,
                      std::size_t bz) {
        int seen = -1;
        for (std::size_t x = 4 * bx; x < std::min<std::size_t>(4 * bx + 4, framed_[0]); ++x)
            for (std::size_t y = 4 * by; y < std::min<std::size_t>(4 * by + 4, framed_[1]); ++y)
                for (std::size_t z = 4 * bz; z < std::min<std::size_t>(4 * bz + 4, framed_[2]);
                     ++z) {
                    const int c = classes[Place(x, y, z)];
                    if (seen >= 0 && c != seen) return kUnsure;
                    seen = c;
                }
        return static_cast<std::uint8_t>(seen < 0 ? kUnsure : seen);
    };
    for (std::size_t bx = 0; bx < blocks[0]; ++bx)
        for (std::size_t by = 0; by < blocks[1]; ++by)
            for (std::size_t bz = 0; bz < blocks[2]; ++bz) {
                const std::size_t block = bx * blockStrideX_ + by * blockStrideY_ + bz;
                blockRaw_[block] = agreed(rawClass_, bx, by, bz);
                blockRegion_[block] = agreed(regionClass_, bx, by, bz);
            }
    regionLinear_.resize(static_cast<std::size_t>(framed_[0]) * framed_[1] * framed_[2]);
    for (int x = 0; x < framed_[0]; ++x)
        for (int y = 0; y < framed_[1]; ++y)
            for (int z = 0; z < framed_[2]; ++z)
                regionLinear_[(static_cast<std::size_t>(x) * framed_[1] + y) * framed_[2] + z] =
                    regionClass_[Place(x, y, z)];

    rawState_.resize(rawClass_.size());
    for (std::size_t cell = 0; cell < rawClass_.size(); ++cell)
        rawState_[cell] = rawClass_[cell] == kIn    ? kRawIn
                          : rawClass_[cell] == kOut ? kRawOut
                                                    : rawList_[cell];
    BuildDetails();
    std::vector<std::uint16_t>().swap(singleFacet_);  // only the details need it
    // The wide frame: as much border on either side as the fixed strides leave.
    constexpr int kWide = 1 << (kWideShiftX - kWideShiftY);
    static_assert(kWide == 1 << kWideShiftY && kCellsAlongLongest + 2 < kWide);
    int pads[3];
    for (int a = 0; a < 3; ++a) {
        pads[a] = (kWide - framed_[a]) / 2;
        pad_[a] = pads[a];
        wideLimit_[a] = kWide;
    }
    wide_.assign((static_cast<std::size_t>(kWide) << kWideShiftX) / 4, 0);
    int occupied[3][2] = {{kWide, -1}, {kWide, -1}, {kWide, -1}};
    // Row by row along z: each row of the frame once, copied to every wide
    // row that takes it (the border rows stand for the padding beyond).
    constexpr std::size_t kRowBytes = kWide / 4;
    std::uint8_t row[kRowBytes];
    for (int fx = 0; fx < framed_[0]; ++fx)
        for (int fy = 0; fy < framed_[1]; ++fy) {
            std::fill(row, row + kRowBytes, 0);
            const std::uint8_t* classes =
                regionLinear_.data() +
                (static_cast<std::size_t>(fx) * framed_[1] + fy) * framed_[2];
            int zLow = kWide, zHigh = -1;
            for (int z = 0; z < kWide; ++z) {
                const std::uint8_t c = classes[std::clamp(z - pads[2], 0, framed_[2] - 1)];
                const unsigned code = c == kIn ? kWideIn : c == kOut ? kWideOut : kWideUnsure;
                row[z >> 2] = static_cast<std::uint8_t>(row[z >> 2] | code << (2 * (z & 3)));
                if (code == kWideOut) continue;
                zLow = std::min(zLow, z);
                zHigh = std::max(zHigh, z);
            }
            // The wide rows this one stands for along x and y.
            auto span = [&](int f, int a, int& from, int& to) {
                from = f == 0 ? 0 : f + pads[a];
                to = f == framed_[a] - 1 ? kWide - 1 : f + pads[a];
            };
            int x0, x1, y0, y1;
            span(fx, 0, x0, x1);
            span(fy, 1, y0, y1);
            for (int x = x0; x <= x1; ++x)
                for (int y = y0; y <= y1; ++y)
                    std::copy(row, row + kRowBytes,
                              wide_.data() + (((static_cast<std::size_t>(x) << kWideShiftX) +
                                               (static_cast<std::size_t>(y) << kWideShiftY)) >>
                                              2));
            if (zHigh < 0) continue;
            occupied[0][0] = std::min(occupied[0][0], x0);
            occupied[0][1] = std::max(occupied[0][1], x1);
            occupied[1][0] = std::min(occupied[1][0], y0);
            occupied[1][1] = std::max(occupied[1][1], y1);
            occupied[2][0] = std::min(occupied[2][0], zLow);
            occupied[2][1] = std::max(occupied[2][1], zHigh);
        }
    // No cell inside: an empty range.
    for (int a = 0; a < 3; ++a) {
        occupied_[a][0] = std::min(occupied[a][0], kWide);
        occupied_[a][1] = std::max(occupied[a][1], -1);
    }
    usable_ = true;
}

void HullGrid::BuildDetails() {
    details_.clear();
    detailBlocks_.assign(blockRaw_.size(), DetailBlock{});
    std::vector<std::uint32_t> unsure, listed;
    const Point3DFloat subCell = cell_ / kSub;
    for (std::size_t block = 0; block < detailBlocks_.size(); ++block) {
        detailBlocks_[block].first = static_cast<std::uint32_t>(details_.size());
        for (std::size_t local = 0; local < 64; ++local) {
            const std::size_t cell = block << 6 | local;
            if (regionClass_[cell] != kUnsure || rawList_[cell] == kNoList) continue;
            // The interior cells (the border ones have no lists) and where they lie.
            const std::size_t bx = block / blockStrideX_,
                              by = block % blockStrideX_ / blockStrideY_,
                              bz = block % blockStrideY_;
            const int x = static_cast<int>(4 * bx + (local >> 4));
            const int y = static_cast<int>(4 * by + ((local >> 2) & 3));
            const int z = static_cast<int>(4 * bz + (local & 3));
            const std::uint8_t raw = rawClass_[cell];
            listed.clear();
            if (raw == kUnsure) {
                const std::uint32_t* list = lists_.data() + rawList_[cell];
                listed.assign(list + 1, list + 1 + *list);
            }
            Detail detail{};
            detail.rawList = rawList_[cell];
            detail.count = kInline + 1;
            if (listed.size() <= kInline && facets_.size() < kNoFacet) {
                detail.count = static_cast<std::uint8_t>(listed.size());
                for (std::size_t j = 0; j < listed.size(); ++j)
                    detail.inlined[j] = static_cast<std::uint16_t>(listed[j]);
            }
            detail.raw = raw;
            detail.facet = singleFacet_[cell];
            const Point3DFloat corner(lo_.x + (x - 1) * cell_.x, lo_.y + (y - 1) * cell_.y,
                                      lo_.z + (z - 1) * cell_.z);
            int at = 0;
            for (int i = 0; i < kSub; ++i)
                for (int j = 0; j < kSub; ++j)
                    for (int k = 0; k < kSub; ++k, ++at) {
                        // The sub-cell's box as Classify takes a block's.
                        const Point3DFloat low(corner.x + i * subCell.x, corner.y + j * subCell.y,
                                               corner.z + k * subCell.z);
                        const Point3DFloat high(corner.x + (i + 1) * subCell.x,
                                                corner.y + (j + 1) * subCell.y,
                                                corner.z + (k + 1) * subCell.z);
                        const Point3DFloat mid = (low + high) / 2;
                        const Point3DFloat half =
                            (high - low) / 2 + Point3DFloat(slack_, slack_, slack_);
                        const std::uint8_t rawState =
                            raw == kUnsure
                                ? ClassifyPlanes(facets_, listed, mid, half, slack_, unsure)
                                : raw;
                        std::uint8_t innerState = kOut;
                        if (inner_)
                            innerState = inner_->cube
                                             ? ClassifyCube(inner_->centre, inner_->sideLen, mid,
                                                            half, slack_)
                                             : ClassifyPlanes(inner_->facets, inner_->active, mid,
                                                              half, slack_, unsure);
                        const std::uint8_t outerState =
                            outer_
                                ? ClassifyCube(outer_->centre, outer_->sideLen, mid, half, slack_)
                                : kIn;
                        const std::uint8_t region = Combine(innerState, outerState, rawState);
                        const unsigned code = region == kIn    ? kWideIn
                                              : region == kOut ? kWideOut
                                                               : kWideUnsure;
                        detail.sub[at >> 2] =
                            static_cast<std::uint8_t>(detail.sub[at >> 2] | code << (2 * (at & 3)));
                    }
            detailBlocks_[block].mask |= std::uint64_t{1} << local;
            details_.push_back(detail);
        }
    }
}

bool HullGrid::InRegionExactWith(std::uint32_t details, double x, double y, double z,
                                 const Point3DFloat& p, const Point3DFloat& offset) const {
    if (details == kNoDetails) return InRegionExact(p, offset);
    const Detail& detail = details_[details];
    const unsigned code = SubClassAt(details, x, y, z);
    if (code == kWideIn) return true;
    if (code == kWideOut) return false;
    if (detail.facet != kNoFacet) return !facets_[detail.facet].Rejects(p, offset);
    // InRegionExact with this cell's facet test.
    if (inner_ && inner_->Holds(p, offset)) return true;
    if (outer_ && !outer_->Holds(p, offset)) return false;
    if (detail.raw != kUnsure) return detail.raw == kIn;
    if (detail.count <= kInline) {
        for (int j = 0; j < detail.count; ++j)
            if (facets_[detail.inlined[j]].Rejects(p, offset)) return false;
        return true;
    }
    const std::uint32_t* list = lists_.data() + detail.rawList;
    const std::uint32_t count = *list++;
    for (std::uint32_t j = 0; j < count; ++j)
        if (facets_[list[j]].Rejects(p, offset)) return false;
    return true;
}

HullGrid::~HullGrid() = default;

std::uint32_t HullGrid::StoreList(const std::vector<std::uint32_t>& list) {
    const auto at = static_cast<std::uint32_t>(lists_.size());
    lists_.push_back(static_cast<std::uint32_t>(list.size()));
    lists_.insert(lists_.end(), list.begin(), list.end());
    return at;
}

void HullGrid::Classify(const Block& given, std::uint8_t raw,
                        const std::vector<std::uint32_t>& rawActive, std::uint8_t innerState,
                        const std::vector<std::uint32_t>& innerActive, std::uint8_t outerState,
                        const std::vector<std::uint32_t>& nearActive) {
    Block block = given;
    const Point3DFloat low(lo_.x + block.lo[0] * cell_.x, lo_.y + block.lo[1] * cell_.y,
                           lo_.z + block.lo[2] * cell_.z);
    const Point3DFloat high(lo_.x + block.hi[0] * cell_.x, lo_.y + block.hi[1] * cell_.y,
                            lo_.z + block.hi[2] * cell_.z);
    block.mid = (low + high) / 2;
    block.half = (high - low) / 2 + Point3DFloat(slack_, slack_, slack_);

    // A test decided for a block stays decided in every part of it.
    std::vector<std::uint32_t> rawUnsure, innerUnsure, nearest;
    double nearLow = -std::numeric_limits<double>::infinity();
    double nearHigh = std::numeric_limits<double>::infinity();
    if (raw == kUnsure)
        raw = ClassifyPlanes(facets_, rawActive, block.mid, block.half, slack_, rawUnsure);
    if (innerState == kUnsure) {
        innerState = inner_->cube ? ClassifyCube(inner_->centre, inner_->sideLen, block.mid,
                                                 block.half, slack_)
                                  : ClassifyPlanes(inner_->facets, innerActive, block.mid,
                                                   block.half, slack_, innerUnsure);
    }
    if (outerState == kUnsure)
        outerState = ClassifyCube(outer_->centre, outer_->sideLen, block.mid, block.half, slack_);
    const std::uint8_t region = Combine(innerState, outerState, raw);
    if (raw != kOut) {
        std::vector<double> scratch;
        NearestCandidates(distances_, nearActive, block.mid, block.half, slack_, scratch, nearest,
                          nearLow, nearHigh);
    }

    const bool single = block.hi[0] - block.lo[0] == 1 && block.hi[1] - block.lo[1] == 1 &&
                        block.hi[2] - block.lo[2] == 1;
    const bool settled =
        raw != kUnsure && region != kUnsure && (raw == kOut || nearest.size() <= 1);
    if (single || settled) {
        const std::uint32_t rawAt = raw == kUnsure ? StoreList(rawUnsure) : kNoList;
        // Where the companions are decided (the point lies beyond the
        // quick-accept shape and within the quick-reject one) and one facet
        // alone is in doubt, the region's test is that facet's.
        const bool byOneFacet = region == kUnsure && innerState == kOut && outerState == kIn &&
                                raw == kUnsure && rawUnsure.size() == 1 && rawUnsure[0] < kNoFacet;
        const std::uint16_t oneFacet =
            byOneFacet ? static_cast<std::uint16_t>(rawUnsure[0]) : kNoFacet;
        const std::uint32_t nearAt = raw != kOut ? StoreList(nearest) : kNoList;
        for (int i = block.lo[0]; i < block.hi[0]; ++i)
            for (int j = block.lo[1]; j < block.hi[1]; ++j)
                for (int k = block.lo[2]; k < block.hi[2]; ++k) {
                    const std::size_t cell =
                        Place(static_cast<std::size_t>(i + 1), static_cast<std::size_t>(j + 1),
                              static_cast<std::size_t>(k + 1));
                    rawClass_[cell] = raw;
                    regionClass_[cell] = region;
                    rawList_[cell] = rawAt;
                    singleFacet_[cell] = oneFacet;
                    near_[cell] = NearCell{Outward(nearLow, -1), Outward(nearHigh, 1), nearAt};
                }
        return;
    }
    // Halve every index range longer than one cell.
    int split[3][3];
    int parts[3];
    for (int a = 0; a < 3; ++a) {
        const int l = block.lo[a], h = block.hi[a];
        split[a][0] = l;
        if (h - l > 1) {
            split[a][1] = l + (h - l) / 2;
            split[a][2] = h;
            parts[a] = 2;
        } else {
            split[a][1] = h;
            parts[a] = 1;
        }
    }
    const std::vector<std::uint32_t>& innerNext =
        inner_ && !inner_->cube && innerState == kUnsure ? innerUnsure : innerActive;
    for (int x = 0; x < parts[0]; ++x)
        for (int y = 0; y < parts[1]; ++y)
            for (int z = 0; z < parts[2]; ++z) {
                const Block child{{split[0][x], split[1][y], split[2][z]},
                                  {split[0][x + 1], split[1][y + 1], split[2][z + 1]},
                                  {},
                                  {}};
                Classify(child, raw, rawUnsure, innerState, innerNext, outerState, nearest);
            }
}

bool HullGrid::RawAllFacets(const Point3DFloat& p, const Point3DFloat& offset) const {
    for (const PlaneFacet& f : facets_)
        if (f.Rejects(p, offset)) return false;
    return true;
}

bool HullGrid::RawListed(std::size_t cell, const Point3DFloat& p,
                         const Point3DFloat& offset) const {
    const std::uint32_t state = rawState_[cell];
    if (state == kRawIn) return true;
    if (state == kRawOut) return false;
    if (state == kNoList) return RawAllFacets(p, offset);
    const std::uint32_t* list = lists_.data() + state;
    const std::uint32_t count = *list++;
    for (std::uint32_t j = 0; j < count; ++j)
        if (facets_[list[j]].Rejects(p, offset)) return false;
    return true;
}

bool HullGrid::InRegionExact(const Point3DFloat& p, const Point3DFloat& offset) const {
    if (inner_ && inner_->Holds(p, offset)) return true;
    if (outer_ && !outer_->Holds(p, offset)) return false;
    return Covers(offset) ? RawListed(CellOf(p - offset), p, offset) : RawAllFacets(p, offset);
}

double HullGrid::NearestListed(std::uint32_t at, const Point3DFloat& p) const {
    double best = std::numeric_limits<double>::infinity();
    if (at == kNoList) {
        for (const DistanceFacet& f : distances_) {
            const double d = f.Distance(p);
            if (d < best) best = d;
        }
        return best;
    }
    const std::uint32_t* list = lists_.data() + at;
    const std::uint32_t count = *list++;
    for (std::uint32_t j = 0; j < count; ++j) {
        const double d = distances_[list[j]].Distance(p);
        if (d < best) best = d;
    }
    return best;
}

double HullGrid::NearestSideDist(const Point3DFloat& p) const {
    return NearestListed(near_[CellOf(p)].list, p);
}

bool HullGrid::NearestSideDistAtLeast(const Point3DFloat& p, double v) const {
    const NearCell& cell = near_[CellOf(p)];
    if (cell.low >= v) return true;
    if (cell.high < v) return false;
    return NearestListed(cell.list, p) >= v;
}

bool HullGrid::NearestSideDistAbove(const Point3DFloat& p, double v) const {
    const NearCell& cell = near_[CellOf(p)];
    if (cell.low > v) return true;
    if (cell.high <= v) return false;
    return NearestListed(cell.list, p) > v;
}

double HullGrid::DecidedShare() const {
    if (!usable_) return 0;
    std::size_t decided = 0, all = 0;
    for (int x = 1; x <= cells_[0]; ++x)
        for (int y = 1; y <= cells_[1]; ++y)
            for (int z = 1; z <= cells_[2]; ++z, ++all)
                if (rawClass_[Place(x, y, z)] != kUnsure) ++decided;
    return static_cast<double>(decided) / static_cast<double>(all);
}

namespace {

// Everything a grid is built from, as raw bits, for recognising the same
// shape again.
std::vector<double> ShapeKey(const SideSet& hull) {
    std::vector<double> key;
    auto put = [&](const Point3DFloat& p) {
        key.push_back(p.x);
        key.push_back(p.y);
        key.push_back(p.z);
    };
    auto shape = [&](const SideSet& s) {
        key.push_back(static_cast<double>(s.shape().index()));
        put(s.center.point);
        s.visit(PerKind{
            [&](const Cube& k) { key.push_back(k.sideLen); },
            [&](const FacetSet& k) {
                key.push_back(static_cast<double>(k.sides.size()));
                for (const Side& side : k.sides) {
                    put(side.pt1.point);
                    put(side.pt2.point);
                    put(side.pt3.point);
                    put(side.inVect);
                }
            },
            [&](const RectPrism& k) { put(k.dimensions); },
            [&](const Cylinder& k) {
                key.push_back(k.rad);
                key.push_back(k.ht);
            },
        });
    };
    shape(hull);
    key.push_back(hull.inscribedBox ? 1 : 0);
    if (hull.inscribedBox) shape(*hull.inscribedBox);
    key.push_back(hull.exscribedBox ? 1 : 0);
    if (hull.exscribedBox) shape(*hull.exscribedBox);
    return key;
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

std::shared_ptr<const HullGrid> HullGrid::Shared(const SideSet& hull) {
    constexpr std::size_t kKept = 8;
    static std::mutex mutex;
    static std::list<std::pair<std::vector<double>, std::shared_ptr<const HullGrid>>> kept;
    std::vector<double> key = ShapeKey(hull);
    {
        std::lock_guard<std::mutex> lock(mutex);
        for (auto it = kept.begin(); it != kept.end(); ++it) {
            if (!SameBits(it->first, key)) continue;
            kept.splice(kept.begin(), kept, it);
            return kept.front().second;
        }
    }
    // Built outside the lock: datasets analysed side by side build their own.
    auto grid = std::make_shared<const HullGrid>(hull);
    std::lock_guard<std::mutex> lock(mutex);
    kept.emplace_front(std::move(key), grid);
    if (kept.size() > kKept) kept.pop_back();
    return grid;
}

std::shared_ptr<const HullGrid> HullGrid::ForRegion(const SideSet& region) {
    auto same = [](const Point3DFloat& a, const Point3DFloat& b) {
        return std::memcmp(&a, &b, sizeof(Point3DFloat)) == 0;
    };
    if (!region.is<FacetSet>() || !region.exscribedBox) return nullptr;
    if (!region.exscribedBox->is<Cube>()) return nullptr;
    if (!same(region.exscribedBox->offset, region.offset)) return nullptr;
    if (region.inscribedBox && !same(region.inscribedBox->offset, region.offset)) return nullptr;
    std::shared_ptr<const HullGrid> grid = Shared(region);
    return grid->Usable() ? grid : nullptr;
}

}  // namespace korvale
