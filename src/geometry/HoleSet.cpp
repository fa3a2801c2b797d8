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
        double e = hole.center.Distance(p) - hole.r;
        if (e < d) d = e;
    }
    return d;
}

void HoleSet::TidyCrystalsUp(CrystalArray& xlArray, Reporter* reporter) const {
    if (reporter)
        reporter->setupProgress(
            Phase("Removing crystals inside holes", 0, static_cast<double>(xls.size()), 0));
    for (std::size_t h = 0; h < xls.size(); ++h) {
        if (reporter) reporter->progress(static_cast<double>(h));
        const Crystal& hole = xls[h];
        xlArray.RemoveIf([&](const Crystal& c) { return hole.r > hole.center.Distance(c.center); });
    }
    xlArray.RebuildList();
}

}  // namespace korvale
