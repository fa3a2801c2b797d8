#pragma once
#include <cstddef>
#include <vector>

#include "core/Point3DFloat.h"
#include "crystals/CrystalArray.h"

namespace korvale {

class Reporter;

// Spherical regions left out of the sample, read from an Integrate file
// whose crystals are the holes (centre and radius; other fields unused).
// A centre exactly on a hole's surface is outside the hole.
class HoleSet : public CrystalArray {
  public:
    // Empty, with room for `capacity` holes (ReadHoleSet fills one from a file).
    explicit HoleSet(std::size_t capacity);

    // Some hole's radius exceeds the distance from its centre to p.
    bool PointInHole(const Point3DFloat& p) const;
    // Smallest (distance to centre - radius) over the holes; +infinity when
    // there are none.
    double NearestHoleDist(const Point3DFloat& p) const;
    // The crystals of xlArray whose centre lies inside a hole: their indices,
    // ascending; progress goes to reporter when one is given.
    std::vector<std::size_t> CrystalsInHoles(const CrystalArray& xlArray,
                                             Reporter* reporter = nullptr) const;
    // Removes those crystals, then rebuilds the sorted list.
    void TidyCrystalsUp(CrystalArray& xlArray, Reporter* reporter = nullptr) const;
};

}  // namespace korvale
