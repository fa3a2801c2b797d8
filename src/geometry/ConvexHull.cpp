// The convex hull of the crystal centres, built by incremental insertion:
// a first tetrahedron, then one waiting point at a time, replacing the facets
// it sees by a fan of new facets over their horizon, and dropping the points
// that have become interior.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/NumericHelpers.h"
#include "core/RunContext.h"
#include "crystals/DatasetKinds.h"
#include "geometry/BoundingBox.h"

namespace korvale {

namespace {

// Points within this angle (radians) of a facet's plane count as inside when
// the working set is swept after an insertion.
constexpr double kInteriorMargin = -0.00001;

// A facet is seen from a point beyond its plane by more than this angle
// (radians). Points on the plane itself (a vertex's duplicate, a point on a
// face or on the line of an edge) can come out a rounding error beyond it;
// they see nothing there, as in exact arithmetic, instead of spawning facets
// of no area whose normals are undefined.
constexpr double kVisibilityMargin = 1e-10;

// An insertion may only grow the hull. Volumes about a moving centre differ
// by rounding, so a loss smaller than this fraction is not a fault.
constexpr double kVolumeRoundingFraction = 1e-9;

// Points closer than this fraction of the data's diagonal to the line or the
// plane of the points already chosen do not widen the first tetrahedron.
constexpr double kDegenerateFraction = 1e-9;

std::string PointLine(const char* format, const Point3DFloat& p) {
    return FormatC(format, p.x, p.y, p.z);
}

double Dot(const Point3DFloat& a, const Point3DFloat& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(const Point3DFloat& a) { return std::sqrt(Dot(a, a)); }

[[noreturn]] void ThrowNoHull(const BoundingBox& region, const std::string& why) {
    throw MessageError("No convex hull can be built around the crystals of " + DatasetName(region) +
                       ": " + why +
                       ", and a hull needs at least four crystal centres that do not all lie in "
                       "one plane.");
}

void RequireFourCrystals(const BoundingBox& region) {
    const std::size_t n = region.crystals ? region.crystals->size() : 0;
    if (n >= 4) return;
    ThrowNoHull(region, n == 1 ? std::string("it holds only 1 crystal")
                               : "it holds only " + std::to_string(n) + " crystals");
}

// The exact coordinates of every facet vertex, for the vertex test of the
// sweep: the same answer as PointOnBox, without a walk over all facets for
// every point.
class VertexCoordinates {
  public:
    explicit VertexCoordinates(const SideSet& shape) {
        if (!shape.is<FacetSet>()) return;
        coords_.reserve(shape.sides().size() * 3);
        for (const Side& s : shape.sides()) {
            coords_.insert(s.pt1.point);
            coords_.insert(s.pt2.point);
            coords_.insert(s.pt3.point);
        }
    }
    bool contains(const Point3DFloat& p) const { return coords_.count(p) != 0; }

  private:
    struct Hash {
        std::size_t operator()(const Point3DFloat& p) const {
            // Adding 0.0 turns -0.0 into 0.0, which compares equal to it.
            std::size_t h = std::hash<double>()(p.x + 0.0);
            h = h * 1000003u ^ std::hash<double>()(p.y + 0.0);
            return h * 1000003u ^ std::hash<double>()(p.z + 0.0);
        }
    };
    struct Equal {
        bool operator()(const Point3DFloat& a, const Point3DFloat& b) const {
            return a.x == b.x && a.y == b.y && a.z == b.z;
        }
    };
    std::unordered_set<Point3DFloat, Hash, Equal> coords_;
};

// A facet's identity while the hull grows: its three vertex numbers. A
// removed facet never comes back, since every new facet holds the point
// just inserted.
// 21 bits a number: room for two million crystals.
std::uint64_t FacetKey(const Side& s) {
    constexpr std::uint64_t kMask = (std::uint64_t{1} << 21) - 1;
    return (static_cast<std::uint64_t>(s.pt1.number) & kMask) << 42 |
           (static_cast<std::uint64_t>(s.pt2.number) & kMask) << 21 |
           (static_cast<std::uint64_t>(s.pt3.number) & kMask);
}
constexpr std::uint64_t kNoFacet = ~std::uint64_t{0};

// Removes every working point that is inside the hull (with the given
// margin) without being one of its vertices; returns how many went.
//
// The answers are those of PointInBox and PointOnBox; only the work is
// smaller. Both tests are pure, so the cheap vertex test goes first, and the
// vertices kept at the end of the working set cost no facet walk. A waiting
// point lies outside the facet set as soon as one facet rejects it, so the
// facet that rejected it last time is tried first: it usually still exists.
int DropInteriorPoints(BoundingBox& region, double margin) {
    std::vector<NumberedPt>& pts = region.hullPoints->pts;
    const std::size_t before = pts.size();
    const VertexCoordinates vertices(region);

    // The facet test of the sides box's own point test, facet by facet.
    const bool plainFacetSet =
        region.is<FacetSet>() && !region.inscribedBox && !region.exscribedBox;
    static const std::vector<Side> kNoSides;
    const std::vector<Side>& sides = plainFacetSet ? region.sides() : kNoSides;
    const Point3DFloat offset = region.offset;
    const double limit = kPi / 2 - margin;
    const double cosLimit = std::cos(limit);
    auto rejects = [&](const Side& s, const Point3DFloat& p) {
        return s.inVect.AngleExceeds(p - (s.pt1.point + offset), limit, cosLimit);
    };
    std::unordered_map<std::uint64_t, std::size_t> facetAt;
    if (plainFacetSet) {
        facetAt.reserve(sides.size());
        for (std::size_t i = 0; i < sides.size(); ++i) facetAt[FacetKey(sides[i])] = i;
        // Working points are numbered by their crystal's index.
        const std::size_t numbers = region.crystals ? region.crystals->size() : 0;
        if (region.hullSweepHint.size() < numbers) region.hullSweepHint.resize(numbers, kNoFacet);
    }

    auto outside = [&](const NumberedPt& p) {
        if (!plainFacetSet) return !region.PointInBox(p.point, margin);
        const auto slot = static_cast<std::size_t>(p.number);
        if (p.number < 0 || slot >= region.hullSweepHint.size()) {
            // A point without a crystal's number has no hint; test it in full.
            for (const Side& s : sides)
                if (rejects(s, p.point)) return true;
            return false;
        }
        std::uint64_t& hint = region.hullSweepHint[slot];
        if (hint != kNoFacet) {
            auto known = facetAt.find(hint);
            if (known != facetAt.end() && rejects(sides[known->second], p.point)) return true;
        }
        for (const Side& s : sides)
            if (rejects(s, p.point)) {
                hint = FacetKey(s);
                return true;
            }
        return false;
    };
    auto interior = [&](const NumberedPt& p) { return !vertices.contains(p.point) && !outside(p); };
    // A stable compaction: the same survivors in the same order as removing
    // them one by one.
    pts.erase(std::remove_if(pts.begin(), pts.end(), interior), pts.end());
    return static_cast<int>(before - pts.size());
}

}  // namespace

void BoundingBox::FindConvexHull(RunContext& ctx, const HullExporter& exportHull,
                                 bool exportFound) {
    ctx.reporter.Log("Finding Convex Hull.\n");
    crystals->boundsKind = kNoBounds;
    // Facets and companions of an earlier shape would mislead every point
    // test made while the hull grows.
    become<FacetSet>().sides.clear();
    inscribedBox.reset();
    exscribedBox.reset();
    RequireFourCrystals(*this);

    PrepForHullOrPrimitive(ctx.reporter);
    ctx.reporter.setupProgress(Phase("Finding Sides in convex hull...", 0, 100, 0));
    FindInitialTetrahedron(ctx);
    double volume = Volume();
    const double numCrystals = static_cast<double>(crystals->size());

    // Every insertion marks one waiting point as a vertex and no mark is ever
    // cleared, so this runs at most once per crystal.
    while (UnfacetedPointsExist()) {
        FindNextVertexAndMakeFacets(ctx.reporter);
        const double newVolume = Volume();
        if (newVolume < volume * (1 - kVolumeRoundingFraction)) {
            if (exportHull) exportHull(*this);
            throw MessageError("Problem here");
        }
        const std::string message = FormatC("Finding Sides in convex hull... Found %d sides.",
                                            static_cast<int>(sides().size()));
        if (ctx.reporter.shouldStopCalculating()) throw StopRequested{};
        ctx.reporter.setProgMessage(message.c_str());
        const double waiting = static_cast<double>(hullPoints->size());
        ctx.reporter.progress(std::trunc((1 - waiting / numCrystals) * 100));
        volume = newVolume;
    }
    ctx.reporter.setProgMessage("Finding Sides in convex hull... Found all sides.");
    std::vector<std::uint64_t>().swap(hullSweepHint);
    if (exportFound && exportHull) exportHull(*this);

    MakeAllInVects();
    for (std::size_t i = 0; i < sides().size(); ++i) {
        Side s = sides()[i];
        AlignSide(s);
        UpdateSide(i, s);
    }
    FindBetterCenter();
    BetterInscribedBox(ctx.reporter);
}

void BoundingBox::PrepForHullOrPrimitive(Reporter& reporter) {
    hullPoints = std::make_unique<NumPtArray>(*crystals);
    FindBoundPoints(reporter);
    FindCenter(reporter);
}

void BoundingBox::FindBoundPoints(Reporter& reporter) {
    const NumPtArray& pts = *hullPoints;
    xMin = xMax = yMin = yMax = zMin = zMax = pts[0];
    for (std::size_t i = 1; i < pts.size(); ++i) {
        const NumberedPt& p = pts.pts[i];
        if (p.point.x < xMin.point.x) xMin = p;
        if (p.point.x > xMax.point.x) xMax = p;
        if (p.point.y < yMin.point.y) yMin = p;
        if (p.point.y > yMax.point.y) yMax = p;
        if (p.point.z < zMin.point.z) zMin = p;
        if (p.point.z > zMax.point.z) zMax = p;
    }
    if (!reporter.Verbose()) return;
    reporter.Log(
        "Looked for bounding crystal centers (BoundingBox::FindBoundPoints).  Found these:");
    reporter.Log(PointLine("\t xMin = (%f, %f, %f)\n", xMin.point));
    reporter.Log(PointLine("\t yMin = (%f, %f, %f)\n", yMin.point));
    reporter.Log(PointLine("\t zMin = (%f, %f, %f)\n", zMin.point));
    reporter.Log(PointLine("\t xMax = (%f, %f, %f)\n", xMax.point));
    reporter.Log(PointLine("\t yMax = (%f, %f, %f)\n", yMax.point));
    reporter.Log(PointLine("\t zMax = (%f, %f, %f)\n", zMax.point));
}

void BoundingBox::FindCenter(Reporter& reporter) {
    center.point.x = (xMin.point.x + xMax.point.x) / 2;
    center.point.y = (yMin.point.y + yMax.point.y) / 2;
    center.point.z = (zMin.point.z + zMax.point.z) / 2;
    if (reporter.Verbose())
        reporter.Log(PointLine("Found center from max/min points: (%f, %f, %f)\n", center.point));
}

void BoundingBox::FindInitialTetrahedron(RunContext& ctx) {
    RequireFourCrystals(*this);
    hullSweepHint.clear();
    NumPtArray& work = *hullPoints;
    work.Randomize(ctx.shuffleRng);

    // The first point of the shuffled set, then the first points that leave
    // the line and the plane of those already chosen: for ordinary data these
    // are simply the first four, and the tetrahedron always has a volume.
    const Point3DFloat extent(xMax.point.x - xMin.point.x, yMax.point.y - yMin.point.y,
                              zMax.point.z - zMin.point.z);
    const double tolerance = kDegenerateFraction * Length(extent);
    std::size_t chosen[4] = {0, 0, 0, 0};
    const std::size_t n = work.size();
    const Point3DFloat p0 = work.pts[0].point;
    std::size_t i = 1;
    for (; i < n; ++i)
        if (Length(work.pts[i].point - p0) > tolerance) break;
    if (i == n) ThrowNoHull(*this, "all its crystal centres lie at one point");
    chosen[1] = i;
    const Point3DFloat axis = (work.pts[i].point - p0).Unit();
    for (++i; i < n; ++i)
        if (Length(axis % (work.pts[i].point - p0)) > tolerance) break;
    if (i == n) ThrowNoHull(*this, "all its crystal centres lie on one line");
    chosen[2] = i;
    const Point3DFloat normal = (axis % (work.pts[i].point - p0)).Unit();
    for (++i; i < n; ++i)
        if (std::fabs(Dot(normal, work.pts[i].point - p0)) > tolerance) break;
    if (i == n) ThrowNoHull(*this, "all its crystal centres lie in one plane");
    chosen[3] = i;

    // Move the four, flagged, to the end of the working set in their order.
    NumberedPt t[4];
    Point3DFloat sum;
    for (int k = 0; k < 4; ++k) {
        t[k] = work.pts[chosen[k]];
        t[k].faceted = true;
        sum = sum + t[k].point;
    }
    for (int k = 3; k >= 0; --k) work.RemoveItem(chosen[k]);
    for (const NumberedPt& v : t) work.PushPt(v);

    center = sum / 4;  // a bare position: number -1
    for (int k = 0; k < 4; ++k) {
        Side s(t[k], t[(k + 1) % 4], t[(k + 2) % 4]);
        AlignSide(s);
        s.MakeInVect(center.point);
        PushSide(s);
    }
    DropInteriorPoints(*this, 0);
}

bool BoundingBox::UnfacetedPointsExist() const {
    for (const NumberedPt& p : hullPoints->pts)
        if (!p.faceted) return true;
    return false;
}

void BoundingBox::FindNextVertexAndMakeFacets(Reporter& reporter) {
    const bool verbose = reporter.Verbose();
    center = CalcCtr();
    if (verbose) reporter.Log(PointLine("\t Found temporary center: (%f, %f, %f)\n", center.point));

    // The first waiting point becomes a vertex and moves to the end.
    NumPtArray& work = *hullPoints;
    std::size_t first = 0;
    while (work.pts.at(first).faceted) ++first;
    NumberedPt q = work.pts[first];
    q.faceted = true;
    work.PushPt(q);
    work.RemoveItem(first);

    // The facets that q sees leave the hull.
    std::vector<Side> visible;
    std::vector<Side>& facets = sides();
    for (std::size_t j = 0; j < facets.size();) {
        const Side& f = facets[j];
        if (f.IsWithout(q) && f.inVect.Angle(q.point - f.pt1.point) > kPi / 2 + kVisibilityMargin) {
            visible.push_back(facets[j]);
            RemoveSide(j);
        } else {
            ++j;
        }
    }
    for (Side& f : visible) f.shared12 = f.shared13 = f.shared23 = false;

    // Mark the edges that two visible facets share: those are inside the
    // visible patch; the unmarked ones form its horizon.
    int sharedPairs = 0;
    for (std::size_t j = 0; j < visible.size(); ++j) {
        Side& fj = visible[j];
        for (std::size_t k = j + 1; k < visible.size(); ++k) {
            Side& fk = visible[k];
            if (fj.PointOnSide(fk.pt1) && fj.PointOnSide(fk.pt2))
                fk.shared12 = true;
            else if (fj.PointOnSide(fk.pt2) && fj.PointOnSide(fk.pt3))
                fk.shared23 = true;
            else if (fj.PointOnSide(fk.pt1) && fj.PointOnSide(fk.pt3))
                fk.shared13 = true;
            else
                continue;
            if (!fk.PointOnSide(fj.pt1))
                fj.shared23 = true;
            else if (!fk.PointOnSide(fj.pt2))
                fj.shared13 = true;
            else if (!fk.PointOnSide(fj.pt3))
                fj.shared12 = true;
            ++sharedPairs;
        }
    }

    // A new facet from q over every horizon edge, its in-vector toward the
    // removed facet's vertex opposite that edge (which lies on the inner side).
    auto addFacet = [&](const NumberedPt& a, const NumberedPt& b, const NumberedPt& inner) {
        Side s(q, a, b);
        s.MakeInVect(inner);
        PushSide(s);
        if (verbose)
            reporter.Log(FormatC("\t Made a new side: (%f, %f, %f), (%f, %f, %f), (%f, %f, %f)\n",
                                 s.pt1.point.x, s.pt1.point.y, s.pt1.point.z, s.pt2.point.x,
                                 s.pt2.point.y, s.pt2.point.z, s.pt3.point.x, s.pt3.point.y,
                                 s.pt3.point.z));
    };
    for (const Side& f : visible) {
        if (!f.shared23) addFacet(f.pt2, f.pt3, f.pt1);
        if (!f.shared13) addFacet(f.pt1, f.pt3, f.pt2);
        if (!f.shared12) addFacet(f.pt1, f.pt2, f.pt3);
    }

    const int discarded = DropInteriorPoints(*this, kInteriorMargin);
    if (verbose)
        reporter.Log(FormatC(
            "\t Hull now has %d sides and %f volume. Found %d shared edge pairs. Discarded %d "
            "interior points.  %d points remain\n",
            static_cast<int>(sides().size()), Volume(), sharedPairs, discarded,
            static_cast<int>(work.size())));
}

}  // namespace korvale
