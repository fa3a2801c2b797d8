/*
 * Reads crystals from a table or a label image and writes them as an Integrate file.
 * ReadImportSource picks the importer and returns an ImportedDataset; WriteImportedIntegrate
 * checks it, copies its crystals into a CrystalArray, wraps that in a BoundingBox and writes it
 * out. The title ties the two files together: it is built from the source's name, and IsImportOf
 * later compares it with a file's first line.
 */
#include "import/Import.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <limits>

#include "core/Format.h"
#include "crystals/CrystalArray.h"
#include "geometry/BoundingBox.h"
#include "import/ImportError.h"
#include "import/LabelImage.h"
#include "import/TableImport.h"
#include "io/IntegrateReader.h"
#include "io/IntegrateWriter.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

std::string Extension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // A slash after the last dot means the dot belongs to a directory: "runs.v2/cells" has no
    // extension.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The first bytes of a TIFF or BigTIFF file, in either byte order.
bool StartsLikeTiff(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    if (!in.read(head, 4)) return false;
    const bool little =
        head[0] == 'I' && head[1] == 'I' && (head[2] == 42 || head[2] == 43) && head[3] == 0;
    const bool big =
        head[0] == 'M' && head[1] == 'M' && head[2] == 0 && (head[3] == 42 || head[3] == 43);
    return little || big;
}

// Words the Integrate reader looks for in a description.
bool HasReaderKeyword(const std::string& text) {
    for (const char* word : {"Qd", "diffusion", "interface", "heat flow", "pdf"})
        if (text.find(word) != std::string::npos) return true;
    return false;
}

// The name with line breaks and other control characters as spaces.
std::string OneLine(const std::string& text) {
    std::string s = text;
    // The unsigned cast keeps bytes from 0x80 up, and with them UTF-8 names, from counting as
    // control characters where char is signed.
    for (char& c : s)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return s;
}

}  // namespace

bool IsImportSource(const std::string& path) {
    const std::string ext = Extension(path);
    return ext == "csv" || ext == "tsv" || ext == "tif" || ext == "tiff";
}

ImportedDataset ReadImportSource(const std::string& path, const ImportOptions& options) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw ImportError(path + ": no such file");
    // The first bytes are looked at too, so a TIFF under another name still goes to the image
    // importer. Every other file is taken as a table, whatever its extension.
    if (IsTiffPath(path) || StartsLikeTiff(path)) return ImportLabelImage(path, options);
    return ImportTableFile(path, options);
}

std::string DefaultIntegratePath(const std::string& source) {
    const std::size_t dot = source.rfind('.');
    const std::size_t slash = source.rfind('/');
    // A dot before the last slash is part of a directory name, so "runs.v2/cells" gives
    // "runs.v2/cells.Int" while "runs/cells.tif" gives "runs/cells.Int". Sources that differ only
    // in extension share one output path.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return source + ".Int";
    return source.substr(0, dot) + ".Int";
}

std::string ImportTitle(const std::string& source) {
    return "Korvale import of " + OneLine(LastPathComponent(source));
}

std::string ImportDescription(const ImportedDataset& d) {
    std::string name = OneLine(LastPathComponent(d.source));
    // A file name such as "pdf_run.csv" holds one of the reader's words by chance, so the
    // description points to the title, which still carries the name.
    if (HasReaderKeyword(name)) name = "the source named in the title";
    std::string text = "Crystals from " + name + " (" + d.kind;
    if (d.kind == "label image")
        text += ", " + std::to_string(d.voxelsPerAxis[0]) + " x " +
                std::to_string(d.voxelsPerAxis[1]) + " x " + std::to_string(d.voxelsPerAxis[2]) +
                " voxels";
    text += "): " + d.conversion + "; lengths in cm; region: " +
            (d.boxHigh ? std::string("the image's box") : std::string("the convex hull"));
    return OneLine(text);
}

// Compares the first line, less a trailing carriage return, with the title made from source. A
// file that cannot be read or is empty gives false.
bool IsImportOf(const std::string& path, const std::string& source) {
    std::ifstream in(path);
    std::string first;
    if (!std::getline(in, first)) return false;
    if (!first.empty() && first.back() == '\r') first.pop_back();
    return first == ImportTitle(source);
}

void WriteImportedIntegrate(const ImportedDataset& d, const std::string& out, bool force) {
    std::error_code ec;
    // With force off, an existing file stops the import before anything else is checked. The
    // output object is created only after all the checks on the dataset have passed.
    if (!force && std::filesystem::exists(out, ec))
        throw ImportError(out + ": exists already; give --force to replace it");
    if (d.crystals.empty())
        throw ImportError(d.source + ": no crystals to write" +
                          (d.dropped.empty() ? std::string() : " (all were dropped)"));
    if (d.crystals.size() > static_cast<std::size_t>(kMaxIntegrateCrystals))
        throw ImportError(d.source + ": " + std::to_string(d.crystals.size()) +
                          " crystals, more than an Integrate file holds");

    auto xls = std::make_unique<CrystalArray>(d.crystals.size());
    for (const ImportedCrystal& c : d.crystals) {
        // Labels are checked before the cast below, which would otherwise turn a label such as
        // 2147483648 into a different id.
        if (c.label > std::numeric_limits<std::int32_t>::max() ||
            c.label < std::numeric_limits<std::int32_t>::min())
            throw ImportError(d.source + ": label " + std::to_string(c.label) +
                              " does not fit the Integrate file's 32-bit crystal ids");
        Crystal xl;
        xl.center = Point3DFloat(c.x, c.y, c.z);
        xl.r = c.r;
        xl.id = static_cast<std::int32_t>(c.label);
        xls->PushXl(xl);
    }
    // The image's box runs from the origin to boxHigh. It has to be set on the array now, since
    // the array is handed over to region next.
    if (d.boxHigh) {
        xls->boundsKind = 1;
        xls->boundsLow = Point3DFloat(0, 0, 0);
        xls->boundsHigh = Point3DFloat((*d.boxHigh)[0], (*d.boxHigh)[1], (*d.boxHigh)[2]);
    }
    BoundingBox region(std::move(xls));
    // Without a stated box this is skipped, and the description names the convex hull as the
    // region.
    if (d.boxHigh) region.SetToStatedPrism();
    // Lengths of micrometre voxels in cm need more places than the
    // format's usual five.
    stringFile file(true, out);
    writeIntegrateFile(region, file, ImportTitle(d.source), ImportDescription(d), nullptr,
                       IntegrateDigits{8, 8, 12});
    file.writeOrThrow();
}

}  // namespace korvale
