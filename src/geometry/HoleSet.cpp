/*
 * Tests points against a list of spheres by scanning them in turn, and uses the same strict
 * containment test to strip an array of the crystals whose centres fall inside one.
 */
#include "geometry/HoleSet.h"

#include <limits>

#include "core/Reporter.h"

namespace korvale {

HoleSet::HoleSet(std::size_t capacity) : CrystalArray(capacity) {}

bool HoleSet::PointInHole(const Point3DFloat& p) const {
    for (const Crystal& hole : xls)
        if (hole.r > hole.center.Distance(p)) return true;
    return false;
}

double HoleSet::NearestHoleDist(const Point3DFloat& p) const {
    double d = std::numeric_limits<double>::infinity();
    for (const Crystal& hole : xls) {
        // Negative inside a hole: radius 5 and distance 3 give -2, so a deeper hole wins over a
        // nearer surface outside.
        double e = hole.center.Distance(p) - hole.r;
        if (e < d) d = e;
    }
    return d;
}

std::vector<std::size_t> HoleSet::CrystalsInHoles(const CrystalArray& xlArray,
                                                  Reporter* reporter) const {
    if (reporter)
        reporter->setupProgress(
            Phase("Removing crystals inside holes", 0, static_cast<double>(xls.size()), 0));
    // One flag per crystal lets overlapping holes report an index once, and skips further distance
    // tests for crystals already caught.
    std::vector<bool> inside(xlArray.size(), false);
    for (std::size_t h = 0; h < xls.size(); ++h) {
        if (reporter) reporter->progress(static_cast<double>(h));
        const Crystal& hole = xls[h];
        for (std::size_t i = 0; i < xlArray.size(); ++i)
            if (!inside[i] && hole.r > hole.center.Distance(xlArray.xls[i].center))
                inside[i] = true;
    }
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < inside.size(); ++i)
        if (inside[i]) found.push_back(i);
    return found;
}

void HoleSet::TidyCrystalsUp(CrystalArray& xlArray, Reporter* reporter) const {
    // The indices are positions in xlArray as it stands, so it must not change between search and
    // removal.
    xlArray.RemoveAt(CrystalsInHoles(xlArray, reporter));
    xlArray.RebuildList();
}

}  // namespace korvale
