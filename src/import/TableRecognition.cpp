/*
 * Works out from a table's header which columns hold the label, centre and size, and how their
 * values are to be read. RecogniseTable tries the columns named in the options first, then one
 * recogniser per known tool, and takes the first layout it gets. A recogniser returns nothing
 * unless all three of its centre columns are there, but may return a layout without a size, which
 * RecogniseTable then refuses. No cell is read here; the layout's flags, shift and unit tell
 * ImportTable how to convert the values.
 */
#include "import/TableRecognition.h"

#include <cctype>
#include <optional>
#include <regex>

#include "import/ImportError.h"
#include "import/Units.h"

namespace korvale {

// Repeats by hand the column names that the recognisers below look for, so a change to one needs
// the same change in the other.
const char* const kRecognisedTablesText =
    R"(Tables recognised by their header (CSV or TSV):
  scikit-image regionprops_table: label, centroid-0, centroid-1, centroid-2 (z, y, x
    voxel indices) and area or num_pixels (voxel count) or equivalent_diameter or
    equivalent_diameter_area (voxels). Needs --voxel-size and --unit. Centres
    move by half a voxel (index i is the voxel centre i + 0.5).
  MorphoLibJ Analyze Regions 3D: Label, Centroid.X, Centroid.Y, Centroid.Z,
    Volume (calibrated). Needs --unit.
  3D ImageJ Suite measurements: CX (pix), CY (pix), CZ (pix) (voxel indices) or
    their calibrated forms CX (unit) ..., and Volume (pix) or Volume (unit^3).
    Voxel columns need --voxel-size and --unit; calibrated ones need --unit
    unless the header names a known unit (CX (um), Volume (micron^3)).
  MATLAB regionprops3 with writetable: Centroid_1, Centroid_2, Centroid_3 (x, y,
    z; one-based: MATLAB's 1 is Korvale's 0.5) and Volume (voxels); rows of
    absent labels (Volume 0) are skipped. Needs --voxel-size and --unit.
  Any other table: --x COL --y COL --z COL and one of --radius, --diameter,
    --volume COL (and --label COL). In --unit; with --voxel-size the columns are
    voxel indices and voxel lengths instead.)";

namespace {

// The cast matters: std::tolower is undefined for negative values, which bytes above 127 can be
// where char is signed.
std::string Lower(const std::string& s) {
    std::string out;
    for (char c : s) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The index of the column called `name` (case ignored), or -1.
int Find(const CsvTable& table, const std::string& name) {
    // Both sides are lowered, and when a name occurs twice the first column wins.
    const std::string wanted = Lower(name);
    for (std::size_t i = 0; i < table.header.size(); ++i)
        if (Lower(table.header[i]) == wanted) return static_cast<int>(i);
    return -1;
}

// Find for a column the user asked for: a missing one is an error that names the option and lists
// the header, so that a misspelling is easy to see.
int Need(const CsvTable& table, const std::string& column, const std::string& option,
         const std::string& name) {
    const int index = Find(table, column);
    if (index < 0)
        throw ImportError(name + ": no column \"" + column + "\" (" + option +
                          "); the header has: " + [&] {
                              std::string list;
                              for (const std::string& h : table.header)
                                  list += (list.empty() ? "" : ", ") + h;
                              return list;
                          }());
    return index;
}

// The layout from the options, or nothing when they name neither a centre nor a size column, which
// leaves the table to the recognisers. Once one is named, the rest must be complete.
std::optional<TableLayout> NamedColumns(const CsvTable& table, const ImportOptions& o,
                                        const std::string& name) {
    // A label column alone does not count; RecogniseTable applies it to the recognised layout.
    const bool any = !o.xColumn.empty() || !o.yColumn.empty() || !o.zColumn.empty() ||
                     !o.radiusColumn.empty() || !o.diameterColumn.empty() ||
                     !o.volumeColumn.empty();
    if (!any) return std::nullopt;
    if (o.xColumn.empty() || o.yColumn.empty() || o.zColumn.empty())
        throw ImportError(name + ": --x, --y and --z name the centre columns together");
    // Adds up the true conditions: 0 means no size was named, 2 or 3 that they compete.
    const int sizes = !o.radiusColumn.empty() + !o.diameterColumn.empty() + !o.volumeColumn.empty();
    if (sizes != 1)
        throw ImportError(name +
                          ": name exactly one size column: --radius, --diameter or --volume");
    TableLayout l;
    l.kind = "table";
    l.x = Need(table, o.xColumn, "--x", name);
    l.y = Need(table, o.yColumn, "--y", name);
    l.z = Need(table, o.zColumn, "--z", name);
    if (!o.labelColumn.empty()) l.label = Need(table, o.labelColumn, "--label", name);
    if (!o.radiusColumn.empty()) {
        l.size = Need(table, o.radiusColumn, "--radius", name);
        l.sizeKind = SizeKind::Radius;
    } else if (!o.diameterColumn.empty()) {
        l.size = Need(table, o.diameterColumn, "--diameter", name);
        l.sizeKind = SizeKind::Diameter;
    } else {
        l.size = Need(table, o.volumeColumn, "--volume", name);
        l.sizeKind = SizeKind::Volume;
    }
    // The presence of a voxel size decides for centre and size together: a radius of 4 is 4 voxel
    // lengths with it, and 4 of the user's unit without it.
    l.centresInVoxels = l.sizeInVoxels = o.voxelSize.has_value();
    // Named voxel columns are taken as zero-based.
    l.centreShift = l.centresInVoxels ? 0.5 : 0;
    return l;
}

std::optional<TableLayout> ScikitImage(const CsvTable& table) {
    // The centroid columns follow the array's axes, slowest first, so column 0 is z and column 2
    // is x.
    const int z = Find(table, "centroid-0"), y = Find(table, "centroid-1"),
              x = Find(table, "centroid-2");
    if (x < 0 || y < 0 || z < 0) return std::nullopt;
    TableLayout l;
    l.kind = "scikit-image regionprops_table";
    l.x = x, l.y = y, l.z = z;
    l.label = Find(table, "label");
    // The names are tried in order until one is found: a failed Find puts -1 back into size, which
    // lets the next name have its turn. A count is preferred to the diameters below.
    for (const char* count : {"area", "num_pixels"})
        if (l.size < 0 && (l.size = Find(table, count)) >= 0) l.sizeKind = SizeKind::VoxelCount;
    for (const char* diameter : {"equivalent_diameter_area", "equivalent_diameter"})
        if (l.size < 0 && (l.size = Find(table, diameter)) >= 0) l.sizeKind = SizeKind::Diameter;
    l.centresInVoxels = l.sizeInVoxels = true;
    l.centreShift = 0.5;
    return l;
}

// Calibrated values: the voxel flags and the shift keep their defaults, and as no unit is
// recorded, ImportTable asks for one.
std::optional<TableLayout> MorphoLibJ(const CsvTable& table) {
    const int x = Find(table, "Centroid.X"), y = Find(table, "Centroid.Y"),
              z = Find(table, "Centroid.Z");
    if (x < 0 || y < 0 || z < 0) return std::nullopt;
    TableLayout l;
    l.kind = "MorphoLibJ Analyze Regions 3D table";
    l.x = x, l.y = y, l.z = z;
    l.label = Find(table, "Label");
    l.size = Find(table, "Volume");
    l.sizeKind = SizeKind::Volume;
    return l;
}

std::optional<TableLayout> Matlab(const CsvTable& table) {
    const int x = Find(table, "Centroid_1"), y = Find(table, "Centroid_2"),
              z = Find(table, "Centroid_3");
    if (x < 0 || y < 0 || z < 0) return std::nullopt;
    TableLayout l;
    l.kind = "MATLAB regionprops3 table";
    l.x = x, l.y = y, l.z = z;
    l.label = Find(table, "Label");
    l.size = Find(table, "Volume");
    l.sizeKind = SizeKind::VoxelCount;
    l.centresInVoxels = l.sizeInVoxels = true;
    // The first voxel has index 1 and its centre is at 0.5.
    l.centreShift = -0.5;
    // Makes ImportTable skip rows of size 0 before it looks at their centres.
    l.absentRows = true;
    return l;
}

// "CX (pix)" or "CX (um)": the 3D ImageJ Suite's centre columns, with the
// unit in brackets.
std::optional<TableLayout> ImageJSuite(const CsvTable& table, const std::string& name) {
    // The second group is the unit in both patterns; in the volume pattern the first is the
    // optional "ume", so "Vol (pix)" matches too.
    static const std::regex centre(R"(^C([XYZ]) *\((.*)\)$)", std::regex::icase);
    static const std::regex volume(R"(^Vol(ume)? *\((.*)\)$)", std::regex::icase);
    int axis[3] = {-1, -1, -1};
    std::string units[3];
    int size = -1;
    std::string sizeUnit;
    for (std::size_t i = 0; i < table.header.size(); ++i) {
        std::smatch m;
        if (std::regex_match(table.header[i], m, centre)) {
            // X, Y and Z become 0, 1 and 2. The pattern ignores case, hence the toupper.
            const int a = std::toupper(static_cast<unsigned char>(m[1].str()[0])) - 'X';
            // The pixel form wins when both are present.
            if (axis[a] < 0 || Lower(m[2].str()) == "pix") {
                axis[a] = static_cast<int>(i);
                units[a] = m[2].str();
            }
        } else if (std::regex_match(table.header[i], m, volume)) {
            // As for the centres: the first volume column is kept unless a pixel one follows.
            if (size < 0 || Lower(m[2].str()) == "pix") {
                size = static_cast<int>(i);
                sizeUnit = m[2].str();
            }
        }
    }
    // Volume columns alone do not make the table one of these.
    if (axis[0] < 0 || axis[1] < 0 || axis[2] < 0) return std::nullopt;
    TableLayout l;
    l.kind = "3D ImageJ Suite measurement table";
    l.x = axis[0], l.y = axis[1], l.z = axis[2];
    l.label = Find(table, "Label");
    if (l.label < 0) l.label = Find(table, "Value");
    // A single flag and shift describe all three axes, so they must agree on being in voxels.
    const bool pix = Lower(units[0]) == "pix";
    if ((Lower(units[1]) == "pix") != pix || (Lower(units[2]) == "pix") != pix)
        throw ImportError(name + ": the centre columns mix voxel (pix) and calibrated units");
    l.centresInVoxels = pix;
    l.centreShift = pix ? 0.5 : 0;
    // An unknown unit is not recorded, which makes ImportTable ask for --unit instead of failing
    // on the header's text.
    if (!pix && CentimetresPerUnit(units[0])) l.tableUnit = units[0];
    l.size = size;
    l.sizeKind = SizeKind::Volume;
    // Judged apart from the centres, so voxel centres may come with a calibrated volume.
    // CentimetresPerUnit drops the power, so "micron^3" is known as "micron".
    if (size >= 0) {
        l.sizeInVoxels = Lower(sizeUnit) == "pix";
        if (!l.sizeInVoxels && CentimetresPerUnit(sizeUnit)) l.tableUnit = sizeUnit;
    }
    return l;
}

}  // namespace

TableLayout RecogniseTable(const CsvTable& table, const ImportOptions& options,
                           const std::string& name) {
    // Throws for incomplete options instead of returning nothing, so a half-named table is not
    // passed on to the recognisers.
    std::optional<TableLayout> layout = NamedColumns(table, options, name);
    if (!layout) layout = ScikitImage(table);
    if (!layout) layout = MorphoLibJ(table);
    if (!layout) layout = Matlab(table);
    if (!layout) layout = ImageJSuite(table, name);
    if (!layout)
        throw ImportError(name +
                          ": the table's header is not one Korvale recognises; name its "
                          "columns with --x, --y, --z and --radius, --diameter or --volume.\n" +
                          kRecognisedTablesText);
    // After this check ImportTable can use the size index without testing it, as it does the
    // centre's.
    if (layout->size < 0)
        throw ImportError(name + ": the " + layout->kind +
                          " has no size column (a voxel count, volume or diameter); name one "
                          "with --radius, --diameter or --volume");
    // An empty xColumn means the layout was recognised, because NamedColumns insists on x and sets
    // the label itself. The user's label column then replaces the recognised one.
    if (!options.labelColumn.empty() && options.xColumn.empty())
        layout->label = Need(table, options.labelColumn, "--label", name);
    return *layout;
}

}  // namespace korvale
