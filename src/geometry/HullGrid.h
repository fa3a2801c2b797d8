#pragma once
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/Point3DFloat.h"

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
    // companion); every query then takes the plain loop.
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
        const std::uint8_t state = Lookup(rawClass_, p, offset);
        return state == kUnsure ? RawInsideSlow(p, offset) : state == kIn;
    }
    // The region's test with its companions (BoundingBox::PointInBox with
    // margin 0) of p when the region and both companions are displaced by
    // `offset`.
    bool InRegion(const Point3DFloat& p, const Point3DFloat& offset) const {
        const std::uint8_t state = Lookup(regionClass_, p, offset);
        return state == kUnsure ? InRegionSlow(p, offset) : state == kIn;
    }
    // BoundingBox::NearestSideDist of a facet set (which ignores the offset).
    double NearestSideDist(const Point3DFloat& p) const;

    // For tests and benchmarks: the share of cells whose point test is
    // answered outright, and the cell count.
    double DecidedShare() const;
    std::size_t CellCount() const { return rawClass_.size(); }

    struct PlaneFacet;
    struct DistanceFacet;
    struct Companion;

private:
    static constexpr std::uint8_t kOut = 0, kIn = 1, kUnsure = 2;
    // The cell's decided answer for p, or kUnsure (also outside the box).
    std::uint8_t Lookup(const std::vector<std::uint8_t>& classes, const Point3DFloat& p,
                        const Point3DFloat& offset) const {
        if (!usable_ || !OffsetCovered(offset)) return kUnsure;
        const std::ptrdiff_t cell = CellOf(p - offset);
        return cell < 0 ? kUnsure : classes[static_cast<std::size_t>(cell)];
    }
    std::ptrdiff_t CellOf(const Point3DFloat& q) const {
        const double tx = (q.x - lo_.x) * inverseCell_.x;
        const double ty = (q.y - lo_.y) * inverseCell_.y;
        const double tz = (q.z - lo_.z) * inverseCell_.z;
        if (!(tx >= 0 && tx < cells_[0] && ty >= 0 && ty < cells_[1] && tz >= 0 && tz < cells_[2]))
            return -1;
        return (static_cast<std::ptrdiff_t>(tx) * cells_[1] + static_cast<std::ptrdiff_t>(ty)) *
                   cells_[2] +
               static_cast<std::ptrdiff_t>(tz);
    }
    bool OffsetCovered(const Point3DFloat& offset) const {
        return std::fabs(offset.x) <= offsetLimit_ && std::fabs(offset.y) <= offsetLimit_ &&
               std::fabs(offset.z) <= offsetLimit_;
    }
    bool RawInsideSlow(const Point3DFloat& p, const Point3DFloat& offset) const;
    bool InRegionSlow(const Point3DFloat& p, const Point3DFloat& offset) const;
    struct Block;
    void Classify(const Block& block, std::uint8_t rawState,
                  const std::vector<std::uint32_t>& rawActive, std::uint8_t innerState,
                  const std::vector<std::uint32_t>& innerActive, std::uint8_t outerState,
                  const std::vector<std::uint32_t>& nearActive);
    std::uint32_t StoreList(const std::vector<std::uint32_t>& list);
    bool RawAllFacets(const Point3DFloat& p, const Point3DFloat& offset) const;
    bool RawListed(std::size_t cell, const Point3DFloat& p, const Point3DFloat& offset) const;
    bool InRegionExact(const Point3DFloat& p, const Point3DFloat& offset, std::ptrdiff_t cell) const;

    bool usable_ = false;
    std::vector<PlaneFacet> facets_;        // the hull's facets: pt1 and inVect
    std::vector<DistanceFacet> distances_;  // the hull's facets: pt1, normal and its length
    std::unique_ptr<Companion> inner_, outer_;
    Point3DFloat lo_, hi_, cell_, inverseCell_;
    int cells_[3] = {0, 0, 0};
    double slack_ = 0;        // the margin of every decision (cm)
    double offsetLimit_ = 0;  // offsets beyond this take the plain loops
    // Per cell: how the facet set's test and the region's test come out
    // (kOut, kIn or kUnsure), and where its lists start in lists_ (a count
    // followed by facet indices): the facets in doubt, and the candidates
    // for the nearest side (none stored outside the hull).
    std::vector<std::uint8_t> rawClass_, regionClass_;
    std::vector<std::uint32_t> rawList_, nearList_;
    std::vector<std::uint32_t> lists_;
};

}  // namespace korvale
