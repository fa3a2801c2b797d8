// Primitive fitting: the axis-aligned rectangular prism or z-axis cylinder
// that the statistics work in, either fitted around the crystal centres
// (exscribed) or grown inside the sample region (inscribed).
#include "geometry/PrimitiveFitting.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/NumericHelpers.h"
#include "core/PrefStruct.h"
#include "core/RunContext.h"
#include "core/SettingCodes.h"
#include "geometry/BoundingBox.h"

namespace korvale {

namespace {

constexpr int kExscribedPasses = 100;
constexpr int kOffsetTries = 100;
constexpr double kShrinkStepFraction = 1.0 / 1000;
constexpr int kInscribedCylPasses = 6;
// A shape that must shrink below this fraction of its starting size to fit
// has no room at all: the region is unusable for it.
constexpr double kHopelessShrinkFraction = 1e-6;

const char* const kBadShapeText =
    "I couldn't make an inscribed box after many tries.  You should inspect the crystal array for "
    "an outlier, which is the typical cause of this error.";

// The extents of the region's extreme points.
Point3DFloat Extents(const BoundingBox& region) {
    return {region.xMax.point.x - region.xMin.point.x, region.yMax.point.y - region.yMin.point.y,
            region.zMax.point.z - region.zMin.point.z};
}

std::string PrismLine(const SideSet& s) {
    const Point3DFloat &c = s.center.point, &d = s.as<RectPrism>().dimensions;
    return FormatC("\t\t center = (%f, %f, %f); dimensions = (%f, %f, %f)\n", c.x, c.y, c.z, d.x,
                   d.y, d.z);
}

std::string CylinderLine(const Point3DFloat& c, double ht, double rad) {
    return FormatC("\t\t center = (%f, %f, %f); ht = %f; rad = %f\n", c.x, c.y, c.z, ht, rad);
}

[[noreturn]] void BadShape(RunContext& ctx) {
    ctx.reporter.postError(Alert{kBadShapeText, "Bad Shape"});
    throw PrimitiveFitFailed{};
}

// The region takes the primitive a fit found: its kind, centre and size; its
// inscribedBox becomes a copy of the primitive. An enclosing cube stays; the hull's facets
// go with the facet-set kind.
void AdoptPrimitive(BoundingBox& region, const SideSet& prim) {
    region.SetShape(prim.shape());
    region.center = prim.center;
    if (region.inscribedBox)
        region.inscribedBox->Copy(prim);
    else
        region.inscribedBox = std::make_unique<SideSet>(prim);
}

// The exscribed searches need crystals whose centres spread along every axis
// the primitive measures; otherwise its size would be nil and its shrink
// steps would never change anything.
void RequireSpread(const BoundingBox& region, const char* shapeName, bool spreadOk,
                   const char* where) {
    if (spreadOk) return;
    throw MessageError(std::string("No ") + shapeName + " can be fitted around the crystals of " +
                       DatasetName(region) + ": their centres do not spread " + where +
                       ", so it would have no volume.");
}

void RequireCrystals(const BoundingBox& region) {
    if (region.crystals && region.crystals->size() > 0) return;
    throw MessageError("No primitive can be fitted around the crystals of " + DatasetName(region) +
                       ": it holds no crystals.");
}

// Whether `shape` holds exactly k0 of the crystal centres: the same answer as
// NumPointsInBox(xls) == k0, found with less work. The count stops as soon
// as it has more than k0 or so many misses that k0 is out of reach, and the
// centre that decided the last answer is tried first (the search moves and
// shrinks the shape a little at a time, so the same extreme centre usually
// decides again). `plain` (the straightforward algorithms) counts them all.
class CountTest {
  public:
    explicit CountTest(bool plain) : plain_(plain) {}

    bool Holds(const SideSet& shape, const CrystalArray& xls, int k0) {
        const std::vector<Crystal>& c = xls.xls;
        const std::size_t n = c.size();
        if (plain_ || k0 < 0) return shape.NumPointsInBox(xls) == k0;
        const std::size_t want = static_cast<std::size_t>(k0), missLimit = n - std::min(n, want);
        std::size_t in = 0, out = 0;
        auto visit = [&](std::size_t j) {
            if (shape.RawPointInBox(c[j].center, 0))
                ++in;
            else
                ++out;
            if (in > want || out > missLimit) {
                hint_ = j;
                return true;
            }
            return false;
        };
        const std::size_t first = hint_ < n ? hint_ : 0;
        if (visit(first)) return false;
        for (std::size_t j = 0; j < n; ++j)
            if (j != first && visit(j)) return false;
        return in == want;
    }

  private:
    bool plain_;
    std::size_t hint_ = 0;
};

// Lowers `len` in steps of a thousandth of its value while `shape` holds
// exactly k0 crystal centres, then takes the last step back. With k0 > 0 and
// a positive length this ends within about a thousand steps, because a
// negative length holds nothing.
template <class Apply>
void ShrinkWhileHolding(double& len, SideSet& shape, const CrystalArray& xls, int k0, Apply apply,
                        CountTest& test) {
    const double step = len * kShrinkStepFraction;
    if (!(step > 0)) return;
    do {
        len -= step;
        apply();
    } while (test.Holds(shape, xls, k0));
    len += step;
    apply();
}

// From c0, moves the shape along one axis one step at a time while it still
// fits and returns the last coordinate at which it fitted (c0's own when the
// first step already leaves the region). The region is bounded, so the walk
// ends.
double LastFittingCoord(SideSet& shape, const BoundingBox& region, const Point3DFloat& c0, int axis,
                        double step) {
    double last = Coord(c0, axis);
    if (!(step != 0) || !std::isfinite(step)) return last;
    Point3DFloat p = c0;
    for (;;) {
        Coord(p, axis) += step;
        shape.center.point = p;
        if (!region.PrimitiveInBox(shape)) break;
        last = Coord(p, axis);
    }
    return last;
}

void ScaleDimensions(SideSet& s, double fx, double fy, double fz) {
    const Point3DFloat& d = s.as<RectPrism>().dimensions;
    s.SetDimensions(d.x * fx, d.y * fy, d.z * fz);
}

// Grows all three edges by 1 % until the prism no longer fits.
void GrowPrismUntilOut(SideSet& p, const BoundingBox& region) {
    while (region.PrimitiveInBox(p)) ScaleDimensions(p, 1.01, 1.01, 1.01);
}

}  // namespace

// ---- Containment -------------------------------------------------------

bool BoundingBox::PrimitiveInBox(const SideSet& prim) const {
    const Point3DFloat c = prim.center.point;
    auto corners = [&](double hx, double hy, double hz) {
        static constexpr int kSigns[8][3] = {{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1},
                                             {1, -1, 1},   {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}};
        for (const auto& s : kSigns)
            if (!PointInBox({c.x + s[0] * hx, c.y + s[1] * hy, c.z + s[2] * hz}, 0)) return false;
        return true;
    };
    return prim.visit(PerKind{
        [&](const Cube& k) { return corners(k.sideLen / 2, k.sideLen / 2, k.sideLen / 2); },
        [&](const RectPrism& k) {
            return corners(k.dimensions.x / 2, k.dimensions.y / 2, k.dimensions.z / 2);
        },
        [&](const Cylinder& cyl) {
            // Points on both rims, kNumOctantPoints per octant.
            const double r = cyl.rad, h = cyl.ht / 2;
            for (int i = 1; i <= kNumOctantPoints; ++i) {
                const double a = i * (kPi / 4) / kNumOctantPoints;
                const double s = std::sin(a), co = std::cos(a);
                for (int j = -1; j <= 1; j += 2)
                    for (int k = -1; k <= 1; k += 2)
                        for (int l = -1; l <= 1; l += 2) {
                            if (!PointInBox({c.x + r * s * j, c.y + r * co * k, c.z + h * l}, 0))
                                return false;
                            if (!PointInBox({c.x + r * co * k, c.y + r * s * j, c.z + h * l}, 0))
                                return false;
                        }
            }
            return true;
        },
        [](const FacetSet&) -> bool {
            throw MessageError("There was a problem in PrimitiveInBox");
        },
    });
}

// ---- Dispatch ----------------------------------------------------------

PrimitiveOptions PrimitiveOptionsFrom(const PrefStruct& prefs) {
    PrimitiveOptions o;
    o.sampleShape = prefs.sampleShape;
    o.exscribed = prefs.exscribedPrimitive;
    o.shrink = prefs.shrinkExscribedPrimitive;
    o.monteCarloPoints = prefs.MCReps;
    return o;
}

void FindBestPrimitive(RunContext& ctx, const PrimitiveOptions& options, BoundingBox& region) {
    switch (options.sampleShape) {
        case kShapePrism:
            AdoptPrimitive(region, options.exscribed
                                       ? FindBestExscRPPrimitive(ctx, options, region)
                                       : FindBestInscRPPrimitive(ctx, options, region));
            break;
        case kShapeCylinder:
            ctx.reporter.Log(
                "Trying to Find the Best Cylindrical Primitive, as selected by the user.\n");
            AdoptPrimitive(region, options.exscribed
                                       ? FindBestExscCylPrimitive(ctx, options, region)
                                       : FindBestInscCylPrimitive(ctx, region));
            break;
        default:
            break;
    }
}

// ---- Exscribed prism ---------------------------------------------------

SideSet FindBestExscRPPrimitive(RunContext& ctx, const PrimitiveOptions& options,
                                BoundingBox& region) {
    RequireCrystals(region);
    region.PrepForHullOrPrimitive(ctx.reporter);
    const Point3DFloat e = Extents(region);
    const bool spread = e.x > 0 && e.y > 0 && e.z > 0;
    std::string where = "along";
    if (!(e.x > 0)) where += " x";
    if (!(e.y > 0)) where += " y";
    if (!(e.z > 0)) where += " z";
    RequireSpread(region, "rectangular prism", spread, where.c_str());

    const CrystalArray& xls = *region.crystals;
    SideSet t;
    t.become<RectPrism>();
    t.center = region.center;
    double X = 1.0001 * e.x, Y = 1.0001 * e.y, Z = 1.0001 * e.z;
    auto apply = [&] { t.SetDimensions(X, Y, Z); };
    apply();
    const int k0 = t.NumPointsInBox(xls);
    CountTest test(ctx.straightforward);
    if (k0 == 0)
        throw MessageError("No rectangular prism can be fitted around the crystals of " +
                           DatasetName(region) + ": the starting prism holds none of them.");

    ctx.reporter.setupProgress(
        Phase("Looking for best rectangular prism to fit around dataset...", 1, 100, 1));
    ctx.reporter.Log("\tFound starting primitive:\n");
    ctx.reporter.Log(PrismLine(t));

    for (int pass = 1; pass <= kExscribedPasses; ++pass) {
        ctx.reporter.progress(pass);
        const NumberedPt s0 = t.center;
        bool found = false;
        for (int k = 1; k <= kOffsetTries && !found; ++k) {
            const double f = (101 - k) / 100.0;
            Point3DFloat off;
            off.x = RandomDbl(ctx.rng, -X * f / 100, X * f / 100);
            off.y = RandomDbl(ctx.rng, -Y * f / 100, Y * f / 100);
            off.z = RandomDbl(ctx.rng, -Z * f / 100, Z * f / 100);
            t.center.point = s0.point + off;
            found = test.Holds(t, xls, k0);
        }
        if (!found) {
            t.center = s0;
            continue;
        }
        ShrinkWhileHolding(X, t, xls, k0, apply, test);
        ShrinkWhileHolding(Y, t, xls, k0, apply, test);
        ShrinkWhileHolding(Z, t, xls, k0, apply, test);
    }
    ctx.reporter.Log("\tAdjusted the primitive.  It is now this:\n");
    ctx.reporter.Log(PrismLine(t));

    const double s = options.shrink;
    t.SetDimensions(X - s, Y - s, Z - s);
    return t;
}

// ---- Exscribed cylinder ------------------------------------------------

SideSet FindBestExscCylPrimitive(RunContext& ctx, const PrimitiveOptions& options,
                                 BoundingBox& region) {
    RequireCrystals(region);
    region.PrepForHullOrPrimitive(ctx.reporter);
    const Point3DFloat e = Extents(region);
    RequireSpread(region, "cylinder", std::fmax(e.x, e.y) > 0, "across x and y");
    RequireSpread(region, "cylinder", e.z > 0, "along z");

    const CrystalArray& xls = *region.crystals;
    SideSet t;
    t.become<Cylinder>();
    t.center = region.center;
    double R = 1.25 * 0.5 * std::fmax(e.x, e.y);
    const double H = 1.0001 * e.z;
    auto apply = [&] { t.SetDimensions(R, H); };
    apply();
    const int k0 = t.NumPointsInBox(xls);
    CountTest test(ctx.straightforward);
    if (k0 == 0)
        throw MessageError("No cylinder can be fitted around the crystals of " +
                           DatasetName(region) +
                           ": the starting cylinder, centred between the extreme crystal centres, "
                           "holds none of them.");

    ctx.reporter.setupProgress(
        Phase("Looking for best cylinder to fit around dataset...", 1, 100, 1));
    ctx.reporter.Log("\tFound starting primitive:\n");
    ctx.reporter.Log(CylinderLine(t.center.point, H, R));

    for (int pass = 1; pass <= kExscribedPasses; ++pass) {
        ctx.reporter.progress(pass);
        const NumberedPt s0 = t.center;
        bool found = false;
        for (int k = 1; k <= kOffsetTries && !found; ++k) {
            const double reach = (101 - k) / 100.0 * 2 * R / 100;
            Point3DFloat off;
            off.x = RandomDbl(ctx.rng, -reach, reach);
            off.y = RandomDbl(ctx.rng, -reach, reach);
            t.center.point = s0.point + off;
            found = test.Holds(t, xls, k0);
        }
        if (found)
            ShrinkWhileHolding(R, t, xls, k0, apply, test);
        else
            t.center = s0;
    }
    ctx.reporter.Log("\tAdjusted the primitive.  It is now this:\n");
    ctx.reporter.Log(CylinderLine(t.center.point, H, R));

    const double s = options.shrink;
    t.SetDimensions(R - s / 2, H - s);
    ctx.reporter.Log("\tShrunk the primitive.  It is now this:\n");
    ctx.reporter.Log(CylinderLine(t.center.point, t.as<Cylinder>().ht, t.as<Cylinder>().rad));
    return t;
}

// ---- Inscribed prism ---------------------------------------------------

void NewFindBestRPPrimitive(RunContext& ctx, const PrimitiveOptions& options, SideSet& out,
                            const BoundingBox& region) {
    const std::int32_t n = options.monteCarloPoints;
    ctx.reporter.setupProgress(
        Phase("Looking for best primitive to fit in bounding box...", 1, n, 1));
    const Point3DFloat e = Extents(region);
    SideSet centres;
    centres.become<RectPrism>();
    centres.center = region.center;
    centres.SetDimensions(e / 3);

    SideSet candidate;
    candidate.become<RectPrism>();
    double bestVolume = 0;
    NumberedPt bestCentre;
    Point3DFloat bestDims;
    for (std::int32_t i = 1; i <= n; ++i) {
        ctx.reporter.progress(i);
        candidate.center = centres.RandPtInPrimitive(ctx.rng);
        Point3DFloat d;
        do {
            d.x = RandomDbl(ctx.rng, 0, 1.3 * e.x);
            d.y = RandomDbl(ctx.rng, 0, 1.3 * e.y);
            d.z = RandomDbl(ctx.rng, 0, 1.3 * e.z);
        } while (d.x < 0.05 * e.x || d.y < 0.05 * e.y || d.z < 0.05 * e.z);
        candidate.SetDimensions(d);
        if (region.PrimitiveInBox(candidate) && candidate.Volume() > bestVolume) {
            bestVolume = candidate.Volume();
            bestCentre = candidate.center;
            bestDims = d;
        }
    }

    out.become<RectPrism>();
    if (bestVolume > 0) {
        out.center = bestCentre;
        out.SetDimensions(bestDims);
        return;
    }
    // No candidate fitted (a thin or oddly shaped region, or very few
    // candidates). A prism of nil size would never grow, so start instead
    // from a small prism at the region's centre, halved until it fits.
    out.center = region.center;
    out.SetDimensions(e * 0.05);
    for (int halvings = 0; !region.PrimitiveInBox(out); ++halvings) {
        if (halvings >= 60) BadShape(ctx);
        ScaleDimensions(out, 0.5, 0.5, 0.5);
    }
}

void PutPrimInMiddle(SideSet& shape, const BoundingBox& region, int divisor) {
    const double u = divisor == -1 ? 1 : divisor;
    const Point3DFloat len = shape.GetSideLenPt();
    const Point3DFloat c0 = shape.center.point;
    Point3DFloat middle;
    for (int axis = 0; axis < 3; ++axis) {
        const double step = Coord(len, axis) / u * 0.01;
        const double low = LastFittingCoord(shape, region, c0, axis, -step);
        const double high = LastFittingCoord(shape, region, c0, axis, step);
        Coord(middle, axis) = (low + high) / 2;
    }
    shape.center.point = middle;
}

SideSet FindBestInscRPPrimitive(RunContext& ctx, const PrimitiveOptions& options,
                                const BoundingBox& region) {
    SideSet p;
    NewFindBestRPPrimitive(ctx, options, p, region);
    GrowPrismUntilOut(p, region);

    struct Trial {
        bool ox, oy, oz;  // which axes shrink by o (the others by m)
        int checkedAxis;
    };
    static constexpr Trial kTrials[7] = {{false, false, false, 0}, {true, false, false, 1},
                                         {false, true, false, 2},  {false, false, true, 0},
                                         {false, true, true, 0},   {true, false, true, 1},
                                         {true, true, false, 2}};
    // Trial 5 is the first candidate; the others replace it only when strictly
    // larger, in this order.
    static constexpr int kChoiceOrder[7] = {4, 5, 6, 3, 1, 2, 0};

    for (int t = 6; t >= 1; --t) {
        const double m = 1 - 0.015 * t, o = 1 - 0.03 * t;
        const int divisor = 7 - t;
        const Point3DFloat d0 = p.GetSideLenPt();
        const NumberedPt c0 = p.center;
        double volume[7];
        Point3DFloat dims[7];
        NumberedPt centres[7];
        for (int k = 0; k < 7; ++k) {
            const Trial& trial = kTrials[k];
            const double limit = Coord(d0, trial.checkedAxis) / 1000;
            p.SetDimensions(d0);
            p.center = c0;
            while (!region.PrimitiveInBox(p)) {
                ScaleDimensions(p, trial.ox ? o : m, trial.oy ? o : m, trial.oz ? o : m);
                if (Coord(p.GetSideLenPt(), trial.checkedAxis) < limit) BadShape(ctx);
            }
            PutPrimInMiddle(p, region, divisor);
            GrowPrismUntilOut(p, region);
            volume[k] = p.Volume();
            dims[k] = p.GetSideLenPt();
            centres[k] = p.center;
        }
        int best = kChoiceOrder[0];
        for (int k : kChoiceOrder)
            if (volume[k] > volume[best]) best = k;
        p.SetDimensions(dims[best]);
        p.center = centres[best];
    }
    while (!region.PrimitiveInBox(p)) ScaleDimensions(p, 0.999, 0.999, 0.999);

    ctx.reporter.Log("\tFound RP primitive:");
    const Point3DFloat &c = p.center.point, &d = p.as<RectPrism>().dimensions;
    ctx.reporter.Log(FormatC("\t\t center = (%f, %f, %f); x = %f; y = %f; z = %f\n", c.x, c.y, c.z,
                             d.x, d.y, d.z));
    return p;
}

// ---- Inscribed cylinder ------------------------------------------------

SideSet FindBestInscCylPrimitive(RunContext& ctx, const BoundingBox& region) {
    ctx.reporter.setupProgress(
        Phase("Looking for best primitive to fit in bounding box...", 1, kInscribedCylPasses, 1));
    const Point3DFloat e = Extents(region);
    SideSet cyl;
    cyl.become<Cylinder>();
    cyl.center = region.center;
    double r = 0.5 * std::fmax(e.x, e.y), h = e.z;
    auto apply = [&] { cyl.SetDimensions(r, h); };
    apply();
    ctx.reporter.Log("\tFound starting primitive:");
    ctx.reporter.Log(CylinderLine(cyl.center.point, h, r));

    // Shrinks by `factor` until the cylinder fits; a cylinder that would have
    // to vanish to fit means its centre has no room at all.
    auto shrinkToFit = [&](double factor) {
        const double r0 = r;
        while (!region.PrimitiveInBox(cyl)) {
            r *= factor;
            h *= factor;
            apply();
            if (!(r >= r0 * kHopelessShrinkFraction)) BadShape(ctx);
        }
    };

    for (int pass = 1; pass <= kInscribedCylPasses; ++pass) {
        ctx.reporter.progress(pass);
        shrinkToFit(0.99);
        const Point3DFloat c0 = cyl.center.point;
        const double steps[3] = {0.01 * r, 0.01 * r, 0.01 * h};
        Point3DFloat middle;
        for (int axis = 0; axis < 3; ++axis) {
            const double low = LastFittingCoord(cyl, region, c0, axis, -steps[axis]);
            const double high = LastFittingCoord(cyl, region, c0, axis, steps[axis]);
            Coord(middle, axis) = (low + high) / 2;
        }
        cyl.center.point = middle;
        while (region.PrimitiveInBox(cyl)) {
            h *= 1.01;
            r *= 1.01;
            apply();
        }
    }
    ctx.reporter.Log("\tAdjusted the primitive.  It is now this:\n");
    ctx.reporter.Log(CylinderLine(cyl.center.point, h, r));
    shrinkToFit(0.999);
    ctx.reporter.Log("\tFound Cyl primitive:\n");
    ctx.reporter.Log(CylinderLine(cyl.center.point, h, r));
    return cyl;
}

}  // namespace korvale
