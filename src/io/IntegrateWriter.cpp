// The Integrate file writer. It writes what the reader accepts: crystals
// numbered from 1 and the bounds in the reader's "Bounds:" and "Ctr/R/H:"
// forms, so shaved and simulated datasets can be analysed again.
#include <string>

#include "crystals/CrystalArray.h"
#include "engine/Reporter.h"
#include "geometry/BoundingBox.h"
#include "io/Format.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

// "%.3f" of v, moved by one unit of the last place when rounding went the
// wrong way: bounds are written outward (low corners down, high corners,
// radii and heights up) so that every crystal inside the region is inside
// the written bounds too.
std::string Bound3(double v, bool roundUp) {
    std::string s = FormatC("%.3f", v);
    double back = ParseDoubleC(s).value_or(v);
    if (roundUp && back < v) s = FormatC("%.3f", back + 0.001);
    if (!roundUp && back > v) s = FormatC("%.3f", back - 0.001);
    return s;
}

}  // namespace

void BoundingBox::writeIntegrateFile(stringFile& out, const std::string& firstLine,
                                     const std::string& secondLine, Reporter* reporter) const {
    out.putOneLine(firstLine);
    out.putOneLine(secondLine);
    const std::size_t n = crystals ? crystals->size() : 0;
    out.putOneLine(FormatC("Number of crystals:\t%d", static_cast<int>(n)));
    out.putOneLine(FormatC("Total volume:\t%.5f", Volume()));
    if (crystals && (kind == kCubeBox || kind == kRPBox)) {
        const Point3DFloat lo = crystals->boundsLow, hi = crystals->boundsHigh;
        out.putOneLine("Bounds:\t" + Bound3(lo.x, false) + "\t" + Bound3(lo.y, false) + "\t" +
                       Bound3(lo.z, false) + "\t" + Bound3(hi.x, true) + "\t" +
                       Bound3(hi.y, true) + "\t" + Bound3(hi.z, true));
    } else if (crystals && kind == kCylBox) {
        const Point3DFloat c = crystals->cylCentre;
        out.putOneLine(FormatC("Ctr/R/H:\t%.3f\t%.3f\t%.3f\t", c.x, c.y, c.z) +
                       Bound3(crystals->cylRadius, true) + "\t" +
                       Bound3(crystals->cylHeight, true));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (reporter) reporter->progress(static_cast<double>(i));
        const Crystal& xl = crystals->xls[i];
        out.putOneLine(FormatC("%d\t%.5f\t%.5f\t%.5f\t%.5f\t%d\t%d", static_cast<int>(i + 1),
                               xl.center.x, xl.center.y, xl.center.z, xl.r,
                               static_cast<int>(xl.s), static_cast<int>(xl.id)));
    }
}

}  // namespace korvale
