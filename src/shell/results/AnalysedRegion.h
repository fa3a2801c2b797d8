#pragma once
// The region a run analysed, for the results window: read from NAME.Region
// beside the results when it belongs to their run, stated above the
// statistics and drawn in the 3-D view.
#include <QString>
#include <optional>
#include <string>

#include "geometry/RegionStatement.h"

namespace korvale {

struct ResultsData;
struct DatasetScene;

struct AnalysedRegion {
    std::optional<RegionStatement> statement;
    std::string note;  // why there is none (no file, another run's, unreadable)
};

AnalysedRegion ReadAnalysedRegion(const ResultsData& results);

// "Region analysed: ..." and a "Warning: ..." line per warning, or the note.
QString RegionNoteText(const AnalysedRegion& region);

// Draws the analysed prism or cylinder in the scene instead of the stated
// bounds or the hull, and says so in its caption; a hull region keeps the
// scene's hull outline under the caption of the region analysed.
void ShowAnalysedRegion(DatasetScene& scene, const RegionStatement& region);

}  // namespace korvale
