// The quick-accept and quick-reject companions of a facet-set region: an
// inscribed cube or octahedron that accepts most interior points with a few
// comparisons, and an enclosing cube that rejects most exterior points and
// serves as the sampling box for random points.
#include <cmath>

#include "core/Errors.h"
#include "core/Format.h"
#include "core/Reporter.h"
#include "geometry/BoundingBox.h"

namespace korvale {

namespace {

// Every walk below moves in hundredths of the region's smallest extent, so a
// bounded region ends each walk within a few hundred steps. A region that
// accepts a whole half-space (flat facets) would walk forever.
constexpr long kMaxWalkSteps = 1000000;

[[noreturn]] void ThrowUnbounded() {
    throw MessageError(
        "The sample region has no proper volume (its facets do not enclose a bounded space), so "
        "its inscribed and enclosing shapes cannot be found.");
}

std::string PointLine(const char* label, const Point3DFloat& p) {
    return FormatC("\t\t %s = (%f, %f, %f)\n", label, p.x, p.y, p.z);
}

}  // namespace

void BoundingBox::BetterInscribedBox(Reporter& reporter) {
    reporter.Log("Making a BetterInscribedBox.\n");
    inscribedBox.reset();
    if (is<RectPrism>() || is<Cylinder>()) {
        exscribedBox.reset();
        return;
    }
    reporter.Log("\tThis box is a SidesBox.\n");
    const double d = GetMinDimension() / 100;
    if (!(d > 0) || !std::isfinite(d)) ThrowUnbounded();

    // Octahedron: walk from the centre along each axis to the last position
    // inside the region.
    const Point3DFloat c = center.point;
    const Point3DFloat steps[6] = {{-d, 0, 0}, {0, -d, 0}, {0, 0, -d},
                                   {d, 0, 0},  {0, d, 0},  {0, 0, d}};
    Point3DFloat axis[6];
    for (int k = 0; k < 6; ++k) {
        Point3DFloat p = c;
        long n = 0;
        while (PointInBox(p, 0)) {
            p = p + steps[k];
            if (++n > kMaxWalkSteps) ThrowUnbounded();
        }
        axis[k] = p - steps[k];
    }
    const NumberedPt axMinX(axis[0], -1), axMinY(axis[1], -1), axMinZ(axis[2], -1);
    const NumberedPt axMaxX(axis[3], -1), axMaxY(axis[4], -1), axMaxZ(axis[5], -1);
    reporter.Log("\tFound points for OctahedronBox:");
    reporter.Log(PointLine("xMin", axis[0]));
    reporter.Log(PointLine("yMin", axis[1]));
    reporter.Log(PointLine("zMin", axis[2]));
    reporter.Log(PointLine("xMax", axis[3]));
    reporter.Log(PointLine("yMax", axis[4]));
    reporter.Log(PointLine("zMax", axis[5]));

    auto octahedron = std::make_unique<SideSet>();
    octahedron->become<FacetSet>();
    octahedron->center = center;
    const NumberedPt* faces[8][3] = {{&axMaxZ, &axMaxX, &axMinY}, {&axMaxZ, &axMinY, &axMinX},
                                     {&axMaxZ, &axMinX, &axMaxY}, {&axMaxZ, &axMaxY, &axMaxX},
                                     {&axMinZ, &axMaxX, &axMaxY}, {&axMinZ, &axMaxY, &axMinX},
                                     {&axMinZ, &axMinX, &axMinY}, {&axMinZ, &axMinY, &axMaxX}};
    for (const auto& f : faces) {
        Side s(*f[0], *f[1], *f[2]);
        octahedron->AlignSide(s);
        octahedron->PushSide(s);
    }
    octahedron->MakeAllInVects();

    // Inscribed cube: grow from a size that surely fits until it no longer
    // does, then keep the last size that fitted.
    auto cube = std::make_unique<SideSet>();
    double& cubeEdge = cube->become<Cube>().sideLen;
    cube->center = center;
    cubeEdge = NearestSideDist(c) / 1.7320508075688772;
    for (long n = 0; PrimitiveInBox(*cube); ++n) {
        if (n > kMaxWalkSteps) ThrowUnbounded();
        cubeEdge += d;
    }
    cubeEdge -= d;
    reporter.Log("\tFound inscribed CubeBox:");
    reporter.Log(PointLine("center", c));
    reporter.Log(FormatC("\t\t sideLen = %f\n", cubeEdge));

    if (1.5 * cube->Volume() > octahedron->Volume()) {
        inscribedBox = std::move(cube);
        reporter.Log("\t Chose CubeBox.\n");
    } else {
        inscribedBox = std::move(octahedron);
        reporter.Log("\t Chose OctahedronBox.\n");
    }

    // Enclosing cube: shrink from twice the farthest crystal distance while
    // every crystal stays inside, then keep the last size that held them all.
    double R = 0;
    if (crystals)
        for (const Crystal& xl : crystals->xls) R = std::fmax(R, c.Distance(xl.center));
    exscribedBox.reset();
    auto outer = std::make_unique<SideSet>();
    double& outerEdge = outer->become<Cube>().sideLen;
    outer->center = center;
    outerEdge = 2 * R;
    if (crystals && crystals->size() > 0) {
        for (long n = 0; outer->AllPointsInBox(*crystals); ++n) {
            if (n > kMaxWalkSteps) ThrowUnbounded();
            outerEdge -= d;
        }
        outerEdge += d;
    }
    reporter.Log("\tFound exscribed CubeBox:");
    reporter.Log(PointLine("center", c));
    reporter.Log(FormatC("\t\t sideLen = %f\n", outerEdge));
    exscribedBox = std::move(outer);
}

}  // namespace korvale
