#pragma once
// JSON members of the export that come from beside the results file's
// tables: the parameters with their types, and the region analysed.
#include <QJsonObject>
#include <string>
#include <utility>
#include <vector>

#include "cli/OrderedJson.h"
#include "geometry/RegionStatement.h"

namespace korvale {

// "key": value per parameter in the file's order, typed by its setting: booleans true/false,
// whole numbers and reals as numbers; a key the settings table does not
// know, or a text its type cannot read, stays a string.
OrderedJsonObject TypedParameters(
    const std::vector<std::pair<std::string, std::string>>& parameters);

// The "region" member: kind, chosen, centre, dimensions, volume (cm, cm³),
// hull_volume, stated_bounds, stated_volume, crystals, outside_stated_bounds,
// warnings, summary; missing numbers are null.
QJsonObject RegionJson(const RegionStatement& region);

}  // namespace korvale
