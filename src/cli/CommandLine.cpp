/*
 * Turns the arguments of `korvale` into a call of one command function and returns its exit
 * status. The two-argument entry wraps the process's own streams in a Terminal and passes it to
 * the three-argument one, which does the rest. There the options are tied to local variables
 * first, then a misspelt command word is caught, then app.parse fills the variables, and only
 * after that are they read and handed to a command. Messages go to the given Terminal, so a caller
 * can supply other streams.
 */
#include "cli/CommandLine.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>

#include "cli/CommandSuggestion.h"
#include "cli/ExitStatus.h"
#include "cli/ExportCommand.h"
#include "cli/ImportCommand.h"
#include "cli/PlotCommand.h"
#include "cli/RunCommand.h"
#include "cli/SettingsCommand.h"
#include "cli/SummaryCommand.h"

#ifndef KORVALE_VERSION_TEXT
// A definition given by the build wins; without one `korvale --version` prints "korvale unknown".
#define KORVALE_VERSION_TEXT "unknown"
#endif

namespace korvale {

namespace {

// Raw text, printed with its line breaks and quotes as typed. Nothing ties it to the code: a
// changed default, file name or exit status has to be changed here by hand as well.
constexpr const char* kRunFooter = R"(
Each DATASET is an Integrate file, or a table (.csv, .tsv) or TIFF label image
(.tif) that is first imported to <stem>.Int beside it with the import options
(see `korvale import --help`; an earlier import of the same source is replaced,
any other existing file only with --force). The datasets are analysed in the order given,
with the stored settings (see `korvale settings list`); --settings and then each
--set replace some of them for this run only and are never written to the store.
After an error in one dataset no further dataset starts; with --jobs 1 the
remaining ones are therefore not analysed.

With --jobs N up to N datasets are analysed at the same time (by default one per
processor core). Each is analysed exactly as it would be alone, so its reports do
not depend on N. They start in the order given; those already started when an
error or a stop comes run to their end (a stop ends them at their next step).
Their progress lines and alerts then begin with "[DATASET]".

Reports land beside each dataset: NAME.Korvale (the results) and, when their
settings ask for them, the size distributions NAME.MeanCSD, .MaxCSD, .LogCSD,
.NNCSD, .RegCSD and the hull export NAME_bbox.txt; with --distance-functions also
NAME.GFJ (G, F and J with envelopes; the desktop program's check box for it does
not apply to `korvale run`). Whenever envelopes are simulated, NAME.GlobalTests
holds a global envelope test (ERL, MAD and DCLF) of every curve with envelopes,
from the same simulations, and NAME.GlobalBands the curves' 95 % global
envelopes; the curves whose global test departs from randomness at the 5 % level
are named at the end. The files written are listed at the end. With
verbose=YES each dataset also gets a run log, DATASET_Log.txt, in the --log-dir
folder (default: $XDG_DESKTOP_DIR, else ~/Desktop).
With doShave=YES a shave analysis runs instead of a plain one.

A region drawn around the data (the convex hull of the centres, sampleShape=0
without stated bounds, or a prism or cylinder fitted around them,
exscribedPrimitive=YES) has crystals on its boundary by construction: the hull's
vertices, the extreme centres of a fitted prism or cylinder. Given the region,
a random sample's other crystals are uniform in it, so the envelope
simulations keep those crystals where they are and place only the others, and
a centre on a hull's boundary counts as inside. --move-boundary-crystals
places them all at random as earlier versions did; in a hull that makes the
simulations' interior denser than the data's, so that random patterns are
called structured.

Progress goes to stderr: a live bar on a terminal, one line per phase otherwise
(each phase once, not once per simulation, and during the envelope simulations
a counter with the percent done at most every 5 seconds).
Alerts are printed as "TITLE: message". A question is asked on the terminal;
without one its default answer is taken. A dataset's reports are replaced
together once all are written: a dataset that fails or is stopped keeps all its
old reports. Ctrl-C, or a SIGTERM (as a batch scheduler sends at a job's time
limit), stops the run cleanly at the next step (the dataset being analysed
keeps its old reports, unless they were already being put in place: then it is
done; no temporary file is left); a second one quits at once with status 130
(143 after a SIGTERM), leaving every dataset's reports all old or all new (a
kill in the moment of their renaming is finished by the next run on the
dataset). A second run on a dataset that is being analysed waits for the first. Datasets
whose reports would have the same names, or whose names hold a line break, are
refused before anything is written. A dataset that fails does not end the
batch: the others are analysed, and the run ends naming each failed dataset
and why.

Exit status: 0 the run completed, 1 it ended after an error (or a dataset
failed), 2 usage error, 3 the run was stopped.)";

// Shown for `settings` and for its subcommands, so it has to hold for all four of them. The
// statuses repeat the values of ExitStatus.h.
constexpr const char* kSettingsFooter = R"(
The settings are kept per user in $XDG_CONFIG_HOME/Korvale/Korvale.conf (usually
~/.config/Korvale/Korvale.conf), shared with the desktop program. Booleans are
written YES or NO (true/false and numbers are read too); integers and reals in
plain decimal, the reals at single precision.

Exit status: 0 done, 1 the store could not be read or written, 2 usage error
(an unknown key, a value that its setting cannot read, or one that does not
fit it: beyond its 16 or 32 bits, a real that is not finite at single
precision, a choice outside its listed values, a fraction for a whole-number
setting, or a value outside the range its meaning allows, such as a percentage
above 100 or a count below 1; the README's "Setting limits" lists them).)";

// The existing-file check without its note in the help's type column.
CLI::Validator ExistingFile() { return CLI::Validator(CLI::ExistingFile).description(""); }

// Asks stderr for the width, since that is where the live bar is drawn; stdout may well be
// redirected to a file while the bar is visible. The call fails when stderr is no terminal, and
// some terminals report a width of 0: both give 80, so the result is at least 1.
int TerminalColumns() {
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
    return 80;
}

}  // namespace

// The streams are passed by position. The two isatty answers are for stdin, where a question is
// answered, and stderr, where progress goes; `korvale export a.Korvale --format csv > a.csv`
// changes neither of them.
int RunCommandLine(int argc, char** argv) {
    Terminal terminal{std::cin,
                      std::cout,
                      std::cerr,
                      isatty(STDIN_FILENO) == 1,
                      isatty(STDERR_FILENO) == 1,
                      TerminalColumns()};
    return RunCommandLine(argc, argv, terminal);
}

// CLI11 keeps references to the variables given to add_option and add_flag and writes to them
// during app.parse. Each variable therefore has to be declared in this function's own scope, not
// in an inner block, and holds its initial value until the parse.
int RunCommandLine(int argc, char** argv, const Terminal& terminal) {
    CLI::App app{"Korvale: spatial statistics of crystal populations measured in 3-D rock volumes.",
                 "korvale"};
    // Zero commands have to pass the parser, or `korvale --version` would be refused; a bare
    // `korvale` is dealt with at the end of this function. The maximum of one is what lets the
    // dispatch below test the commands in any order.
    app.require_subcommand(0, 1);
    bool showVersion = false;
    app.add_flag("--version", showVersion, "Print the version and exit");
    // Set before the commands are added, because CLI11 copies the footer into a subcommand when it
    // is created. A command that sets no footer of its own shows this one.
    app.footer("\nRun `korvale COMMAND --help` for the options of a command.");

    // korvale run
    RunRequest run;
    // This initial value is the default when --bounds-error is absent. The parser only lets the
    // three listed words through, and the result is copied into run.host after the parse.
    std::string boundsError = "ask";
    CLI::App* runCommand = app.add_subcommand(
        "run", "Analyse one or more Integrate datasets (or tables and label images)");
    // The file check is part of parsing, so one missing dataset among many ends the command with
    // status 2 before any of them is imported or analysed.
    runCommand->add_option("DATASET", run.datasets, "Integrate files to analyse, in order")
        ->type_name("FILE")
        ->required()
        ->check(ExistingFile());
    runCommand
        ->add_option("--holes", run.holes,
                     "Integrate file of spherical holes to leave out of every sample")
        ->type_name("FILE")
        ->check(ExistingFile());
    // Without allow_extra_args(false) a repeatable option takes all the plain words that follow
    // it: in `--set verbose=YES a.Int` the dataset a.Int would be read as a second setting, and
    // DATASET would be reported missing.
    runCommand
        ->add_option(
            "--set", run.sets,
            "Use VALUE for setting KEY in this run only (repeatable; wins over --settings)")
        ->type_name("KEY=VALUE")
        ->allow_extra_args(false);
    runCommand
        ->add_option("--settings", run.settingsFile,
                     "INI file of KEY=VALUE settings to use in this run only")
        ->type_name("FILE")
        ->check(ExistingFile());
    runCommand
        ->add_option("--log-dir", run.host.logDir,
                     "Folder for the run logs (written when verbose=YES)")
        ->type_name("DIR");
    runCommand
        ->add_option("--bounds-error", boundsError,
                     "What to do with crystals outside a dataset's stated bounds: ask (the "
                     "default; without a terminal the question's default, Discard Crystals, is "
                     "taken), discard them, or fit a new bounding box")
        ->type_name("ask|discard|new-box")
        ->check(CLI::IsMember({"ask", "discard", "new-box"}).description(""));
    runCommand->add_flag("--save-simulations", run.host.saveSimulations,
                         "Also write every envelope simulation as an Integrate file");
    runCommand->add_flag("--quiet", run.host.quiet, "No progress output");
    // The range is checked on a given value only: 0 and 1025 are usage errors, while leaving the
    // option out keeps the initial value of run.jobs.
    runCommand
        ->add_option("--jobs", run.jobs,
                     "Analyse up to N datasets at the same time (default: the number of "
                     "processor cores)")
        ->type_name("N")
        ->check(CLI::Range(1, 1024).description(""));
    runCommand->add_flag("--distance-functions", run.distanceFunctions,
                         "Also write the distance functions G, F and J with their envelopes "
                         "(NAME.GFJ)");
    runCommand->add_flag("--move-boundary-crystals", run.moveBoundaryCrystals,
                         "Earlier null model, to reproduce earlier results: the envelope "
                         "simulations of a convex hull or of a primitive fitted around the data "
                         "place its boundary crystals at random too, and a hull drops centres "
                         "that rounding puts just outside it (see below)");
    runCommand
        ->add_option("--test-range", run.testRange,
                     "Distances (cm) of the global envelope tests in NAME.GlobalTests, both ends "
                     "included (default: every distance where the measured curve and every "
                     "simulated one are defined)")
        ->type_name("RMIN:RMAX");
    runCommand->add_flag("--reference-algorithms", run.referenceAlgorithms,
                         "use the straightforward algorithms (for verification; slow)");
    // Kept apart from the importRequest of `korvale import` further down, so each command fills
    // its own request. --force is added here next to the shared import options, and the group puts
    // it under a heading of its own in the help.
    ImportRequest runImport;
    AddImportOptions(*runCommand, runImport);
    runCommand
        ->add_flag("--force", runImport.force,
                   "Replace an existing <stem>.Int that another program wrote")
        ->group("Import (tables and label images)");
    runCommand->footer(kRunFooter);

    // korvale settings
    CLI::App* settingsCommand =
        app.add_subcommand("settings", "Show or change the stored settings");
    // Exactly one subcommand is required, so a bare `korvale settings` fails in the parser and
    // ends with status 2; the dispatch needs no case for it.
    settingsCommand->require_subcommand(1);
    // Has to come before the subcommands below are added: they copy the footer at their creation,
    // which is how `korvale settings set --help` shows it too.
    settingsCommand->footer(kSettingsFooter);
    CLI::App* listCommand = settingsCommand->add_subcommand(
        "list", "Print every setting: key, current value and default, tab-separated");
    std::string getKey;
    CLI::App* getCommand = settingsCommand->add_subcommand("get", "Print the current value of KEY");
    getCommand->add_option("KEY", getKey, "Setting key")->required();
    // Both stay plain text here. Whether the key exists and the value fits it is left to
    // SetSetting.
    std::string setKey, setValue;
    CLI::App* setCommand = settingsCommand->add_subcommand("set", "Store VALUE for setting KEY");
    setCommand->add_option("KEY", setKey, "Setting key")->required();
    setCommand->add_option("VALUE", setValue, "New value")->required();
    CLI::App* restoreCommand = settingsCommand->add_subcommand(
        "restore-defaults", "Write the default of every setting into the store");

    // Each request is declared before the call that ties options to its fields, and lives until
    // the dispatch reads it.
    ExportRequest exportRequest;
    CLI::App* exportCommand = AddExportCommand(app, exportRequest);
    PlotRequest plotRequest;
    CLI::App* plotCommand = AddPlotCommand(app, plotRequest);
    ImportRequest importRequest;
    CLI::App* importCommand = AddImportCommand(app, importRequest);
    SummaryRequest summaryRequest;
    CLI::App* summaryCommand = AddSummaryCommand(app, summaryRequest);

    // Comes after all commands are added, since their names are read from app, and before the
    // parse, which would otherwise report the word in its own way. An empty answer only means that
    // no command word is wrong; everything else is still the parser's to check.
    if (const std::string problem = UnknownCommandProblem(app, argc, argv); !problem.empty()) {
        terminal.err << problem << "\nRun `korvale --help` for the commands.\n";
        return kExitUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // Help requests print to stdout and succeed; every other parse
        // failure is a usage error.
        int code = app.exit(e, terminal.out, terminal.err);
        // CLI11 has a code for each kind of failure, such as 106 for a missing required option;
        // they all become 2 here, so that callers see only the statuses of ExitStatus.h.
        return code == 0 ? kExitCompleted : kExitUsage;
    }

    // Tested before the commands, so `korvale --version run a.Int` prints the version and analyses
    // nothing. A command line that does not parse has already ended above.
    if (showVersion) {
        terminal.out << "korvale " << KORVALE_VERSION_TEXT << '\n';
        return kExitCompleted;
    }
    // A CLI11 app converts to true when it was named on the command line.
    if (*runCommand) {
        run.host.boundsError = boundsError;
        // --quiet belongs to the run; passing it on silences the imports that come before the
        // analysis too.
        runImport.quiet = run.host.quiet;
        // All imports come before the first analysis. If they end with anything but 0, that status
        // is returned and no dataset is analysed, not even those that needed no import.
        if (int status = ImportRunSources(run.datasets, runImport, terminal);
            status != kExitCompleted)
            return status;
        return RunDatasets(run, terminal);
    }
    if (*exportCommand) return ExportResults(exportRequest, terminal);
    if (*plotCommand) return PlotResults(plotRequest, terminal);
    if (*importCommand) return ImportSource(importRequest, terminal);
    if (*summaryCommand) return SummarizeResults(summaryRequest, terminal);
    // These four are subcommands of `settings`; one of them is set whenever `settings` was given.
    if (*listCommand) return ListSettings(terminal);
    if (*getCommand) return GetSetting(getKey, terminal);
    if (*setCommand) return SetSetting(setKey, setValue, terminal);
    if (*restoreCommand) return RestoreDefaultSettings(terminal);

    // Reached by a bare `korvale`. The help goes to stderr with status 2 here, whereas a requested
    // --help goes to stdout with status 0.
    terminal.err << app.help() << "korvale: a command is required\n";
    return kExitUsage;
}

}  // namespace korvale
