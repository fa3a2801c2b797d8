#include "engine/ShaveAnalysis.h"

#include <cmath>
#include <cstdint>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/SettingCodes.h"
#include "crystals/CrystalArray.h"
#include "crystals/DatasetKinds.h"
#include "engine/Calculator.h"
#include "geometry/BoundingBox.h"
#include "io/IntegrateReader.h"
#include "io/IntegrateWriter.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

// The most steps a shave analysis may make.
constexpr int kMaxShaveSteps = 1000;

constexpr const char* kNeedBoundsText =
    "To do shave analysis, you must begin with a file that has explicitly stated bounds for the "
    "data.";

// The two settings that pick a branch below; anything else would trim nothing
// (and the steps would never end) or name an axis that does not exist.
void CheckShaveSettings(const PrefStruct& prefs) {
    if (prefs.direction < 0 || prefs.direction > 2)
        throw MessageError(
            FormatC("The shave setting direction must be 0 (from the large values), 1 "
                    "(from outside) or 2 (from the small values); it is %d.",
                    prefs.direction));
    if (!prefs.keepAspectRatios && (prefs.shaveXYZ < 0 || prefs.shaveXYZ > 2))
        throw MessageError(FormatC(
            "The shave setting shaveXYZ must be 0 (x), 1 (y) or 2 (z); it is %d.", prefs.shaveXYZ));
    // Steps go on while they leave something of the trimmed dimension (the
    // test of shaveData); a tiny increment would make thousands of them, each
    // with its own reports.
    if (prefs.shaveIncrement > 0 && kMaxShaveSteps * prefs.shaveIncrement / 100 < 1)
        throw MessageError(FormatC(
            "The shave setting shaveIncrement of %g%% would make more than %d shave steps; it "
            "must be at least %g%%.",
            prefs.shaveIncrement, kMaxShaveSteps, 100.0 / kMaxShaveSteps));
}

// Prism bounds of step k: lo/hi the source's stated corners, f the fraction
// removed; the copy's corners are changed only where the rule says.
void ShavePrism(const PrefStruct& prefs, const CrystalArray& source, CrystalArray& copy, double f) {
    const Point3DFloat lo = source.boundsLow, hi = source.boundsHigh, d = hi - lo;
    const double h = f / 2;
    Point3DFloat newLo = copy.boundsLow, newHi = copy.boundsHigh;
    if (prefs.keepAspectRatios) {
        switch (prefs.direction) {
            case kShaveFromHigh:
                newHi = hi - d * f;
                break;
            case kShaveBothSides:
                newLo = lo + d * h;
                newHi = hi - d * h;
                break;
            default:
                newLo = lo + d * f;
                break;
        }
    } else {
        const int a = prefs.shaveXYZ;
        switch (prefs.direction) {
            case kShaveFromHigh:
                Coord(newHi, a) = Coord(hi, a) - f * Coord(d, a);
                break;
            case kShaveBothSides:
                Coord(newLo, a) = Coord(lo, a) + h * Coord(d, a);
                Coord(newHi, a) = Coord(hi, a) - h * Coord(d, a);
                break;
            default:
                Coord(newLo, a) = Coord(lo, a) + f * Coord(d, a);
                break;
        }
    }
    copy.boundsLow = newLo;
    copy.boundsHigh = newHi;
}

// Cylinder bounds of step k (axis along z): the radius and the height shrink
// by f; the centre moves so that the kept face or edge stays in place.
void ShaveCylinder(const PrefStruct& prefs, const CrystalArray& source, CrystalArray& copy,
                   double f) {
    const Point3DFloat c = source.cylCentre;
    const double R = source.cylRadius, H = source.cylHeight;
    const double newR = R - f * R, newH = H - f * H;
    // Centre z for a height change: the bottom stays (kShaveFromHigh), both
    // move (kShaveBothSides) or the top stays (kShaveFromLow).
    auto centreZ = [&](int direction) {
        return direction == kShaveFromHigh  ? c.z + (newH - H) / 2
               : direction == kShaveFromLow ? c.z + (H - newH) / 2
                                            : c.z;
    };
    Point3DFloat centre = copy.cylCentre;
    double radius = copy.cylRadius, height = copy.cylHeight;
    if (prefs.keepAspectRatios) {
        radius = newR;
        height = newH;
        centre = {c.x, c.y, centreZ(prefs.direction)};
    } else if (prefs.shaveXYZ == kShaveZ) {
        height = newH;
        if (prefs.direction != kShaveBothSides) centre.z = centreZ(prefs.direction);
    } else {
        radius = newR;
        // The low edge (kShaveFromHigh) or the high edge (kShaveFromLow) along
        // the named axis stays.
        const double shift = prefs.direction == kShaveFromHigh  ? -(R - newR)
                             : prefs.direction == kShaveFromLow ? R - newR
                                                                : 0;
        if (prefs.direction != kShaveBothSides)
            Coord(centre, prefs.shaveXYZ) = Coord(c, prefs.shaveXYZ) + shift;
    }
    copy.cylCentre = centre;
    copy.cylRadius = radius;
    copy.cylHeight = height;
}

}  // namespace

// Cuts the name at its first "." like the hull export, unlike the reports,
// which replace the last extension (CSDPathFor): the two rules name
// different files and are kept apart.
std::string ShavedIntegratePath(const std::string& datasetPath, short step) {
    std::size_t slash = datasetPath.rfind('/');
    std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = datasetPath.find('.', nameStart);
    std::string base = dot == std::string::npos ? datasetPath : datasetPath.substr(0, dot);
    return base + FormatC("_shave_%d.Int", step);
}

std::string ShavedIntegrateTitle(const PrefStruct& prefs, const std::string& version, short step) {
    std::string text = "Korvale version " + version + " || ";
    if (prefs.doShave) text += FormatC("Shaved %.2f%%,", step * prefs.shaveIncrement);
    if (prefs.keepAspectRatios)
        text += "keeping AR,";
    else
        text += prefs.shaveXYZ == kShaveX   ? "in X, "
                : prefs.shaveXYZ == kShaveY ? "in Y, "
                : prefs.shaveXYZ == kShaveZ ? "in Z, "
                                            : "";
    text += prefs.direction == kShaveFromHigh    ? "from lg.values"
            : prefs.direction == kShaveBothSides ? "from outside"
            : prefs.direction == kShaveFromLow   ? "from sm.values"
                                                 : "";
    return text;
}

void saveShavedIntegrateFile(RunContext& ctx, const BoundingBox& copy, short step) {
    const CrystalArray& xls = *copy.crystals;
    const std::string& datasetPath = xls.sourcePath;
    ctx.reporter.setupProgress(Phase("Saving shaved dataset as Integrate file", 0,
                                     static_cast<double>(xls.size()) - 1, 0));
    // Buffered: the file appears whole when `out` goes out of scope.
    stringFile out(true, ShavedIntegratePath(datasetPath, step));
    writeIntegrateFile(copy, out, ShavedIntegrateTitle(ctx.prefs, ctx.versionText, step),
                       xls.description, &ctx.reporter);
    out.writeOrThrow();
}

bool shaveData(const PrefStruct& prefs, const BoundingBox& source, BoundingBox& copy, short step) {
    const PrefStruct& p = prefs;
    CheckShaveSettings(p);
    const CrystalArray& stated = *source.crystals;
    CrystalArray& xls = *copy.crystals;

    // Steps after the first only make sense while they trim something new and
    // leave something: a zero or negative increment would repeat (or grow) the
    // volume forever, and from f = 1 on nothing of the trimmed dimension is left.
    if (step > 0 && !(p.shaveIncrement > 0)) return false;
    const double f = step * p.shaveIncrement / 100;
    if (!(f < 1)) return false;

    if (stated.boundsKind == kPrismBounds) {
        copy.become<RectPrism>();
        ShavePrism(p, stated, xls, f);
    } else if (stated.boundsKind == kCylinderBounds) {
        copy.become<Cylinder>();
        ShaveCylinder(p, stated, xls, f);
    } else {
        throw MessageError(kNeedBoundsText);
    }
    copy.AdjustToBounds();

    // The percentage left of each trimmed dimension, computed from the step
    // directly so that 10 % left compares equal to 10.
    const double left = 100 - step * p.shaveIncrement;
    const int n = static_cast<int>(xls.size());
    const bool byAspect = !p.keepAspectRatios;
    const double aspect = byAspect ? copy.AspectRatio() : 0;
    if (p.shaveSmLg != 0)
        return left >= p.minPercent && n >= p.minPopulation &&
               (!byAspect || aspect <= p.maxAspectRatio);
    return left > p.minPercent || n > p.minPopulation || (byAspect && aspect < p.maxAspectRatio);
}

bool Calculator::shaveAndReduceData(const std::string& path) {
    return ProcessFile(path, "_log", [&] {
        stringFile dataset(false, path);
        BoundingBox source = ReadRegion(context, dataset);
        context.reporter.StopCheck();
        if (source.crystals->boundsKind != kPrismBounds &&
            source.crystals->boundsKind != kCylinderBounds) {
            context.reporter.postError(Alert{kNeedBoundsText, "Need Bounds"});
            // Ends the file without a further alert; the run is not completed.
            throw AlreadyReported{};
        }
        BoundingBox copy(source);
        for (int k = 0; k <= INT16_MAX; ++k) {
            const auto step = static_cast<short>(k);
            if (!korvale::shaveData(*prefs, source, copy, step)) break;
            context.reporter.setShaveMessage(FormatC("Shave number %d", k).c_str());
            if (prefs->ShaveSave) {
                saveShavedIntegrateFile(context, copy, step);
            } else {
                // Each step's reports carry the step's own name, so no step
                // replaces the files of the one before.
                reduceOneDataset(&copy, nullptr, step);
                context.reporter.StopCheck();
            }
        }
    });
}

}  // namespace korvale
