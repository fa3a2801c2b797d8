#pragma once
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Point3DFloat.h"

namespace korvale {

class SideSet;

// A classification grid over a facet set (a hull region) that answers its
// point tests with the same answers as the facet loops, only faster.
//
// The box around the hull and its companions is cut into cells. For every
// cell it is decided, with a margin, whether each facet's test passes or
// fails for every point of the cell whatever the rounding: a cell that all
// facets pass is inside, one that some facet fails is outside, and only
// the facets that remain in doubt are kept for the cell and tested there,
// in their original order, with the very arithmetic of the facet loop. The
// margin is many orders of magnitude above the rounding of the tests (and
// of the cosine band that the facet test decides without the arc cosine),
// so an answer taken from a cell is provably the one the loop would give;
// it is also far below the cell size, so few points meet the exact test.
// The nearest-side distance keeps, per cell, the facets that can be the
// nearest anywhere in the cell, and takes the same minimum over them.
//
// A shape displaced by an offset is answered by moving the point back by
// the offset and looking it up in the same grid (the margin covers the
// rounding of that subtraction); only the facets in doubt are then tested
// with the offset itself, as the shape's own test does.
//
// The grid keeps copies of what it needs, never a reference to the shape;
// it does not follow later changes of the shape.
class HullGrid {
  public:
    // Builds the grid of a facet set with its companion shapes (either may
    // be absent; a quick-accept shape must be a cube or a facet set, the
    // quick-reject shape a cube). Usable() is false for a shape the grid
    // cannot vouch for (no facets, a degenerate box, an unexpected
    // companion); the facet test and the distance then take the plain
    // loops, and the region's test must not be asked.
    explicit HullGrid(const SideSet& hull);
    ~HullGrid();
    HullGrid(const HullGrid&) = delete;
    HullGrid& operator=(const HullGrid&) = delete;

    // The grid of a shape, shared between everyone who asks for the same
    // shape (same facets and companions, compared exactly): the envelope
    // simulations work in copies of the measured region and need not build
    // it again. A few recent grids are kept.
    static std::shared_ptr<const HullGrid> Shared(const SideSet& hull);
    // The shared grid of a region's point tests: for a facet set with its
    // quick-reject cube whose companions are displaced like itself, when
    // the grid is usable; none otherwise (the region then answers itself).
    static std::shared_ptr<const HullGrid> ForRegion(const SideSet& region);

    bool Usable() const { return usable_; }

    // The facet set's own test (SideSet::RawPointInBox with margin 0) of p
    // when the set is displaced by `offset`.
    bool RawInside(const Point3DFloat& p, const Point3DFloat& offset) const {
        if (!Covers(offset)) return RawAllFacets(p, offset);
        const std::size_t cell = CellOf(p - offset);
        const std::uint8_t block = blockRaw_[cell >> 6];
        if (block != kUnsure) return block == kIn;
        return RawListed(cell, p, offset);
    }
    // The region's test with its companions (BoundingBox::PointInBox with
    // margin 0) of p when the region and both companions are displaced by
    // `offset`. Only for a usable grid.
    bool InRegion(const Point3DFloat& p, const Point3DFloat& offset) const {
        if (!Covers(offset)) return InRegionExact(p, offset);
        const Point3DFloat q = p - offset;
        const std::uint8_t state = RegionClass(q);
        if (state != kUnsure) return state == kIn;
        // The cell's details, found from its coordinates in the wide frame
        // (clamped as CellIndices clamps them).
        auto wide = [](double t, double top, double pad) {
            return std::min(std::max(0.0, t), top) + pad;
        };
        return InRegionExactAtWide(wide((q.x - lo_.x) * inverseCell_.x + 1, top_[0], pad_[0]),
                                   wide((q.y - lo_.y) * inverseCell_.y + 1, top_[1], pad_[1]),
                                   wide((q.z - lo_.z) * inverseCell_.z + 1, top_[2], pad_[2]), p,
                                   offset);
    }
    // BoundingBox::NearestSideDist of a facet set (which ignores the offset).
    double NearestSideDist(const Point3DFloat& p) const;
    // NearestSideDist(p) >= v and NearestSideDist(p) > v: the same answers,
    // mostly from the bounds the cell keeps on the distance.
    bool NearestSideDistAtLeast(const Point3DFloat& p, double v) const;
    bool NearestSideDistAbove(const Point3DFloat& p, double v) const;

    // For loops of many queries at one offset: whether the grid answers
    // queries at this offset at all, and how the region's test comes out in
    // the cell of q = p - offset (kIn, kOut, or kUnsure: then ask
    // InRegionExact).
    static constexpr std::uint8_t kOut = 0, kIn = 1, kUnsure = 2;
    bool Covers(const Point3DFloat& offset) const {
        return usable_ && std::fabs(offset.x) <= offsetLimit_ &&
               std::fabs(offset.y) <= offsetLimit_ && std::fabs(offset.z) <= offsetLimit_;
    }
    std::uint8_t RegionClass(const Point3DFloat& q) const {
        const std::size_t cell = CellOf(q);
        const std::uint8_t block = blockRegion_[cell >> 6];
        return block != kUnsure ? block : regionClass_[cell];
    }
    bool InRegionExact(const Point3DFloat& p, const Point3DFloat& offset) const;
    // The region's classes in plain x, y, z order, with what it takes to
    // find a cell: the framed cell coordinates of q are
    // (q - lo) * inverse + 1, truncated and clamped to 0 .. top. For loops
    // that compute cell coordinates their own way (any rounding of them is
    // far inside the margin).
    struct Frame {
        Point3DFloat lo, inverse;
        int top[3];
        std::size_t strideX, strideY;
        const std::uint8_t* classes;
    };
    Frame RegionFrame() const {
        return Frame{lo_,
                     inverseCell_,
                     {framed_[0] - 1, framed_[1] - 1, framed_[2] - 1},
                     static_cast<std::size_t>(framed_[1]) * static_cast<std::size_t>(framed_[2]),
                     static_cast<std::size_t>(framed_[2]),
                     regionLinear_.data()};
    }

    // The same classes for loops over pairs of displaced regions, framed by
    // a wide border (copies of the border cells, which stand for everything
    // beyond the box) at fixed power-of-two strides: a query whose padded
    // cell coordinates (framed ones plus pad) stay in [0, limit) finds its
    // cell at i = ((x << kWideShiftX) + (y << kWideShiftY) + z) with neither
    // clamping nor multiplying, its class in the two bits from 2 (i & 3) of
    // byte i >> 2 (small enough to stay in the nearer caches). The classes
    // are coded so that the AND of two of them is kWideIn when both are
    // inside, 0 when either is outside, and kWideUnsure otherwise.
    static constexpr std::uint8_t kWideOut = 0, kWideUnsure = 1, kWideIn = 3;
    static constexpr int kWideShiftY = 7, kWideShiftX = 14;
    // occupied[a] bounds the cell index along axis a of every cell that is
    // not outside (first and last).
    struct WideFrame {
        Point3DFloat lo, inverse;
        double pad[3], limit[3];
        int occupied[3][2];
        const std::uint8_t* classes;
    };
    WideFrame RegionWideFrame() const {
        return WideFrame{lo_,
                         inverseCell_,
                         {pad_[0], pad_[1], pad_[2]},
                         {wideLimit_[0], wideLimit_[1], wideLimit_[2]},
                         {{occupied_[0][0], occupied_[0][1]},
                          {occupied_[1][0], occupied_[1][1]},
                          {occupied_[2][0], occupied_[2][1]}},
                         wide_.data()};
    }
    // InRegionExact(p, offset) for a point whose p - offset lies (give or
    // take rounding) at the wide frame's cell coordinates (x, y, z). The
    // cells the surface crosses are cut in sub-cells with classes of their
    // own, and where a sub-cell leaves doubt and one facet alone is in
    // doubt in the cell, that facet's test is the answer.
    bool InRegionExactAtWide(double x, double y, double z, const Point3DFloat& p,
                             const Point3DFloat& offset) const {
        return InRegionExactWith(DetailsOf(PlaceAtWide(x, y, z)), x, y, z, p, offset);
    }
    // Its steps, for loops over many points in doubt that ask the memory
    // for the next step's tables ahead: the place of the cell at the wide
    // frame's coordinates (its block's entry fetched), the index of the
    // cell's details (fetched; kNoDetails for a cell without), and the test.
    static constexpr std::uint32_t kNoDetails = 0xFFFFFFFF;
    std::size_t PlaceAtWide(double x, double y, double z) const {
        auto framedIndex = [](double t, double pad, int top) {
            return static_cast<std::size_t>(
                std::clamp(static_cast<int>(t) - static_cast<int>(pad), 0, top));
        };
        const std::size_t place =
            Place(framedIndex(x, pad_[0], framed_[0] - 1), framedIndex(y, pad_[1], framed_[1] - 1),
                  framedIndex(z, pad_[2], framed_[2] - 1));
        __builtin_prefetch(&detailBlocks_[place >> 6]);
        return place;
    }
    std::uint32_t DetailsOf(std::size_t place) const {
        const DetailBlock& block = detailBlocks_[place >> 6];
        const std::uint64_t bit = std::uint64_t{1} << (place & 63);
        if (!(block.mask & bit)) return kNoDetails;
        const std::uint32_t at = block.first + BitCount(block.mask & (bit - 1));
        __builtin_prefetch(&details_[at]);
        return at;
    }
    bool InRegionExactWith(std::uint32_t details, double x, double y, double z,
                           const Point3DFloat& p, const Point3DFloat& offset) const;
    // The class of the sub-cell at those coordinates in the cell's details
    // (kWideUnsure without details): where it is decided, it is
    // InRegionExactWith's answer.
    unsigned SubClassAt(std::uint32_t details, double x, double y, double z) const {
        if (details == kNoDetails) return kWideUnsure;
        // The sub-cell from the fractions of the coordinates (exact: they
        // are below the frame's size), clamped against any surprise.
        auto sub = [](double t) {
            return std::clamp(static_cast<int>((t - static_cast<int>(t)) * kSub), 0, kSub - 1);
        };
        const int s = (sub(x) * kSub + sub(y)) * kSub + sub(z);
        return (details_[details].sub[s >> 2] >> (2 * (s & 3))) & 3u;
    }

    // For tests: the share of the box's cells whose facet test is answered
    // outright.
    double DecidedShare() const;

    struct PlaneFacet;
    struct DistanceFacet;
    struct Companion;

  private:
    // The cell of a point. The cells are framed by one layer of border
    // cells on every side, which take every point beyond the box, so that
    // finding the cell needs no branch. They are stored by blocks of
    // 4 x 4 x 4, each block in 64 consecutive places (one cache line of
    // classes), and every block has a class of its own when its cells
    // agree: that small table stays in the nearest cache, and most points
    // fall in blocks wholly inside or outside.
    void CellIndices(const Point3DFloat& q, std::size_t& x, std::size_t& y, std::size_t& z) const {
        auto index = [](double t, double top) {
            // Written so that a coordinate that is not a number lands in the
            // border; the clamped value converts to int in one instruction.
            return static_cast<std::size_t>(static_cast<int>(std::min(std::max(0.0, t), top)));
        };
        x = index((q.x - lo_.x) * inverseCell_.x + 1, top_[0]);
        y = index((q.y - lo_.y) * inverseCell_.y + 1, top_[1]);
        z = index((q.z - lo_.z) * inverseCell_.z + 1, top_[2]);
    }
    std::size_t CellOf(const Point3DFloat& q) const {
        std::size_t x, y, z;
        CellIndices(q, x, y, z);
        return Place(x, y, z);
    }
    std::size_t Place(std::size_t x, std::size_t y, std::size_t z) const {
        return (((x >> 2) * blockStrideX_ + (y >> 2) * blockStrideY_ + (z >> 2)) << 6) |
               ((x & 3) << 4) | ((y & 3) << 2) | (z & 3);
    }
    struct Block;
    void Classify(const Block& block, std::uint8_t rawState,
                  const std::vector<std::uint32_t>& rawActive, std::uint8_t innerState,
                  const std::vector<std::uint32_t>& innerActive, std::uint8_t outerState,
                  const std::vector<std::uint32_t>& nearActive);
    std::uint32_t StoreList(const std::vector<std::uint32_t>& list);
    bool RawAllFacets(const Point3DFloat& p, const Point3DFloat& offset) const;
    bool RawListed(std::size_t cell, const Point3DFloat& p, const Point3DFloat& offset) const;

    bool usable_ = false;
    std::vector<PlaneFacet> facets_;        // the hull's facets: pt1 and inVect
    std::vector<DistanceFacet> distances_;  // the hull's facets: pt1, normal and its length
    std::unique_ptr<Companion> inner_, outer_;
    Point3DFloat lo_, hi_, cell_, inverseCell_;
    int cells_[3] = {0, 0, 0};   // cells along each axis inside the box
    int framed_[3] = {1, 1, 1};  // the same with the border cells
    double top_[3] = {0, 0, 0};  // the last cell index along each axis
    std::size_t blockStrideX_ = 1, blockStrideY_ = 1;
    double slack_ = 0;        // the margin of every decision (cm)
    double offsetLimit_ = 0;  // offsets beyond this take the plain loops
    // Per cell: how the facet set's test and the region's test come out
    // (kOut, kIn or kUnsure), and where its lists start in lists_ (a count
    // followed by facet indices): the facets in doubt, and the candidates
    // for the nearest side (none outside the hull, in the border cells and
    // in an unusable grid, whose single cell is a border cell: every facet
    // is then visited).
    std::vector<std::uint8_t> rawClass_, regionClass_;
    std::vector<std::uint8_t> blockRaw_, blockRegion_;  // the same per block
    std::vector<std::uint8_t> regionLinear_;            // the region's, in x, y, z order
    // The wide frame's classes, its pads and limits per axis.
    std::vector<std::uint8_t> wide_;
    double pad_[3] = {0, 0, 0}, wideLimit_[3] = {0, 0, 0};
    int occupied_[3][2] = {{0, 0}, {0, 0}, {0, 0}};
    // The cells the region's test leaves in doubt, in detail: the classes
    // of their kSub^3 sub-cells (two bits each, coded like the wide frame's,
    // x, y, z order), the facet test's class and list there, and the one
    // facet whose test decides the cell where that is so (the companions
    // decided, one facet in doubt). They are kept in the order of the cells'
    // places, and each block of cells has a mask of its detailed cells and
    // the index of its first: the small tables a point in doubt reads.
    static constexpr int kSub = 4;
    static constexpr std::uint16_t kNoFacet = 0xFFFF;
    // A short list is kept in the record itself (one cache line).
    static constexpr int kInline = 20;
    struct alignas(64) Detail {
        std::uint8_t sub[kSub * kSub * kSub / 4];
        std::uint32_t rawList;
        std::uint16_t inlined[kInline];
        std::uint16_t facet;
        std::uint8_t count;  // of the list, when inlined; kInline + 1 when not
        std::uint8_t raw;
    };
    static_assert(sizeof(Detail) == 64);
    struct DetailBlock {
        std::uint64_t mask = 0;
        std::uint32_t first = 0;
    };
    std::vector<std::uint16_t> singleFacet_;
    std::vector<Detail> details_;
    std::vector<DetailBlock> detailBlocks_;
    void BuildDetails();
    // The number of bits set (without a popcount instruction the library's
    // is a call).
    static unsigned BitCount(std::uint64_t v) {
        v = v - ((v >> 1) & 0x5555555555555555ull);
        v = (v & 0x3333333333333333ull) + ((v >> 2) & 0x3333333333333333ull);
        v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Full;
        return static_cast<unsigned>((v * 0x0101010101010101ull) >> 56);
    }
    std::vector<std::uint32_t> rawList_;
    // The facet test's class and list of a cell in one place for queries:
    // kRawOut, kRawIn, kNoList (every facet) or where the list starts.
    static constexpr std::uint32_t kRawOut = 0xFFFFFFFD, kRawIn = 0xFFFFFFFE;
    std::vector<std::uint32_t> rawState_;
    // Per cell, bounds on the nearest side's distance as the loop computes
    // it (infinite where no list is kept) and the list of candidates, side
    // by side: one place in memory for a query.
    struct NearCell {
        float low, high;
        std::uint32_t list;
    };
    std::vector<NearCell> near_;
    double NearestListed(std::uint32_t list, const Point3DFloat& p) const;
    std::vector<std::uint32_t> lists_;
};

}  // namespace korvale
