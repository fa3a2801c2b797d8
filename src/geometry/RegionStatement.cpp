/*
 * Puts the analysed region into words and numbers in two steps, one on each side of the fit.
 * NoteStatedBounds records the stated bounds and counts the crystals outside them while the
 * dataset is still whole; DescribeRegion then completes that record from the finished region. The
 * order matters because choosing a region can discard crystals and clear boundsKind, and
 * DescribeRegion takes bounds that were noted but are now gone as bounds that were given up.
 * Summary and RegionLogLines only format the finished record.
 */
#include "geometry/RegionStatement.h"

#include <cmath>
#include <memory>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/PrefStruct.h"
#include "core/RunContext.h"
#include "core/SettingCodes.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"

namespace korvale {

namespace {

// The stated bounds as a shape of their own.
SideSet StatedShape(const CrystalArray& xls) {
    // Any boundsKind other than 1 is built as a cylinder, so the caller must let only 1 and 2
    // through. Prism bounds running from 1 to 3 along an axis give a centre of 2 and an edge of 2.
    SideSet s;
    if (xls.boundsKind == 1) {
        s.become<RectPrism>();
        s.center = (xls.boundsLow + xls.boundsHigh) / 2;
        s.SetDimensions(xls.boundsHigh - xls.boundsLow);
    } else {
        s.become<Cylinder>();
        s.center = xls.cylCentre;
        s.SetDimensions(xls.cylRadius, xls.cylHeight);
    }
    return s;
}

// The volume of the convex hull of the centres, NaN when there is none (too
// few crystals, all in a plane). Built on a context of its own (its
// generators seeded with `seed`): no progress, no log, no draw from the run's
// generators.
double HullVolumeOfCentres(const CrystalArray& xls, std::int32_t seed) {
    PrefStruct quiet;
    quiet.seed = seed;
    quiet.verbose = false;
    RunContext own(nullptr, quiet);
    own.ReseedGenerators();
    // The hull takes ownership of its crystals, so it gets a copy and the caller's array stays as
    // it was. The crystals and the source name are carried over but not the stated bounds, as the
    // hull wanted here is that of the centres alone.
    auto copy = std::make_unique<CrystalArray>(xls.size());
    for (const Crystal& c : xls.xls) copy->PushXl(c);
    copy->sourceName = xls.sourceName;
    copy->RebuildList();
    BoundingBox hull(std::move(copy));
    try {
        hull.FindConvexHull(own, nullptr, false);
    } catch (const std::exception&) {
        // A failed hull is an expected outcome, not an error of the run: the NaN travels into the
        // fill ratio in DescribeRegion, where the isfinite test drops the warning.
        return std::nan("");
    }
    return hull.Volume();
}

// Three decimals, or three significant digits for the small volumes of finely imaged samples.
std::string Cm3(double v) { return FormatC(std::fabs(v) >= 0.1 ? "%.3f cm³" : "%#.3g cm³", v); }

// A whole percent, unless rounding would show the warning's own limit (79.6 % is not "80 %").
std::string FillPercent(double fill) {
    const double percent = 100 * fill;
    return FormatC(std::round(percent) >= 100 * kLeastHullFill ? "%.1f" : "%.0f", percent);
}

const char* YesNo(bool b) { return b ? "YES" : "NO"; }

}  // namespace

RegionStatement NoteStatedBounds(const BoundingBox& region) {
    RegionStatement s;
    const CrystalArray& xls = *region.crystals;
    s.crystals = xls.size();
    // NaN marks a volume as unknown. On the early return below, `stated` is still "none" and
    // outsideStated still 0, which is how DescribeRegion recognises a dataset without bounds.
    s.hullVolume = std::nan("");
    s.statedVolume = std::nan("");
    if (xls.boundsKind != 1 && xls.boundsKind != 2) return s;
    const SideSet stated = StatedShape(xls);
    s.stated = xls.boundsKind == 1 ? "rectangular prism" : "cylinder";
    s.statedVolume = stated.Volume();
    // With RawPointInBox a crystal exactly on a prism's face counts as inside, while one exactly
    // at a cylinder's radius counts as outside.
    for (const Crystal& c : xls.xls)
        if (!stated.RawPointInBox(c.center, 0)) ++s.outsideStated;
    return s;
}

RegionStatement DescribeRegion(RegionStatement s, const BoundingBox& region,
                               const PrimitiveOptions& options, std::int32_t seed) {
    const bool hasStated = s.stated != "none";
    // The hull builder forgets stated bounds it did not keep.
    const bool keptStated = hasStated && region.crystals->boundsKind != 0;
    s.volume = region.Volume();
    s.centre = region.center.point + region.offset;
    // The exscribed setting has no say for shape 0, where no primitive is fitted at all.
    const bool fittedAround = options.sampleShape != kShapeSidesBox && options.exscribed;
    const std::string shapeSetting = FormatC("sampleShape=%d", options.sampleShape);
    if (region.is<RectPrism>() || region.is<Cube>()) {
        s.kind = "rectangular prism";
        s.dimensions = region.is<Cube>()
                           ? Point3DFloat(region.as<Cube>().sideLen, region.as<Cube>().sideLen,
                                          region.as<Cube>().sideLen)
                           : region.GetSideLenPt();
    } else if (region.is<Cylinder>()) {
        s.kind = "cylinder";
        s.dimensions = Point3DFloat(region.as<Cylinder>().rad, region.as<Cylinder>().ht, 0);
    } else {
        s.kind = "convex hull";
        // ShapeBox leaves out the region's offset, which does no harm here because only the
        // difference of the two corners is used.
        Point3DFloat low, high;
        ShapeBox(region, low, high);
        s.dimensions = high - low;
        s.facets = region.size();
    }
    const std::string settings = shapeSetting + ", exscribedPrimitive=" + YesNo(options.exscribed);
    if (fittedAround) {
        s.chosen = "fitted around the crystal centres (" + settings + ")";
        if (hasStated) s.chosen += "; the stated bounds are not used";
    } else if (options.sampleShape == kShapeSidesBox) {
        // Three cases: bounds noted and still present, bounds noted but cleared since, and no
        // bounds from the start.
        s.chosen = keptStated ? "the stated bounds (sampleShape=0)"
                   : hasStated
                       ? "the convex hull of the crystal centres (sampleShape=0; crystals lay "
                         "outside the stated bounds and a new box was chosen)"
                       : "the convex hull of the crystal centres (sampleShape=0, no stated bounds)";
    } else {
        s.chosen = "fitted inside " +
                   std::string(keptStated ? "the stated bounds"
                                          : "the convex hull of the crystal centres") +
                   " (" + settings + ")";
    }

    if (fittedAround) {
        s.hullVolume = HullVolumeOfCentres(*region.crystals, seed);
        // A hull of 6 cm³ in a prism of 8 cm³ fills 0.75, below the limit of 0.8, and is reported
        // as 75 %. A missing hull (NaN) or a region volume of zero gives a ratio that is not
        // finite and no warning.
        const double fill = s.hullVolume / s.volume;
        if (std::isfinite(fill) && fill < kLeastHullFill)
            s.warnings.push_back(FormatC(
                "the convex hull of the crystal centres (%s) fills only %s %% of the fitted %s "
                "(%s): the empty space around the crystals reads as clustering. --set "
                "sampleShape=0 analyses %s instead.",
                Cm3(s.hullVolume).c_str(), FillPercent(fill).c_str(), s.kind.c_str(),
                Cm3(s.volume).c_str(), hasStated ? "the stated bounds" : "the convex hull"));
    }
    // Both counts come from the record made before the fit, since the region's own list may be
    // shorter by now. Bounds that were given up under shape 0 get no warning here; `chosen`
    // already says so.
    if (hasStated && s.outsideStated > 0 && fittedAround)
        s.warnings.push_back(FormatC(
            "%zu of the %zu crystals lie outside the stated bounds (%s %s); they are kept, and the "
            "fitted %s (%s) around all the centres was analysed. --set sampleShape=0 analyses the "
            "stated bounds instead (--bounds-error says what becomes of the crystals outside).",
            s.outsideStated, s.crystals, s.stated.c_str(), Cm3(s.statedVolume).c_str(),
            s.kind.c_str(), Cm3(s.volume).c_str()));
    else if (hasStated && s.outsideStated > 0 && keptStated)
        s.warnings.push_back(FormatC(
            "%zu of the %zu crystals lay outside the stated bounds (%s) and were discarded.",
            s.outsideStated, s.crystals, Cm3(s.statedVolume).c_str()));
    return s;
}

std::string RegionStatement::Summary() const {
    std::string size;
    // The layout is picked by comparing the text of `kind`, so these words must stay identical to
    // the ones DescribeRegion assigns; an unmatched kind is printed as a prism with three edges.
    if (kind == "cylinder")
        size = FormatC("radius %.3f cm, height %.3f cm", dimensions.x, dimensions.y);
    else if (kind == "convex hull")
        size = FormatC("%zu facets within %.3f x %.3f x %.3f cm", facets, dimensions.x,
                       dimensions.y, dimensions.z);
    else
        size = FormatC("%.3f x %.3f x %.3f cm", dimensions.x, dimensions.y, dimensions.z);
    return kind + " " + size + " (volume " + Cm3(volume) + "), " + chosen;
}

std::vector<std::string> RegionLogLines(const RegionStatement& s) {
    // The summary comes first, then the warnings in the order in which DescribeRegion added them.
    std::vector<std::string> lines = {"Region analysed: " + s.Summary()};
    for (const std::string& w : s.warnings) lines.push_back("Warning: " + w);
    return lines;
}

}  // namespace korvale
