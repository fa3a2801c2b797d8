/*
 * Reads the region record that belongs to a set of results, words it for the user and puts its
 * outline into the 3-D scene. Reading never fails outwardly for a standard exception: the outcome
 * is either a statement or a note saying why there is none, and the text function relies on that.
 */
#include "shell/results/AnalysedRegion.h"

#include <exception>

#include "io/RegionFile.h"
#include "io/ResultsReader.h"
#include "io/stringFile.h"
#include "shell/results/DatasetScene.h"

namespace korvale {

AnalysedRegion ReadAnalysedRegion(const ResultsData& results) {
    AnalysedRegion out;
    try {
        std::string leftOut;
        out.statement = ReadRegionBeside(results, &leftOut);
        // A reason given by the reader goes before the general sentence about a missing record.
        if (!out.statement)
            out.note = !leftOut.empty()
                           ? leftOut
                           : "No region record beside these results (" +
                                 LastPathComponent(results.siblingPath(".Region")) +
                                 "): the run that wrote them did not state its region.";
    } catch (const std::exception& e) {
        out.note = std::string("The region record cannot be read: ") + e.what();
    }
    return out;
}

QString RegionNoteText(const AnalysedRegion& region) {
    if (!region.statement) return QString::fromStdString(region.note);
    QString text =
        QStringLiteral("Region analysed: ") + QString::fromStdString(region.statement->Summary());
    for (const std::string& w : region.statement->warnings)
        text += QStringLiteral("\nWarning: ") + QString::fromStdString(w);
    return text;
}

void ShowAnalysedRegion(DatasetScene& scene, const RegionStatement& r) {
    // Half the extents, so a prism of 2 x 4 x 6 centred on the origin runs from (-1, -2, -3) to
    // (1, 2, 3).
    const Point3DFloat half(r.dimensions.x / 2, r.dimensions.y / 2, r.dimensions.z / 2);
    if (r.kind == "rectangular prism")
        scene.regionOutline = PrismOutline(r.centre - half, r.centre + half);
    else if (r.kind == "cylinder")
        scene.regionOutline = CylinderOutline(r.centre, r.dimensions.x, r.dimensions.y);
    // Set for every kind, even when neither branch above replaced the outline.
    scene.regionCaption = "Region: the region analysed, a " + r.kind + " (" + r.chosen + ")";
}

}  // namespace korvale
