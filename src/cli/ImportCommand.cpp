/*
 * Turns object tables and TIFF label images into Integrate files, for the import command and for
 * sources listed among a run's datasets. The option functions bind command-line values to an
 * ImportRequest, which must be filled by parsing before an import starts. ImportSource then
 * resolves the options, reads the source, writes the result and reports it, turning exceptions
 * into a message and an exit status. ImportRunSources calls it once per source and swaps the
 * dataset's path for the new file.
 */
#include "cli/ImportCommand.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "cli/ExitStatus.h"
#include "core/Format.h"
#include "import/Import.h"
#include "import/ImportError.h"
#include "import/TableRecognition.h"
#include "import/Units.h"

namespace korvale {

namespace {

constexpr const char* kImportFooter = R"(
Label images: multi-page TIFF or BigTIFF stacks of unsigned 8-, 16- or 32-bit
labels (uncompressed, LZW, Deflate, PackBits); label 0 is background. x is the
column, y the row, z the page; voxel (i, j, k) spans [i, i+1) x [j, j+1) x
[k, k+1) before scaling, so its centre is i + 0.5 (scikit-image reports i).
Each label becomes a crystal at its voxel-count centroid with the radius of
the sphere of its volume. The voxel size is --voxel-size (in --unit), else the
ImageJ calibration (spacing= and unit= in the description, the resolution
tags for x and y). The region is the image's box, from 0 to its size along
each axis; with --region hull no bounds are written and the convex hull of
the centres is the region.

%TABLES%

Coordinates and radii are written in cm. Without --out the Integrate file
lands beside the source as <source stem>.Int; an existing file is replaced
only with --force. On any error nothing is written.

Exit status: 0 done, 1 the source could not be imported, 2 usage error.)";

// Works on a copy of the options and leaves the request as it was given. Texts that need checking
// are checked here, before the source is opened, so a mistake in them ends as a usage error.
ImportOptions Resolve(ImportRequest& request) {
    ImportOptions options = request.options;
    if (!request.voxelSize.empty()) {
        try {
            options.voxelSize = ParseVoxelSize(request.voxelSize);
        } catch (const std::invalid_argument& e) {
            // Thrown anew as UsageError so that the message names the option and ImportSource
            // returns the usage status instead of the general one.
            throw UsageError("--voxel-size " + request.voxelSize + ": " + e.what());
        }
    }
    // An empty unit means that none was given and is passed on unchecked.
    if (!options.unit.empty() && !CentimetresPerUnit(options.unit))
        throw UsageError("--unit " + options.unit + ": use um, mm, cm or m");
    options.hullRegion = request.region == "hull";
    return options;
}

// A progress line on a terminal while a label image is read.
std::function<void(double)> ProgressLine(const Terminal& terminal, const std::string& source,
                                         bool quiet) {
    // The empty function turns progress off. Without a terminal the carriage returns would only
    // clutter a redirected error stream.
    if (quiet || !terminal.errIsTerminal) return {};
    // The last percentage lives behind a shared pointer because std::function may copy the
    // callback; all copies then share one value. It starts at -1 so that 0% is printed too.
    auto last = std::make_shared<int>(-1);
    // The terminal is captured by reference, so the callback must not outlive it. The source name
    // is copied.
    return [&terminal, source, last](double fraction) {
        // The fraction is cut to a whole percentage: 0.257 gives 25, and a following 0.259 prints
        // nothing because the number is unchanged.
        const int percent = static_cast<int>(fraction * 100);
        if (percent == *last) return;
        *last = percent;
        terminal.err << "\rReading " << source << ": " << percent << "%" << std::flush;
        // The line feed comes only with 100%, so until then the same line is overwritten and later
        // output starts on a fresh one.
        if (percent >= 100) terminal.err << '\n';
    };
}

void Report(const ImportedDataset& d, const std::string& out, const Terminal& terminal) {
    std::ostream& o = terminal.out;
    o << "Read " << d.source << " (" << d.kind << ")\n";
    for (const std::string& column : d.columns) o << "  " << column << '\n';
    o << "Conversion: " << d.conversion << '\n';
    for (const std::string& dropped : d.dropped) o << "Dropped: " << dropped << '\n';
    // The upper corner doubles as the size because the box starts at 0 on each axis. An unset
    // corner stands for the hull region.
    if (d.boxHigh)
        o << "Region: the image's box, from 0 to " << ShortestDecimal((*d.boxHigh)[0]) << " x "
          << ShortestDecimal((*d.boxHigh)[1]) << " x " << ShortestDecimal((*d.boxHigh)[2])
          << " cm\n";
    else
        o << "Region: the convex hull of the crystal centres (no bounds written)\n";
    o << "Wrote " << out << ": " << d.crystals.size()
      << (d.crystals.size() == 1 ? " crystal\n" : " crystals\n") << std::flush;
}

}  // namespace

std::string ImportHelpText() {
    std::string text = kImportFooter;
    // 8 is the length of the %TABLES% marker. The marker must stay in the footer: without it find
    // returns npos and replace throws std::out_of_range.
    text.replace(text.find("%TABLES%"), 8, kRecognisedTablesText);
    return text;
}

// CLI11 keeps references to the request's members and writes to them while parsing, so the request
// must live at least until parsing is done. The import command adds these same options through
// this function, so a change here reaches both commands.
void AddImportOptions(CLI::App& command, ImportRequest& request) {
    const std::string group = "Import (tables and label images)";
    // Shortens the declaration of plain text options. Options with a check or another value type
    // are written out in full below.
    auto add = [&](const char* name, std::string& into, const char* type, const char* what) {
        command.add_option(name, into, what)->type_name(type)->group(group);
    };
    add("--voxel-size", request.voxelSize, "S[,SY,SZ]",
        "Voxel size in --unit (one value or x,y,z); replaces an image's own calibration");
    command
        .add_option("--unit", request.options.unit, "Unit of --voxel-size or of a calibrated table")
        ->type_name("um|mm|cm|m")
        ->group(group);
    add("--x", request.options.xColumn, "COL", "Table column of the centre's x");
    add("--y", request.options.yColumn, "COL", "Table column of the centre's y");
    add("--z", request.options.zColumn, "COL", "Table column of the centre's z");
    add("--label", request.options.labelColumn, "COL", "Table column of the label (crystal id)");
    add("--radius", request.options.radiusColumn, "COL", "Table column of the radius");
    add("--diameter", request.options.diameterColumn, "COL", "Table column of the diameter");
    add("--volume", request.options.volumeColumn, "COL",
        "Table column of the volume (the radius is that of the sphere of equal volume)");
    command
        .add_option("--min-voxels", request.options.minVoxels,
                    "Drop labels of fewer than N voxels (reported)")
        ->type_name("N")
        ->group(group);
    command
        .add_flag("--drop-border-labels", request.options.dropBorderLabels,
                  "Drop labels touching the image's faces (reported)")
        ->group(group);
    // The check accepts exactly these two words, so Resolve can treat whatever is not hull as the
    // box. The validator's description is emptied because CLI11 would otherwise append it to the
    // type name in the help.
    command
        .add_option("--region", request.region,
                    "box: the image's box is the stated region (default); hull: no bounds, "
                    "the convex hull is the region")
        ->type_name("box|hull")
        ->check(CLI::IsMember({"box", "hull"}).description(""))
        ->group(group);
}

CLI::App* AddImportCommand(CLI::App& app, ImportRequest& request) {
    CLI::App* command = app.add_subcommand(
        "import", "Write an object table (CSV/TSV) or a TIFF label image as an Integrate file");
    command->add_option("SOURCE", request.source, "The table (.csv, .tsv) or label image (.tif)")
        ->type_name("FILE")
        ->required();
    command->add_option("--out", request.out, "The Integrate file (default: <source stem>.Int)")
        ->type_name("FILE.Int");
    command->add_flag("--force", request.force, "Replace an existing output file");
    // The range is checked only for a value that was given; without the option, threads keeps the
    // default set in ImportOptions.
    command
        ->add_option("--jobs", request.options.threads,
                     "Threads reading a label image (default: one per processor core)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024).description(""));
    command->add_flag("--quiet", request.quiet, "Print nothing but errors");
    AddImportOptions(*command, request);
    command->footer(ImportHelpText());
    return command;
}

int ImportSource(ImportRequest request, const Terminal& terminal) {
    try {
        ImportOptions options = Resolve(request);
        const std::string out =
            request.out.empty() ? DefaultIntegratePath(request.source) : request.out;
        // Checked before reading, so that an existing file stops the import before a long read of
        // a large image. The force flag is handed to the writer as well.
        if (!request.force && std::filesystem::exists(out))
            throw ImportError(out + ": exists already; give --force to replace it");
        options.progress = ProgressLine(terminal, request.source, request.quiet);
        // Reading is complete before writing begins, so an exception from the reader skips the
        // write and the report.
        const ImportedDataset dataset = ReadImportSource(request.source, options);
        WriteImportedIntegrate(dataset, out, request.force);
        if (!request.quiet) Report(dataset, out, terminal);
        return kExitCompleted;
    } catch (const UsageError& e) {
        // Handled apart from other exceptions so that a wrong option value returns kExitUsage and
        // a failed import kExitError.
        terminal.err << "korvale import: " << e.what() << '\n';
        return kExitUsage;
    } catch (const std::exception& e) {
        terminal.err << "korvale import: " << e.what() << '\n';
        return kExitError;
    }
}

int ImportRunSources(std::vector<std::string>& datasets, ImportRequest request,
                     const Terminal& terminal) {
    for (std::string& dataset : datasets) {
        if (!IsImportSource(dataset)) continue;
        // A fresh copy for each source keeps a force granted for one file from carrying over to
        // the next.
        ImportRequest one = request;
        one.source = dataset;
        one.out = DefaultIntegratePath(dataset);
        // The file of an earlier import of this source is replaced by this one.
        one.force = request.force || IsImportOf(one.out, dataset);
        // ImportSource has already printed the message, so only the status is passed on, and the
        // first failure ends the loop.
        const int status = ImportSource(one, terminal);
        if (status != kExitCompleted) return status;
        // The path is swapped only after success, so a failed source keeps its own name in the
        // list.
        dataset = one.out;
    }
    return kExitCompleted;
}

}  // namespace korvale
