#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "crystals/CellGrid.h"
#include "crystals/Crystal.h"

namespace korvale {

class CrystalArray;
struct PrefStruct;
class WorkerPool;

// The overlap rules of crystals/Impingement.cpp over the crystals found
// through a CellGrid instead of a scan of the whole array. Each gives the
// same result as its all-pairs form: the crystals it leaves out cannot
// overlap the one asked about, and the others are visited in index order.

// The cut volumes (vact) of every crystal by the CorrectedXlVol rule, through
// an index built here, with the helpers (may be none); counts engulfment in
// the record.
void IndexedCutVolumes(int& numEngulfed, std::vector<Crystal>& xls, WorkerPool* workers);
// The cut volume of crystal i (never negative) over every crystal of the
// array; counts engulfment in numEngulfed.
double CorrectedXlVol(int& numEngulfed, const CrystalArray& xls, std::size_t i, const Crystal& xl);

// The crystals accepted so far while a simulation is being placed, with the
// index that CrystalIntersectsIndexed searches. Add every accepted crystal
// here instead of pushing it straight into the array.
class PlacementIndex {
  public:
    // Empty, over the box from low to high (the shape's, see ShapeBox), for
    // about `expected` crystals whose radii are at most maxAbsR in
    // magnitude; call it whenever the array is emptied.
    void Reset(const Point3DFloat& low, const Point3DFloat& high, double maxAbsR,
               std::size_t expected);
    // Appends the crystal to the array and to the index.
    void Push(CrystalArray& xls, const Crystal& xl);

    const CellGrid& Grid() const { return grid_; }
    double MaxAbsRadius() const { return maxAbs_; }

  private:
    CellGrid grid_;
    double maxAbs_ = 0;
};

// CrystalIntersects (same arguments and result) for an array filled through
// the placement index.
int CrystalIntersectsIndexed(const PrefStruct& settings, const CrystalArray& xls,
                             const PlacementIndex& index, const Crystal& candidate, bool placement,
                             double F, double beta);

}  // namespace korvale
