#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Point3DFloat.h"

namespace korvale {

// The centres of a fixed set of points in cubic cells, for listing each
// point's partners of higher index within one fixed reach: the pair search
// of the correlation functions. The cells hold their points coordinate by
// coordinate (sorted by cell, then by index), so that a query tests them two
// at a time (the lists made at once: eight at a time, in single precision,
// with AVX2).
//
// A query returns a superset of the partners within the reach (a few more
// near the limit), so callers make their own exact distance test. With a
// point or a reach that is not a finite number every later point is a
// candidate.
class PartnerGrid {
  public:
    // What a query uses for putting its candidates into index order: a
    // three-level bit set over the indices, or every point's list made at
    // once. One per thread (or run of queries); it grows on first use.
    struct Scratch {
        std::vector<std::uint64_t> words, top, third;

        // Set by a caller whose queries come for i = 0, 1, 2, ... in turn:
        // the first query then lists every point's partners at once (when
        // they fit in kMaxListed pairs), in index order without sorting, and
        // the queries copy their lists out.
        bool inOrder = false;
        // The lists: which grid (by its build number) they are of, per point
        // its first pair, the pairs' partners (their squared distances are
        // computed as a query copies its list out).
        std::uint64_t listed = 0;
        std::vector<std::int32_t> first;
        std::vector<std::uint16_t> partner;
        // While listing: the pairs by their higher index (their lower ones),
        // per higher index its first pair; per point the next free place in
        // its list.
        std::vector<std::uint16_t> lower;
        std::vector<std::int32_t> higherFirst, fill;
        // A query's runs of points, their first and last + 1 side by side.
        std::vector<std::int32_t> runs;
    };

    // The most pairs a scratch lists at once (two copies of them, 2 bytes
    // each), and the most points (indices of 16 bits).
    static constexpr std::size_t kMaxListed = std::size_t{1} << 19;
    static constexpr std::size_t kMaxListedPoints = std::size_t{1} << 16;

    // Centres 0 .. count - 1 (kept by pointer) and the reach of the queries.
    void Build(const Point3DFloat* centres, std::size_t count, double reach);

    // The candidates of point i: the indices k > i (ascending) with their
    // squared distances dx * dx + dy * dy + dz * dz, d = centre k - centre i,
    // written to index and squared (room for every point of the set is
    // enough). Returns their number.
    std::size_t Partners(std::size_t i, std::int32_t* index, double* squared,
                         Scratch& scratch) const;
    // The indices of Partners alone (room: as much as for the squared
    // distances, overwritten), for a caller that computes the distances
    // from its own copy of the centres.
    std::size_t PartnerIndices(std::size_t i, std::int32_t* index, double* room,
                               Scratch& scratch) const;

    // Point i's candidates as the scratch lists them (listing every point's
    // on a first call for this grid, see Scratch::inOrder), their number in
    // count; nullptr when the scratch does not list them (PartnerIndices
    // then finds them).
    const std::uint16_t* ListedPartners(std::size_t i, Scratch& scratch, std::size_t& count) const;

    // Asks the memory for the grid's own data that the query of point i will
    // scan (its cell-ordered copies over the runs of cells it visits), so
    // that it arrives while the caller is still busy before; nothing when
    // the scratch holds the lists (the queries scan nothing then). Only a
    // hint.
    void Prefetch(std::size_t i, const Scratch& scratch) const;

  private:
    // The squared distances of Partners, from the centres.
    void PartnerSquares(std::size_t i, const std::int32_t* index, double* squared,
                        std::size_t count) const;
    // Squared gap along one axis from v to the k-th row of cells (rounded
    // down a little; border rows reach to infinity).
    double GapSquared(double v, int axis, int k) const;
    int Axis(double v, int axis) const;
    // Lists every point's partners into the scratch; false (with nothing
    // listed) when they would be too many.
    bool ListAll(Scratch& scratch) const;
    // Calls visit(first cell, last cell) for each row of cells along z that
    // the reach from p touches.
    template <class Visit>
    void VisitRows(const Point3DFloat& p, Visit&& visit) const;
    void Order(std::int32_t* index, std::size_t count, Scratch& scratch) const;
    // A large set's query (the candidates of point i at p, unordered) from
    // the single-precision copies, with the double-precision scan's result.
    std::size_t ScanSingles(const Point3DFloat& p, std::size_t i, std::int32_t* index) const;
    // The double-precision scan's test of the pair p, centre k.
    bool WithinLimit(const Point3DFloat& p, std::int32_t k) const;
    // The single-precision copies the lists are made from (extent: the
    // largest of the centres' extents along the axes).
    void BuildSingles(double extent);

    const Point3DFloat* centres_ = nullptr;
    std::size_t count_ = 0;
    double reach_ = 0, limit_ = 0, slack_ = 0;
    bool flat_ = true;
    double origin_[3] = {0, 0, 0};
    double cell_ = 1, inv_ = 1;
    int n_[3] = {1, 1, 1};
    std::vector<std::int32_t> start_;  // per cell, its first point; one more at the end
    std::vector<double> x_, y_, z_;
    std::vector<std::int32_t> index_;
    // The same in single precision, as offsets from the origin, with a
    // limit that keeps every pair the double one keeps and one below which
    // the double one keeps every pair. Sets of at most kMaxListedPoints
    // points (singles_) also have 16-bit indices for their lists; larger
    // ones keep only these copies (no double ones).
    bool singles_ = false;
    float singleLimit_ = 0, singleSure_ = 0;
    std::vector<float> xf_, yf_, zf_;
    std::vector<std::uint16_t> index16_;
    std::uint64_t build_ = 0;  // unique to each Build
};

}  // namespace korvale
