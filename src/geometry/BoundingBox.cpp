/*
 * Holds a sample region as one of four shapes (cube, prism, cylinder or facet set) together with
 * the crystals in it, and answers geometric questions by dispatching on the current shape. Stated
 * bounds reach the region in two steps: the shape, centre and extreme points are set from the
 * crystal array, then crystals outside that shape are counted or removed. The order matters, since
 * the inside test always runs against the shape the region has at that moment.
 */
#include "geometry/BoundingBox.h"

#include <cmath>
#include <limits>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/NumericHelpers.h"
#include "core/RunContext.h"
#include "crystals/DatasetKinds.h"
#include "geometry/HoleSet.h"

namespace korvale {

namespace {

constexpr std::size_t kInitialCrystals = 600;
// Consecutive hole hits after which the holes are taken to fill the region.
constexpr long kMaxHoleRedraws = 2000000;

}  // namespace

BoundingBox::BoundingBox() = default;

BoundingBox::BoundingBox(std::unique_ptr<CrystalArray> xls) : crystals(std::move(xls)) {}

// The copy gets its own hull points and crystal array, so shaveData can trim a copy while the
// source keeps its crystals for the next step.
BoundingBox::BoundingBox(const BoundingBox& source)
    : SideSet(source),
      xMin(source.xMin),
      xMax(source.xMax),
      yMin(source.yMin),
      yMax(source.yMax),
      zMin(source.zMin),
      zMax(source.zMax) {
    if (source.hullPoints) hullPoints = std::make_unique<NumPtArray>(*source.hullPoints);
    if (source.crystals) {
        crystals = std::make_unique<CrystalArray>(kInitialCrystals);
        crystals->Copy(*source.crystals);
    }
}

BoundingBox::~BoundingBox() {
    hullPoints.reset();
    crystals.reset();
}

void BoundingBox::Copy(const BoundingBox& source) {
    // Without this test a self-copy would reset the hull points and crystals before reading them.
    if (&source == this) return;
    SideSet::Copy(source);
    hullPoints.reset();
    if (source.hullPoints) hullPoints = std::make_unique<NumPtArray>(*source.hullPoints);
    crystals.reset();
    if (source.crystals) {
        crystals = std::make_unique<CrystalArray>(kInitialCrystals);
        crystals->Copy(*source.crystals);
    }
}

std::string DatasetName(const BoundingBox& region) {
    if (region.crystals && !region.crystals->sourceName.empty()) return region.crystals->sourceName;
    return "the dataset";
}

// For a facet set the two fitted boxes settle the clear cases first: inside the inscribed box is
// in, outside the exscribed box is out. Only points between them, or regions without these boxes,
// need the full test.
bool BoundingBox::PointInBox(const Point3DFloat& p, double margin) const {
    if (is<FacetSet>()) {
        if (inscribedBox && inscribedBox->RawPointInBox(p, 0)) return true;
        if (exscribedBox && !exscribedBox->RawPointInBox(p, 0)) return false;
    }
    return RawPointInBox(p, margin);
}

// For the cube, prism and cylinder the result is signed: positive inside, negative outside. In a
// 10 x 20 x 30 prism, a point 4 from the centre along x gives min(5 - 4, 10, 15) = 1. A facet set
// gives an unsigned distance to the nearest facet plane, so it cannot tell inside from outside,
// and infinity when it has no sides.
double BoundingBox::NearestSideDist(const Point3DFloat& p) const {
    const Point3DFloat c = center.point + offset;
    return visit(PerKind{
        [&](const Cube& k) {
            double h = k.sideLen / 2;
            return std::fmin(h - std::fabs(p.x - c.x),
                             std::fmin(h - std::fabs(p.y - c.y), h - std::fabs(p.z - c.z)));
        },
        [&](const RectPrism& k) {
            const Point3DFloat& dimensions = k.dimensions;
            return std::fmin(dimensions.x / 2 - std::fabs(p.x - c.x),
                             std::fmin(dimensions.y / 2 - std::fabs(p.y - c.y),
                                       dimensions.z / 2 - std::fabs(p.z - c.z)));
        },
        [&](const Cylinder& k) {
            double dx = p.x - c.x, dy = p.y - c.y;
            return std::fmin(k.rad - std::sqrt(dx * dx + dy * dy), k.ht / 2 - std::fabs(p.z - c.z));
        },
        [&](const FacetSet& k) {
            double best = std::numeric_limits<double>::infinity();
            for (const Side& s : k.sides) {
                Point3DFloat n = (s.pt2.point - s.pt1.point) % (s.pt3.point - s.pt1.point);
                Point3DFloat w = p - s.pt1.point;
                double d = std::fabs(n.x * w.x + n.y * w.y + n.z * w.z) /
                           std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
                // A side whose three points lie on one line has a zero normal and yields NaN; the
                // comparison is then false and the side is passed over.
                if (d < best) best = d;
            }
            return best;
        },
    });
}

// A facet set is measured between its opposite extreme points, so these must be set beforehand;
// the other shapes use their own dimensions, with the diameter standing for a cylinder's width.
double BoundingBox::GetMinDimension() const {
    return visit(PerKind{
        [](const Cube& k) { return k.sideLen; },
        [&](const FacetSet&) {
            return std::fmin(
                xMax.point.Distance(xMin.point),
                std::fmin(yMax.point.Distance(yMin.point), zMax.point.Distance(zMin.point)));
        },
        [](const RectPrism& k) {
            const Point3DFloat& dimensions = k.dimensions;
            return std::fmin(dimensions.x, std::fmin(dimensions.y, dimensions.z));
        },
        [](const Cylinder& k) { return std::fmin(k.ht, 2 * k.rad); },
    });
}

double BoundingBox::SurfaceArea() const {
    return visit(PerKind{
        [](const Cube& k) { return 6 * k.sideLen * k.sideLen; },
        [](const FacetSet& k) {
            double a = 0;
            for (const Side& s : k.sides) a += s.Area();
            return a;
        },
        [](const RectPrism& k) {
            const Point3DFloat& dimensions = k.dimensions;
            return 2 * (dimensions.x * dimensions.y + dimensions.x * dimensions.z +
                        dimensions.y * dimensions.z);
        },
        [](const Cylinder& k) { return 2 * kPi * k.rad * k.rad + 2 * kPi * k.rad * k.ht; },
    });
}

void BoundingBox::FindBetterCenter() {
    static const char* const kText =
        "There's some problem with the data set.  BoundingBox::FindBetterCenter couldn't.";
    if (!crystals || crystals->size() == 0) throw MessageError(kText);
    Point3DFloat p = crystals->Average();
    // The average is tested against the region before the centre changes, so a failure leaves the
    // old centre in place.
    if (!PointInBox(p, 0)) throw MessageError(kText);
    center = p;  // a bare position: number -1
}

// Redraws until a point misses the holes; with no hole set the first draw is taken. The limit
// turns an endless loop into an error, and p then holds the last rejected point.
void BoundingBox::RandPtInPrimitiveNotHole(Rand48& rng, Point3DFloat& p,
                                           const HoleSet* holes) const {
    for (long n = 0; n < kMaxHoleRedraws; ++n) {
        p = RandPtInPrimitive(rng);
        if (!holes || !holes->PointInHole(p)) return;
    }
    throw MessageError(
        "The holes seem to fill the whole sample region: no random point outside them could be "
        "found.");
}

// The smallest step a volume fraction can take when it is estimated by counting random points:
// 1000 points give 0.001. Mode -2 counts with fewer points, so its step is coarser.
double BoundingBox::GetMCVolFracGranularity(std::int32_t mcReps, std::int16_t mode) const {
    const std::int32_t reps = mcReps;
    if (mode == -2) return 1.0 / static_cast<double>(reps / kRoughMCReductionFactor);
    return 1.0 / static_cast<double>(reps);
}

// The fitted boxes must move with the region, because PointInBox consults them before the facets.
void BoundingBox::SetOffset(const Point3DFloat& d) {
    offset = d;
    if (inscribedBox) inscribedBox->offset = d;
    if (exscribedBox) exscribedBox->offset = d;
}

// Corners (0, 0, 0) and (10, 20, 30) give centre (5, 10, 15) and dimensions 10 x 20 x 30. The
// extreme points are corners rather than crystals, hence the number -1.
void BoundingBox::SetToStatedPrism() {
    const Point3DFloat lo = crystals->boundsLow, hi = crystals->boundsHigh;
    center = (lo + hi) / 2;
    become<RectPrism>();
    SetDimensions(hi - lo);
    xMax = yMax = zMax = NumberedPt(hi, -1);
    xMin = yMin = zMin = NumberedPt(lo, -1);
}

void BoundingBox::SetToStatedCylinder() {
    const Point3DFloat c = crystals->cylCentre;
    const double r = crystals->cylRadius, h = crystals->cylHeight;
    center = c;
    become<Cylinder>();
    SetDimensions(r, h);
    // All six start at the centre, then each moves along its own axis only, which puts it on the
    // wall or in the middle of an end face.
    xMin = xMax = yMin = yMax = zMin = zMax = NumberedPt(c, -1);
    xMin.point.x = c.x - r;
    xMax.point.x = c.x + r;
    yMin.point.y = c.y - r;
    yMax.point.y = c.y + r;
    zMin.point.z = c.z - h / 2;
    zMax.point.z = c.z + h / 2;
}

// Replaces the region's shape even if the caller later rejects the bounds, and only counts the
// crystals outside, removing none. Throws unless the bounds are a prism or a cylinder.
std::size_t BoundingBox::TakeStatedBounds() {
    if (crystals->boundsKind == kPrismBounds)
        SetToStatedPrism();
    else if (crystals->boundsKind == kCylinderBounds)
        SetToStatedCylinder();
    else
        throw MessageError("Problem in CheckedAgainstBounds.");
    std::size_t outside = 0;
    for (const Crystal& xl : crystals->xls)
        if (!PointInBox(xl.center, 0)) ++outside;
    return outside;
}

// Expects the stated shape to be in place already, as TakeStatedBounds leaves it.
void BoundingBox::KeepStatedBounds(Reporter& reporter) {
    RemoveCrystalsOutside();
    BetterInscribedBox(reporter);
}

// Uses the same zero-margin test as the count in TakeStatedBounds, so with an unchanged shape
// exactly the counted crystals go.
void BoundingBox::RemoveCrystalsOutside() {
    crystals->RemoveIf([&](const Crystal& c) { return !PointInBox(c.center, 0); });
    crystals->RebuildList();
}

// The region's current shape, not boundsKind, picks the branch, so shaveData calls become before
// this. A cube turns into a prism, and any shape other than cube or prism is set as a cylinder.
void BoundingBox::AdjustToBounds() {
    if (is<Cube>() || is<RectPrism>())
        SetToStatedPrism();
    else
        SetToStatedCylinder();
    RemoveCrystalsOutside();
}

}  // namespace korvale
