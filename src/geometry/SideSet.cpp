/*
 * Does the geometry of a single shape, which is a cube, a prism, a cylinder or a facet set:
 * volume, containment, random points and the upkeep of facets. Questions that depend on the kind
 * go through visit with one branch per kind, while centre and offset are common to them. A facet
 * set needs preparing: its centre must lie inside, MakeAllInVects must run before containment
 * tests, and exscribedBox must exist before random points are drawn. RawPointInBox applies the
 * offset, whereas volumes, random points and ShapeBox work without it.
 */
#include "geometry/SideSet.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "core/Errors.h"
#include "core/NumericHelpers.h"
#include "crystals/CrystalArray.h"

namespace korvale {

namespace {

// Rejection loops give up after this many draws: a shape that accepts
// nothing (an empty facet set inside its sampling cube, a model whose
// probability is nil everywhere) must end with an error, not hang.
constexpr long kMaxRejectionDraws = 2000000;

[[noreturn]] void ThrowNoRandomPoint() {
    throw MessageError(
        "No random point could be placed inside the sample region: it seems to have no volume.");
}

}  // namespace

SideSet::SideSet() { sides().reserve(kReservedSides); }

SideSet::SideSet(const SideSet& source) {
    sides().reserve(kReservedSides);
    Copy(source);
}

SideSet& SideSet::operator=(const SideSet& source) {
    Copy(source);
    return *this;
}

SideSet::~SideSet() = default;

void SideSet::Copy(const SideSet& source) {
    // This test has to come before the resets: assigning a shape to itself would otherwise destroy
    // its inner boxes before they could be copied. Those boxes are then cloned through the copy
    // constructor, nested ones included, so the two shapes share none.
    if (&source == this) return;
    inscribedBox.reset();
    exscribedBox.reset();
    shape_ = source.shape_;
    center = source.center;
    offset = source.offset;
    if (source.inscribedBox) inscribedBox = std::make_unique<SideSet>(*source.inscribedBox);
    if (source.exscribedBox) exscribedBox = std::make_unique<SideSet>(*source.exscribedBox);
}

void SideSet::ThrowWrongKind(const char* wanted) {
    throw ProgrammingError(std::string("SideSet: the shape is not a ") + wanted);
}

// Longest size over shortest, so a prism of 1 x 2 x 4 gives 4. A cylinder compares its radius, not
// its diameter, with its height: radius 1 and height 2 give 2. A facet set has no such ratio and
// answers -1.
double SideSet::AspectRatio() const {
    return visit(PerKind{
        [](const Cube&) { return 1.0; },
        [](const FacetSet&) { return -1.0; },
        [](const RectPrism& k) {
            const Point3DFloat& dimensions = k.dimensions;
            double mx = std::fmax(dimensions.x, std::fmax(dimensions.y, dimensions.z));
            double mn = std::fmin(dimensions.x, std::fmin(dimensions.y, dimensions.z));
            return mx / mn;
        },
        [](const Cylinder& k) { return std::fmax(k.rad, k.ht) / std::fmin(k.rad, k.ht); },
    });
}

double SideSet::TetrahedronVolume(const Point3DFloat& a, const Point3DFloat& b,
                                  const Point3DFloat& c, const Point3DFloat& d) {
    // The 4x4 determinant with rows (x, y, z, 1) equals the triple product of
    // the edges from d.
    Point3DFloat u = a - d, v = b - d, w = c - d;
    double det = u.x * (v.y * w.z - v.z * w.y) - u.y * (v.x * w.z - v.z * w.x) +
                 u.z * (v.x * w.y - v.y * w.x);
    // The triple product is six times the volume: three perpendicular unit edges give 1 and so
    // 1/6. Taking the absolute value makes the order of the corners irrelevant.
    return std::fabs(det) / 6.0;
}

double SideSet::Volume() const {
    return visit(PerKind{
        [](const Cube& k) { return k.sideLen * k.sideLen * k.sideLen; },
        [&](const FacetSet& k) {
            double v = 0;
            // One tetrahedron per facet, with its tip at the centre. They are all added as
            // positive volumes, so the sum is right only while the centre lies inside the
            // polyhedron; from outside, some would overlap and the total would be too large.
            for (const Side& s : k.sides)
                v += TetrahedronVolume(s.pt1.point, s.pt2.point, s.pt3.point, center.point);
            return v;
        },
        [](const RectPrism& k) { return k.dimensions.x * k.dimensions.y * k.dimensions.z; },
        [](const Cylinder& k) { return kPi * k.ht * k.rad * k.rad; },
    });
}

// Faces of cubes and prisms and the flat ends of a cylinder belong to the shape, but the curved
// wall of a cylinder does not. The margin affects facet sets alone, where it is an angle in
// radians.
bool SideSet::RawPointInBox(const Point3DFloat& p, double margin) const {
    const Point3DFloat c = center.point + offset;
    return visit(PerKind{
        [&](const Cube& k) {
            double h = k.sideLen / 2;
            return std::fabs(c.x - p.x) <= h && std::fabs(c.y - p.y) <= h &&
                   std::fabs(c.z - p.z) <= h;
        },
        [&](const RectPrism& k) {
            const Point3DFloat& dimensions = k.dimensions;
            return std::fabs(c.x - p.x) <= dimensions.x / 2 &&
                   std::fabs(c.y - p.y) <= dimensions.y / 2 &&
                   std::fabs(c.z - p.z) <= dimensions.z / 2;
        },
        [&](const Cylinder& k) {
            double dx = c.x - p.x, dy = c.y - p.y;
            return std::sqrt(dx * dx + dy * dy) < k.rad && std::fabs(c.z - p.z) <= k.ht / 2;
        },
        [&](const FacetSet& k) {
            // A point is inside a facet while the angle between the inward normal and the line to
            // it from pt1 stays within this limit. A margin of 0.1 lowers the limit from about
            // 1.571 to 1.471, so points close to the plane are refused. With no facets nothing is
            // refused and the answer is true.
            const double limit = kPi / 2 - margin;
            const double cosLimit = std::cos(limit);
            for (const Side& s : k.sides) {
                // An undefined angle (p on the vertex) is NaN and passes.
                if (s.inVect.AngleExceeds(p - (s.pt1.point + offset), limit, cosLimit))
                    return false;
            }
            return true;
        },
    });
}

double SideSet::Calc1Probability(const nuclProb1D& axis, double u) {
    const double a = axis.minProb;
    // The sine is lifted to the range 0 to 1 and then squeezed into minProb to 1. With minProb
    // 0.2, sine values of -1, 0 and 1 give 0.2, 0.6 and 1. The phase is in degrees, and halfWaves
    // counts the half periods as u goes from 0 to 1.
    return a + (1 - a) * 0.5 * (std::sin(axis.halfWaves * kPi * u - axis.phase * kPi / 180) + 1);
}

namespace {

// A uniform point of the axis-aligned box with centre c and edges L, or with
// a model one accepted with the product of the axes' probabilities.
Point3DFloat RandPtInAlignedBox(Rand48& rng, const Point3DFloat& c, const Point3DFloat& L,
                                const nuclProbType* model) {
    const Point3DFloat lo = c - L / 2;
    for (long n = 0; n < kMaxRejectionDraws; ++n) {
        Point3DFloat p;
        // The axes are drawn in the order x, y, z and the acceptance number comes last; another
        // order would give different points for the same seed.
        p.x = RandomDbl(rng, lo.x, c.x + L.x / 2);
        p.y = RandomDbl(rng, lo.y, c.y + L.y / 2);
        p.z = RandomDbl(rng, lo.z, c.z + L.z / 2);
        if (!model) return p;
        // The position across the box runs from 0 at the low face to
        // 1 at the high face on every axis, wherever the box lies.
        double prob = SideSet::Calc1Probability(model->axis[0], (p.x - lo.x) / L.x) *
                      SideSet::Calc1Probability(model->axis[1], (p.y - lo.y) / L.y) *
                      SideSet::Calc1Probability(model->axis[2], (p.z - lo.z) / L.z);
        // A candidate of probability 0.25 is kept about one time in four, so kept points follow
        // the model's density without its having to be normalised.
        if (prob >= RandomDbl(rng, 0, 1)) return p;
    }
    ThrowNoRandomPoint();
}

}  // namespace

Point3DFloat SideSet::RandPtInPrimitive(Rand48& rng, const nuclProbType* model) const {
    const Point3DFloat c = center.point;
    return visit(PerKind{
        [&](const Cube& k) {
            const double sideLen = k.sideLen;
            return RandPtInAlignedBox(rng, c, Point3DFloat(sideLen, sideLen, sideLen), model);
        },
        [&](const RectPrism& k) { return RandPtInAlignedBox(rng, c, k.dimensions, model); },
        [&](const Cylinder& k) {
            if (model) throw MessageError("Can't do RandPtInPrimitive with PDF on a kCylBox!");
            const double rad = k.rad, ht = k.ht;
            for (long n = 0; n < kMaxRejectionDraws; ++n) {
                Point3DFloat p;
                // Candidates fill the square around the circle, of which the circle covers pi/4,
                // so about 79 % are kept.
                p.x = RandomDbl(rng, c.x - rad, c.x + rad);
                p.y = RandomDbl(rng, c.y - rad, c.y + rad);
                p.z = RandomDbl(rng, c.z - ht / 2, c.z + ht / 2);
                // Points are drawn about the centre alone, so the test must
                // not see the offset either (it is zero except in offset
                // copies, where it would otherwise reject every draw).
                if (RawPointInBox(p + offset, 0)) return p;
            }
            ThrowNoRandomPoint();
        },
        [&](const FacetSet&) {
            if (model) throw MessageError("Can't do RandPtInPrimitive with PDF on a kSidesBox!");
            if (!exscribedBox)
                throw MessageError(
                    "No random point can be drawn in the sample region before its enclosing "
                    "cube is known.");
            for (long n = 0; n < kMaxRejectionDraws; ++n) {
                // The enclosing box only proposes points and the facets decide. It must cover the
                // whole polyhedron, because a part sticking out of it would never receive a point.
                Point3DFloat p = exscribedBox->RandPtInPrimitive(rng);
                if (RawPointInBox(p + offset, 0)) return p;
            }
            ThrowNoRandomPoint();
        },
    });
}

int SideSet::NumPointsInBox(const CrystalArray& xls) const {
    int n = 0;
    for (const Crystal& c : xls.xls)
        if (RawPointInBox(c.center, 0)) ++n;
    return n;
}

// Stops at the first crystal outside; an empty array gives true.
bool SideSet::AllPointsInBox(const CrystalArray& xls) const {
    for (const Crystal& c : xls.xls)
        if (!RawPointInBox(c.center, 0)) return false;
    return true;
}

void SideSet::RemoveSide(std::size_t i) {
    std::vector<Side>& facets = sides();
    if (i >= facets.size()) throw std::out_of_range("SideSet::RemoveSide");
    // Later facets move down by one, so a loop that removes as it goes must look at index i again
    // before advancing.
    facets.erase(facets.begin() + static_cast<std::ptrdiff_t>(i));
}

void SideSet::AlignSide(Side& s) const {
    Point3DFloat w = center.point - s.pt1.point;
    Point3DFloat n = (s.pt2.point - s.pt1.point) % (s.pt3.point - s.pt1.point);
    // Swapping two corners reverses the cross product, so afterwards (pt2 - pt1) x (pt3 - pt1)
    // points toward the centre. For the corners (0,0,0), (1,0,0), (0,1,0) the product is (0,0,1):
    // a centre at z = 1 leaves them alone, one at z = -1 swaps them. inVect is not updated here.
    if (n.x * w.x + n.y * w.y + n.z * w.z < 0) std::swap(s.pt2, s.pt3);
}

void SideSet::MakeAllInVects() {
    // Must be repeated after the facets or the centre change, since RawPointInBox relies on these
    // normals.
    for (Side& s : sides()) s.MakeInVect(center.point);
}

bool SideSet::PointOnBox(const Point3DFloat& p) const {
    const FacetSet* facets = std::get_if<FacetSet>(&shape_);
    if (!facets) return false;
    for (const Side& s : facets->sides)
        if (s.PointOnSide(p)) return true;
    return false;
}

Point3DFloat SideSet::CalcCtr() const {
    // Vertex identity is the number; a flag per number (from the lowest one
    // present) keeps this linear in the number of facets.
    const std::vector<Side>& facets = sides();
    // The table starts at number 0, or lower if a negative number occurs: numbers from -2 to 5
    // need 8 flags, with -2 at position 0.
    int low = 0, high = -1;
    for (const Side& s : facets)
        for (const NumberedPt* v : {&s.pt1, &s.pt2, &s.pt3}) {
            low = std::min(low, v->number);
            high = std::max(high, v->number);
        }
    std::vector<bool> seen(static_cast<std::size_t>(high - low + 1), false);
    Point3DFloat sum;
    std::size_t count = 0;
    auto note = [&](const NumberedPt& v) {
        const auto key = static_cast<std::size_t>(v.number - low);
        // A vertex is met once for each facet that uses it but is added once, so corners where
        // many facets meet do not pull the mean. A box of 12 triangles makes 36 visits and counts
        // 8 vertices.
        if (seen[key]) return;
        seen[key] = true;
        sum = sum + v.point;
        ++count;
    };
    for (const Side& s : facets) {
        note(s.pt1);
        note(s.pt2);
        note(s.pt3);
    }
    // There must be at least one facet, or the count is zero.
    return sum / static_cast<double>(count);
}

void ShapeBox(const SideSet& shape, Point3DFloat& low, Point3DFloat& high) {
    const Point3DFloat c = shape.center.point;
    shape.visit(PerKind{
        [&](const Cube& k) {
            const Point3DFloat half(k.sideLen / 2, k.sideLen / 2, k.sideLen / 2);
            low = c - half;
            high = c + half;
        },
        [&](const RectPrism& k) {
            low = c - k.dimensions / 2;
            high = c + k.dimensions / 2;
        },
        [&](const Cylinder& k) {
            low = c - Point3DFloat(k.rad, k.rad, k.ht / 2);
            high = c + Point3DFloat(k.rad, k.rad, k.ht / 2);
        },
        [&](const FacetSet& k) {
            // The box starts inside out, so the first vertex sets both corners.
            low = Point3DFloat(INFINITY, INFINITY, INFINITY);
            high = -low;
            for (const Side& side : k.sides)
                for (const NumberedPt* v : {&side.pt1, &side.pt2, &side.pt3}) {
                    low = {std::fmin(low.x, v->point.x), std::fmin(low.y, v->point.y),
                           std::fmin(low.z, v->point.z)};
                    high = {std::fmax(high.x, v->point.x), std::fmax(high.y, v->point.y),
                            std::fmax(high.z, v->point.z)};
                }
            // Without facets the box shrinks to the centre instead of staying infinite.
            if (k.sides.empty()) low = high = c;
        },
    });
}

}  // namespace korvale
