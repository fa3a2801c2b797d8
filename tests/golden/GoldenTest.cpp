// The golden test: runs the real `korvale` executable on small datasets and
// compares every file it writes (results file, size distributions, hull
// export, run log, saved simulations, shaved datasets) and its exit status
// and alerts byte for byte with the expectations stored under
// tests/data/golden/expected/<case>/.
//
// It drives the program only through its command line, so it holds across
// any change of the engine's inner signatures.
//
// Each case runs once as stored (fast algorithms, --jobs 1, LC_ALL=C) and
// then in variants that must give the same bytes: --jobs 4, the reference
// algorithms, and a comma-decimal locale. One more test analyses the datasets
// of the cases that share their settings in a single run with --jobs 4.
//
// After a deliberate change of the reports, rewrite the expectations with
//
//     KORVALE_GOLDEN_REGENERATE=1 ctest --test-dir build -R golden
//
// (each case's folder is replaced by the output of its plain run; the
// variants are still compared against it) and review the diff. The datasets
// were made by tests/golden/make_golden_datasets.py.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/RunIdentity.h"
#include "support/RunIdentityMask.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

const fs::path kGoldenDir = fs::path(KORVALE_TEST_DATA) / "golden";
const fs::path kDatasetsDir = kGoldenDir / "datasets";
const fs::path kExpectedDir = kGoldenDir / "expected";
const fs::path kExamplesDir = KORVALE_EXAMPLES_DIR;

// The version the expectations were written with. Reports name the program's
// version (the project version in CMakeLists.txt); so that a release does not
// rewrite every expectation, that version in what korvale writes is put back
// to this one before the comparison. Nothing else of the text is touched, so
// a report that names no version, or another one, still fails.
const std::string kPinnedVersion = "1.0.0";

// The name of the synthetic file holding the exit status and the alerts.
const std::string kRunRecord = "_run.txt";

struct GoldenCase {
    const char* name;
    // Input file names: "examples/NAME" for a bundled example, else a file
    // of tests/data/golden/datasets.
    std::vector<std::string> datasets;
    std::string holes;  // a file of tests/data/golden/datasets, or empty
    // Settings on top of tests/data/golden/golden.ini.
    std::vector<std::string> sets;
    bool saveSimulations = true;
    // Run with --move-boundary-crystals (the null model of earlier versions,
    // whose bytes these cases keep); false: the default null model.
    bool earlierNullModel = true;
};

// Cases without settings of their own (and with saved simulations, no
// holes) are also analysed together by the parallel test.
const std::vector<GoldenCase>& Cases() {
    static const std::vector<GoldenCase> cases = {
        {"granite_prism", {"examples/granite_prism.Int"}, "", {}},
        {"basalt_hull", {"examples/basalt_hull.Int"}, "", {}},
        {"prism", {"prism.Int"}, "", {}},
        {"cylinder", {"cylinder.Int"}, "", {}},
        {"diffusion", {"diffusion.Int"}, "", {}},
        {"cylinder_fit", {"cylinder.Int"}, "", {"sampleShape=2"}},
        // The sides box itself: the hull's edge corrections are costly, so
        // fewer Monte Carlo points here.
        {"hull_sides",
         {"hull.Int"},
         "",
         {"sampleShape=0", "numEnvelopeRuns=1", "MCReps=1000", "numCFOffsetVolPts=100"},
         false},
        {"hull_inscribed_prism", {"hull.Int"}, "", {"sampleShape=1", "exscribedPrimitive=NO"}},
        {"hull_inscribed_cylinder", {"hull.Int"}, "", {"sampleShape=2", "exscribedPrimitive=NO"}},
        {"holes", {"holes.Int"}, "holes_set.Int", {}},
        {"diffusion_matched", {"diffusion.Int"}, "", {"matchPDF=YES", "matchVF=YES"}},
        {"shave_reduce",
         {"prism.Int"},
         "",
         {"doShave=YES", "shaveIncrement=15", "minPercent=50", "numEnvelopeRuns=2"},
         false},
        {"shave_save", {"prism.Int"}, "", {"doShave=YES", "ShaveSave=YES", "shaveIncrement=20"}},
        {"shave_save_cylinder",
         {"cylinder.Int"},
         "",
         {"doShave=YES", "ShaveSave=YES", "shaveIncrement=25", "keepAspectRatios=NO", "shaveXYZ=2",
          "direction=0"}},
        // A shave whose fourth step leaves too few crystals for a prism: the
        // steps before keep their reports, the run ends after an error.
        {"shave_fit_fails",
         {"prism.Int"},
         "",
         {"doShave=YES", "shaveIncrement=20", "numEnvelopeRuns=2"}},
        // A shave needs stated bounds.
        {"shave_needs_bounds", {"hull.Int"}, "", {"doShave=YES"}},
        // The default null model: the crystals on the boundary of a region
        // drawn around the data keep their places in the simulations (the
        // extreme centres of a fitted prism and cylinder, a hull's vertices).
        {"basalt_hull_held", {"examples/basalt_hull.Int"}, "", {}, true, false},
        {"cylinder_fit_held", {"cylinder.Int"}, "", {"sampleShape=2"}, true, false},
        {"hull_sides_held",
         {"hull.Int"},
         "",
         {"sampleShape=0", "numEnvelopeRuns=2", "MCReps=1000", "numCFOffsetVolPts=100"},
         true,
         false},
    };
    return cases;
}

struct Variant {
    const char* name;
    std::vector<std::string> args;
    const char* locale;
};

const Variant kPlain{"plain", {"--jobs", "1"}, "C"};
const std::vector<Variant> kVariants = {
    {"four threads", {"--jobs", "4"}, "C"},
    {"reference algorithms", {"--jobs", "1", "--reference-algorithms"}, "C"},
    {"comma-decimal locale", {"--jobs", "1"}, "de_DE.UTF-8"},
};

bool Regenerating() {
    const char* value = std::getenv("KORVALE_GOLDEN_REGENERATE");
    return value && *value && std::string(value) != "0";
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

fs::path InputPath(const std::string& name) {
    const std::string prefix = "examples/";
    if (name.rfind(prefix, 0) == 0) return kExamplesDir / name.substr(prefix.size());
    return kDatasetsDir / name;
}

using Files = std::map<std::string, std::string>;

// `text` with the program's version in its version lines ("Korvale v1.2.3",
// "Korvale version 1.2.3 || ...") replaced by the pinned one.
std::string WithPinnedVersion(std::string text) {
    for (const std::string prefix : {"Korvale v", "Korvale version "}) {
        const std::string current = prefix + KORVALE_VERSION_TEXT, pinned = prefix + kPinnedVersion;
        if (current == pinned) continue;
        for (std::size_t at = text.find(current); at != std::string::npos;
             at = text.find(current, at + pinned.size()))
            text.replace(at, current.size(), pinned);
    }
    return text;
}

// Every file with the pinned version; the side files' digests of a results
// file (their "Results:" stamp line) follow its pinned bytes.
void PinVersion(Files& files) {
    std::vector<std::pair<std::string, std::string>> digests;  // as written -> pinned
    for (const auto& [name, bytes] : files)
        if (fs::path(name).extension() == ".Korvale")
            digests.emplace_back(ContentDigest(bytes), ContentDigest(WithPinnedVersion(bytes)));
    for (auto& entry : files) {
        entry.second = WithPinnedVersion(std::move(entry.second));
        for (const auto& [written, pinned] : digests)
            for (std::size_t at = entry.second.find(written); at != std::string::npos;
                 at = entry.second.find(written, at + pinned.size()))
                entry.second.replace(at, written.size(), pinned);
    }
}

// Every regular file under `root`, by its path relative to `root`.
Files ReadTree(const fs::path& root) {
    Files files;
    if (!fs::exists(root)) return files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), root).generic_string()] =
                TempDir::read(entry.path().string());
    return files;
}

// Runs korvale on the inputs of `datasets` (and `holes`) copied into a fresh
// folder, from inside that folder so that every path it prints or writes is
// relative. Returns the files it wrote there, plus the run record (exit
// status and everything printed on stderr) when `withRecord`.
Files RunKorvale(const std::vector<std::string>& datasets, const std::string& holes,
                 const std::vector<std::string>& sets, bool saveSimulations, const Variant& variant,
                 bool withRecord, bool earlierNullModel) {
    TempDir work, aux;
    std::vector<std::string> inputs;
    std::string command = "cd " + Quoted(work.path().string()) + " && LC_ALL=" + variant.locale +
                          " LANG=" + variant.locale + " HOME=" + Quoted(aux.path().string()) +
                          " XDG_CONFIG_HOME=" + Quoted(aux.file("config")) + " " +
                          Quoted(KORVALE_EXECUTABLE) + " run --quiet --settings " +
                          Quoted((kGoldenDir / "golden.ini").string()) + " --log-dir logs";
    for (const std::string& arg : variant.args) command += " " + arg;
    if (saveSimulations) command += " --save-simulations";
    if (earlierNullModel) command += " --move-boundary-crystals";
    for (const std::string& set : sets) command += " --set " + Quoted(set);
    if (!holes.empty()) {
        fs::copy_file(InputPath(holes), work.path() / holes);
        inputs.push_back(holes);
        command += " --holes " + Quoted(holes);
    }
    for (const std::string& dataset : datasets) {
        const std::string name = InputPath(dataset).filename().string();
        fs::copy_file(InputPath(dataset), work.path() / name);
        inputs.push_back(name);
        command += " " + Quoted(name);
    }
    fs::create_directory(work.path() / "logs");
    command += " > " + Quoted(aux.file("stdout")) + " 2> " + Quoted(aux.file("stderr"));

    const int raw = std::system(command.c_str());
    Files files = ReadTree(work.path());
    for (const std::string& input : inputs) files.erase(input);
    PinVersion(files);
    for (auto& entry : files) entry.second = testing::MaskRunIdentity(entry.second);
    if (withRecord) {
        const int status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        files[kRunRecord] = "exit status " + std::to_string(status) + "\n--- stderr ---\n" +
                            TempDir::read(aux.file("stderr"));
    }
    return files;
}

// The first line where two texts differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string le, la;
    for (int line = 1;; ++line) {
        const bool he = static_cast<bool>(std::getline(e, le));
        const bool ha = static_cast<bool>(std::getline(a, la));
        if (!he && !ha) return "they differ only in their line ends";
        if (!he || !ha || le != la)
            return "line " + std::to_string(line) + ": expected \"" + (he ? le : "<end>") +
                   "\", got \"" + (ha ? la : "<end>") + "\"";
    }
}

void ExpectSameFiles(const Files& expected, const Files& actual) {
    for (const auto& [name, bytes] : expected) {
        auto found = actual.find(name);
        if (found == actual.end()) {
            ADD_FAILURE() << name << " was not written";
        } else if (found->second != bytes) {
            ADD_FAILURE() << name << " differs; " << FirstDifference(bytes, found->second);
        }
    }
    for (const auto& entry : actual)
        if (!expected.count(entry.first)) ADD_FAILURE() << entry.first << " was not expected";
}

void WriteTree(const fs::path& root, const Files& files) {
    fs::remove_all(root);
    for (const auto& [name, bytes] : files) {
        const fs::path path = root / name;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
}

void PrintTo(const GoldenCase& c, std::ostream* out) { *out << c.name; }

class Golden : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(Golden, EveryWrittenByteMatchesInEveryVariant) {
    const GoldenCase& c = GetParam();
    const fs::path expectedDir = kExpectedDir / c.name;
    const Files plain = RunKorvale(c.datasets, c.holes, c.sets, c.saveSimulations, kPlain, true,
                                   c.earlierNullModel);
    if (Regenerating()) WriteTree(expectedDir, plain);
    const Files expected = ReadTree(expectedDir);
    ASSERT_FALSE(expected.empty()) << "no expectations in " << expectedDir
                                   << " (set KORVALE_GOLDEN_REGENERATE=1 to write them)";
    {
        SCOPED_TRACE(kPlain.name);
        ExpectSameFiles(expected, plain);
    }
    for (const Variant& variant : kVariants) {
        SCOPED_TRACE(variant.name);
        ExpectSameFiles(expected, RunKorvale(c.datasets, c.holes, c.sets, c.saveSimulations,
                                             variant, true, c.earlierNullModel));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Golden, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& param) {
                             return std::string(param.param.name);
                         });

// The datasets of the cases without settings of their own (under the earlier
// null model), analysed at the same time in one run: each one's files are those of its own case.
TEST(GoldenParallel, DatasetsAnalysedTogetherWriteTheirOwnCasesBytes) {
    if (Regenerating()) GTEST_SKIP() << "compares against the cases' expectations only";
    std::vector<std::string> datasets;
    Files expected;
    for (const GoldenCase& c : Cases()) {
        if (!c.sets.empty() || !c.holes.empty() || !c.saveSimulations || c.datasets.size() != 1 ||
            !c.earlierNullModel)
            continue;
        datasets.push_back(c.datasets[0]);
        Files own = ReadTree(kExpectedDir / c.name);
        own.erase(kRunRecord);
        expected.insert(own.begin(), own.end());
    }
    ASSERT_GE(datasets.size(), 2u);
    const Variant together{"together", {"--jobs", "4"}, "C"};
    ExpectSameFiles(expected, RunKorvale(datasets, "", {}, true, together, false, true));
}

}  // namespace
}  // namespace korvale
