/*
 * Turns the rows of an object table into crystals with centres and radii in centimetres.
 * RecogniseTable first decides which columns to read and how; the options then supply the voxel
 * size and unit that the layout leaves open, and missing ones are refused before a row is read.
 * Each row is then checked, scaled and reduced to the radius of a sphere, with CellReader parsing
 * the cells and wording the errors. Rows left out on purpose are counted and reported in the
 * result, while a bad cell ends the whole import.
 */
#include "import/TableImport.h"

#include <cctype>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "core/Format.h"
#include "import/ImportError.h"
#include "import/TableRecognition.h"
#include "import/Units.h"

namespace korvale {

namespace {

struct CellReader {
    const CsvTable& table;
    const std::string& name;
    char decimalComma;  // ',' when a semicolon table writes decimal commas

    std::string Where(const CsvTable::Row& row, int column) const {
        return name + ": row " + std::to_string(row.line) + ", column " +
               std::to_string(column + 1) + " \"" + table.header[static_cast<std::size_t>(column)] +
               "\"";
    }

    // The cell as a number (not-a-number and infinities too); nothing for
    // text that is not one number.
    std::optional<double> Number(const CsvTable::Row& row, int column) const {
        std::string text = row.cells[static_cast<std::size_t>(column)];
        // "12,5" becomes "12.5"; a cell that already has a point is left as it is.
        if (decimalComma && text.find('.') == std::string::npos)
            for (char& c : text)
                if (c == ',') c = '.';
        std::size_t used = 0;
        const std::optional<double> v = ParseDoubleC(text, &used);
        // The number must fill the whole cell, so "12 um" is refused, and so is white space in
        // front of it.
        if (!v || used != text.size() || text.empty() ||
            std::isspace(static_cast<unsigned char>(text[0])))
            return std::nullopt;
        return v;
    }

    // Number lets not-a-number and infinities through, which allows a separate message here for
    // text and for values that are not finite.
    double Finite(const CsvTable::Row& row, int column) const {
        const std::optional<double> v = Number(row, column);
        const std::string& text = row.cells[static_cast<std::size_t>(column)];
        if (!v) throw ImportError(Where(row, column) + ": \"" + text + "\" is not a number");
        if (!std::isfinite(*v))
            throw ImportError(Where(row, column) + ": \"" + text + "\" is not a finite number");
        return *v;
    }
};

// Solves V = 4/3 pi r^3 for r: a volume of 4.18879 gives a radius of 1.
double SphereRadius(double volume) { return std::cbrt(3 * volume / (4 * std::numbers::pi)); }

const char* SizeWords(SizeKind kind) {
    switch (kind) {
        case SizeKind::VoxelCount:
            return "voxel count";
        case SizeKind::Volume:
            return "volume";
        case SizeKind::Radius:
            return "radius";
        case SizeKind::Diameter:
            return "diameter";
    }
    return "size";
}

}  // namespace

ImportedDataset ImportTable(const CsvTable& table, const ImportOptions& options,
                            const std::string& name) {
    const TableLayout layout = RecogniseTable(table, options, name);
    if (options.dropBorderLabels)
        throw ImportError(name +
                          ": --drop-border-labels needs a label image; a table does not "
                          "say which objects touch the image's faces");

    ImportedDataset out;
    out.source = name;
    out.kind = layout.kind;
    // One voxel-based quantity is enough to need the voxel size, even if the other is calibrated.
    const bool inVoxels = layout.centresInVoxels || layout.sizeInVoxels;
    if (inVoxels && !options.voxelSize)
        throw ImportError(name + ": the " + layout.kind +
                          " gives voxel coordinates; give the voxel size and its unit with "
                          "--voxel-size S[,SY,SZ] --unit um|mm|cm|m");
    // The user's unit wins over the one in the header. It applies to the voxel size and to
    // calibrated columns alike, so a single factor f serves both.
    std::string unit = !options.unit.empty() ? options.unit : layout.tableUnit;
    if (unit.empty())
        throw ImportError(name + ": the " + layout.kind +
                          " does not say its unit; give it with --unit um|mm|cm|m" +
                          (inVoxels ? " (the unit of --voxel-size)" : ""));
    const std::optional<double> perUnit = CentimetresPerUnit(unit);
    if (!perUnit) throw ImportError(name + ": unknown unit \"" + unit + "\" (use um, mm, cm or m)");
    const double f = *perUnit;
    out.unit = ShortUnitName(unit);
    // The size of 1 stands in only when nothing is in voxels, and then no result is scaled by it.
    const VoxelSize voxel = options.voxelSize.value_or(VoxelSize{1, 1, 1});
    if (inVoxels) out.voxelSize = voxel;

    // Records how each column was read, for the user to check. The flag selects the given word
    // instead of the unit, which is why the label passes true with "integer".
    auto columnWords = [&](const char* what, int column, bool voxels, const char* voxelWord) {
        out.columns.push_back(std::string(what) + ": " +
                              table.header[static_cast<std::size_t>(column)] + " (" +
                              (voxels ? voxelWord : out.unit.c_str()) + ")");
    };
    if (layout.label >= 0) columnWords("label", layout.label, true, "integer");
    const char* indexWord = layout.centreShift < 0 ? "one-based voxel index" : "voxel index";
    columnWords("x", layout.x, layout.centresInVoxels, indexWord);
    columnWords("y", layout.y, layout.centresInVoxels, indexWord);
    columnWords("z", layout.z, layout.centresInVoxels, indexWord);
    out.columns.push_back(std::string(SizeWords(layout.sizeKind)) + ": " +
                          table.header[static_cast<std::size_t>(layout.size)] + " (" +
                          (layout.sizeInVoxels
                               ? "voxels"
                               : out.unit + (layout.sizeKind == SizeKind::Volume ? "^3" : "")) +
                          ")");

    // Only a semicolon table can hold decimal commas; the zero character switches the replacement
    // off.
    const CellReader cells{table, name, table.separator == ';' ? ',' : '\0'};
    // Label to the line it was first read from, for the message about repeats.
    std::unordered_map<std::int64_t, std::size_t> labelRows;
    std::size_t absent = 0, small = 0;
    // Each edge is scaled by f, hence its cube: voxels of 2 x 2 x 5 um are 20 um^3, or 2e-11 cm^3.
    const double voxelVolume = voxel[0] * voxel[1] * voxel[2] * f * f * f;
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        const CsvTable::Row& row = table.rows[r];
        ImportedCrystal xl;
        if (layout.label >= 0) {
            // Labels are parsed as doubles, so "7.0" passes. The limit lies just below 2^53, up to
            // which doubles hold every integer exactly; not-a-number fails the floor comparison
            // and infinity the limit.
            const std::optional<double> label = cells.Number(row, layout.label);
            if (!label || *label != std::floor(*label) || std::fabs(*label) > 9.0e15)
                throw ImportError(cells.Where(row, layout.label) + ": \"" +
                                  row.cells[static_cast<std::size_t>(layout.label)] +
                                  "\" is not an integer label");
            xl.label = static_cast<std::int64_t>(*label);
        } else {
            // Counts all rows, so rows skipped below do not shift the numbers of later ones.
            xl.label = static_cast<std::int64_t>(r + 1);
        }

        // Has to come before the centre is read, since an absent label may have no finite centre
        // and Finite would throw.
        if (layout.absentRows) {
            const std::optional<double> size = cells.Number(row, layout.size);
            if (size && *size == 0) {
                ++absent;
                continue;
            }
        }
        const double cx = cells.Finite(row, layout.x), cy = cells.Finite(row, layout.y),
                     cz = cells.Finite(row, layout.z);
        const double size = cells.Finite(row, layout.size);
        if (size <= 0)
            throw ImportError(cells.Where(row, layout.size) + ": " +
                              row.cells[static_cast<std::size_t>(layout.size)] +
                              " is not a positive size");
        // Done before the minimum size is applied, so a label dropped as too small still clashes
        // with a later repeat. emplace keeps the first row's line.
        if (auto [at, fresh] = labelRows.emplace(xl.label, row.line); !fresh)
            throw ImportError(name + ": row " + std::to_string(row.line) + ": label " +
                              std::to_string(xl.label) + " repeats the label of row " +
                              std::to_string(at->second));

        // The shift is in voxels and so is added before scaling. With 2 um voxels, zero-based
        // index 9 gives 9.5 * 2 * 1e-4 = 0.0019 cm, and one-based index 10 gives the same.
        if (layout.centresInVoxels) {
            xl.x = (cx + layout.centreShift) * voxel[0] * f;
            xl.y = (cy + layout.centreShift) * voxel[1] * f;
            xl.z = (cz + layout.centreShift) * voxel[2] * f;
        } else {
            xl.x = cx * f, xl.y = cy * f, xl.z = cz * f;
        }
        if (layout.sizeInVoxels) {
            // Radii and diameters in voxel lengths become a number of voxels first, because voxels
            // with unequal edges have no single length to multiply by. A diameter of 2 is pi / 6 *
            // 8, about 4.19 voxels.
            double voxels = size;
            if (layout.sizeKind == SizeKind::Radius)
                voxels = 4 * std::numbers::pi / 3 * size * size * size;
            else if (layout.sizeKind == SizeKind::Diameter)
                voxels = std::numbers::pi / 6 * size * size * size;
            if (layout.sizeKind == SizeKind::VoxelCount) {
                // The rounded count is stored and compared with the minimum; the radius below uses
                // the unrounded size.
                xl.voxels = static_cast<std::uint64_t>(std::llround(size));
                if (xl.voxels < options.minVoxels) {
                    ++small;
                    continue;
                }
            }
            xl.r = SphereRadius(voxels * voxelVolume);
        } else if (layout.sizeKind == SizeKind::Radius) {
            xl.r = size * f;
        } else if (layout.sizeKind == SizeKind::Diameter) {
            xl.r = size / 2 * f;
        } else {
            // The volume is scaled by f cubed before the root: 1000 um^3 is 1e-9 cm^3, a radius of
            // about 6.2e-4 cm.
            xl.r = SphereRadius(size * f * f * f);
        }
        out.crystals.push_back(xl);
    }
    if (absent)
        out.dropped.push_back(std::to_string(absent) + (absent == 1 ? " row" : " rows") +
                              " of labels absent from the image (volume 0)");
    if (small)
        out.dropped.push_back(std::to_string(small) + (small == 1 ? " label" : " labels") +
                              " with fewer than " + std::to_string(options.minVoxels) +
                              " voxels (--min-voxels)");

    std::string conversion;
    // Voxel centres have a shift of either 0.5 or -0.5, so two wordings cover them.
    if (inVoxels) {
        conversion = "voxel size " + VoxelSizeText(voxel) + " " + out.unit;
        if (layout.centresInVoxels)
            conversion += layout.centreShift > 0
                              ? ", centres moved by half a voxel from voxel indices"
                              : ", centres moved back by half a voxel from one-based indices";
    } else {
        conversion = "values in " + out.unit;
    }
    conversion += layout.sizeKind == SizeKind::Radius || layout.sizeKind == SizeKind::Diameter
                      ? std::string(", radius from the ") + SizeWords(layout.sizeKind)
                      : std::string(", radius of the sphere of equal volume");
    out.conversion = conversion;
    return out;
}

ImportedDataset ImportTableFile(const std::string& path, const ImportOptions& options) {
    return ImportTable(ReadCsvFile(path), options, path);
}

}  // namespace korvale
