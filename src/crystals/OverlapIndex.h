#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "crystals/Crystal.h"
#include "geometry/CellGrid.h"

namespace korvale {

class CrystalArray;
class SideSet;
struct Stats;

// The overlap rules of crystals/Impingement.cpp over the crystals found
// through a CellGrid instead of a scan of the whole array. Each gives the
// same result as its all-pairs form: the crystals it leaves out cannot
// overlap the one asked about, and the others are visited in index order.

// CorrectedXlVol of crystal i over the given candidates (ascending indices
// that include every crystal whose centre lies within r + the largest
// radius of crystal i's centre).
double CorrectedXlVolAmong(Stats* stats, const std::vector<Crystal>& xls, std::int16_t i,
                           const Crystal& xl, const std::vector<std::int32_t>& candidates);

// The cut volumes (vact) of every crystal by the CorrectedXlVol rule, through
// an index built here; counts engulfment in the record.
void IndexedCutVolumes(Stats* stats, std::vector<Crystal>& xls);

// The crystals accepted so far while a simulation is being placed, with the
// index that CrystalIntersectsIndexed searches. Add every accepted crystal
// here instead of pushing it straight into the array.
class PlacementIndex {
public:
    // An empty arrangement in the shape's box, for about `expected` crystals
    // whose radii are at most maxAbsR in magnitude.
    void Reset(CrystalArray& xls, const SideSet& shape, double maxAbsR, std::size_t expected);
    // Appends the crystal to the array and to the index.
    void Push(CrystalArray& xls, const Crystal& xl);

    const CellGrid& Grid() const { return grid_; }
    double MaxAbsRadius() const { return maxAbs_; }
    // Room for one query's candidates.
    std::vector<std::int32_t>& Scratch() { return scratch_; }

private:
    CellGrid grid_;
    double maxAbs_ = 0;
    std::vector<std::int32_t> scratch_;
};

// CrystalIntersects (same arguments and result) for an array filled through
// the placement index.
int CrystalIntersectsIndexed(const CrystalArray& xls, PlacementIndex& index,
                             const Crystal& candidate, bool placement, double F, double beta);

// The low and high corner of the axis-aligned box around a shape.
void ShapeBox(const SideSet& shape, Point3DFloat& low, Point3DFloat& high);

}  // namespace korvale
