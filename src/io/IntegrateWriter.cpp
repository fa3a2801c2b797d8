// The Integrate file writer. It writes what the reader accepts: crystals
// numbered from 1 and the bounds in the reader's "Bounds:" and "Ctr/R/H:"
// forms, so shaved and simulated datasets can be analysed again.
#include "io/IntegrateWriter.h"

#include <charconv>
#include <cmath>
#include <string>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Host.h"
#include "core/Reporter.h"
#include "core/RunContext.h"
#include "crystals/CrystalArray.h"
#include "crystals/DatasetKinds.h"
#include "geometry/BoundingBox.h"
#include "io/stringFile.h"
#include "stats/Stats.h"

namespace korvale {

namespace {

// v with `decimals` decimals, moved by one unit of the last place when
// rounding went the wrong way: bounds are written outward (low corners down,
// high corners, radii and heights up) so that every crystal inside the
// region is inside the written bounds too.
std::string Bound(double v, bool roundUp, int decimals) {
    std::string s = FormatC("%.*f", decimals, v);
    const double unit = std::pow(10.0, -decimals);
    double back = ParseDoubleC(s).value_or(v);
    if (roundUp && back < v) s = FormatC("%.*f", decimals, back + unit);
    if (!roundUp && back > v) s = FormatC("%.*f", decimals, back - unit);
    return s;
}

// The dataset path without its extension (the whole path when its last
// component has no "."). Reports and simulations replace the extension (the
// last "."); hull exports and shaved datasets cut the name at its first "."
// (HullExportBase, ShavedIntegratePath). The files' names follow these two
// rules, so they are kept apart.
std::string PathWithoutExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path;
    return path.substr(0, dot);
}

// "%zu\t%.*f\t%.*f\t%.*f\t%.*f\t%d\t%d" of a crystal line. std::to_chars
// writes exactly what printf writes in the "C" locale, several times faster
// (a label image's import writes tens of thousands of lines).
std::string CrystalLine(std::size_t number, const Crystal& xl, int decimals) {
    std::string line;
    line.reserve(96);
    char field[400];  // the widest double in fixed notation, and a sign
    auto append = [&](std::to_chars_result r) {
        if (r.ec != std::errc()) throw ProgrammingError("a crystal line's field does not fit");
        line.append(field, r.ptr);
    };
    append(std::to_chars(field, field + sizeof field, static_cast<unsigned long long>(number)));
    for (double v : {xl.center.x, xl.center.y, xl.center.z, xl.r}) {
        line += '\t';
        append(std::to_chars(field, field + sizeof field, v, std::chars_format::fixed, decimals));
    }
    line += '\t';
    append(std::to_chars(field, field + sizeof field, static_cast<int>(xl.s)));
    line += '\t';
    append(std::to_chars(field, field + sizeof field, static_cast<int>(xl.id)));
    return line;
}

}  // namespace

void writeIntegrateFile(const BoundingBox& region, stringFile& out, const std::string& firstLine,
                        const std::string& secondLine, Reporter* reporter, IntegrateDigits digits) {
    const int b = digits.bounds, d = digits.values;
    auto Bound3 = [b](double v, bool roundUp) { return Bound(v, roundUp, b); };
    const std::unique_ptr<CrystalArray>& crystals = region.crystals;
    out.putOneLine(firstLine);
    out.putOneLine(secondLine);
    const std::size_t n = crystals ? crystals->size() : 0;
    out.putOneLine(FormatC("Number of crystals:\t%zu", n));
    out.putOneLine(FormatC("Total volume:\t%.*f", digits.volume, region.Volume()));
    if (crystals && (region.is<Cube>() || region.is<RectPrism>())) {
        const Point3DFloat lo = crystals->boundsLow, hi = crystals->boundsHigh;
        out.putOneLine("Bounds:\t" + Bound3(lo.x, false) + "\t" + Bound3(lo.y, false) + "\t" +
                       Bound3(lo.z, false) + "\t" + Bound3(hi.x, true) + "\t" + Bound3(hi.y, true) +
                       "\t" + Bound3(hi.z, true));
    } else if (crystals && region.is<Cylinder>()) {
        const Point3DFloat c = crystals->cylCentre;
        out.putOneLine(FormatC("Ctr/R/H:\t%.*f\t%.*f\t%.*f\t", b, c.x, b, c.y, b, c.z) +
                       Bound3(crystals->cylRadius, true) + "\t" +
                       Bound3(crystals->cylHeight, true));
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (reporter) reporter->progress(static_cast<double>(i));
        const Crystal& xl = crystals->xls[i];
        out.putOneLine(CrystalLine(i + 1, xl, d));
    }
}

// Writes the simulation as an Integrate file beside the dataset. The file
// states the shape the crystals were drawn in (the fitted primitive, which
// need not be the dataset's stated bounds), so reading it back gives the
// same region without a bounds question.
void WriteSimulationFile(RunContext& ctx, const BoundingBox& sim, const Stats& measured, int run,
                         double newMeanR) {
    const std::string& dataset = sim.crystals->sourcePath;
    if (dataset.empty()) return;  // a region built in memory has no file to name it after
    const std::string path = FormatC("%s_Sim_%d.Int", PathWithoutExtension(dataset).c_str(), run);
    const std::string first = FormatC(
        "Korvale version %s || Envelope output; Run number %d; Original mean radius=%f; New mean "
        "radius=%f",
        ctx.versionText.c_str(), run, measured.meanRadius, newMeanR);

    BoundingBox stated(sim);
    CrystalArray& xls = *stated.crystals;
    const Point3DFloat c = sim.center.point;
    auto statePrism = [&](const Point3DFloat& half) {
        xls.boundsKind = kPrismBounds;
        xls.boundsLow = c - half;
        xls.boundsHigh = c + half;
    };
    sim.visit(PerKind{
        [&](const Cube& k) { statePrism(Point3DFloat(k.sideLen, k.sideLen, k.sideLen) / 2); },
        [&](const RectPrism& k) { statePrism(k.dimensions / 2); },
        [&](const Cylinder& k) {
            xls.boundsKind = kCylinderBounds;
            xls.cylCentre = c;
            xls.cylRadius = k.rad;
            xls.cylHeight = k.ht;
        },
        [](const FacetSet&) {},  // a hull states no bounds
    });
    stringFile out(true, path);
    writeIntegrateFile(stated, out, first, "Envelope Simulation Integrate File", &ctx.reporter);
    out.writeOrThrow();
}

}  // namespace korvale
