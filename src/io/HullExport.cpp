// The bounding-box export: the hull's facets as a tab-separated text file
// beside the dataset, written in one piece.
#include "io/HullExport.h"

#include "core/Format.h"
#include "geometry/BoundingBox.h"
#include "io/stringFile.h"

namespace korvale {

std::string HullExportBase(const std::string& datasetPath) {
    // Only the file name is cut at its first "."; a dot in a folder name (or a
    // relative path such as "./run7.Int") must not move the export elsewhere.
    const std::size_t slash = datasetPath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = datasetPath.find('.', nameStart);
    return dot == std::string::npos ? datasetPath : datasetPath.substr(0, dot);
}

std::string HullExportPath(const std::string& datasetPath) {
    return HullExportBase(datasetPath) + "_bbox.txt";
}

void ExportBoxData(const BoundingBox& region) {
    // A region that was not read from a file has nothing to be written beside.
    if (!region.crystals || region.crystals->sourcePath.empty()) return;
    const std::string base = HullExportBase(region.crystals->sourcePath);
    stringFile out(true, base + "_bbox.txt");
    out.putOneLine("Bounding Box Export for:\t" + base);
    // A facet set's centre line is the mean of its vertices; a shape without
    // facets states its own centre and has nothing more to list.
    const bool facets = region.is<FacetSet>();
    const Point3DFloat c = facets ? region.CalcCtr() : region.center.point;
    out.putOneLine(FormatC("Current Center:\t%f\t%f\t%f", c.x, c.y, c.z));
    if (!facets) {
        out.writeOrThrow();
        return;
    }
    for (const Side& s : region.sides()) {
        const Point3DFloat &a = s.pt1.point, &b = s.pt2.point, &d = s.pt3.point, &n = s.inVect;
        out.putOneLine(FormatC("%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f\t%f", a.x, a.y, a.z, b.x,
                               b.y, b.z, d.x, d.y, d.z, n.x, n.y, n.z));
    }
    out.writeOrThrow();
}

}  // namespace korvale
