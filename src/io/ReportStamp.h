#pragma once
// The stamp a side file of a run (NAME.GFJ, ...) carries in its header, and
// the check that a side file found beside a results file belongs with it.
//
// A stamp is three header lines, each "PREFIX KEY:\tVALUE":
//   Run:      the run identifier (core/RunIdentity.h)
//   Started:  the run's start time, UTC
//   Results:  the digest of the results file written in the same run, or
//             "none" when the run wrote none
// The results file keeps its bytes, so the digest of its bytes is what ties
// the two. A side file without a stamp (written before stamps existed) is
// paired by what both files record: the dataset, the shave step and the
// number of simulations.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/RunIdentity.h"

namespace korvale {

struct ResultsData;

// The stamp's header lines, each starting with `prefix` ("# " for a
// tab-separated table's comment lines).
std::vector<std::string> RunStampLines(const RunIdentity& run, const std::string& resultsDigest,
                                       std::string_view prefix = "# ");

// What a side file states about its run; a field is empty (or -1) when the
// file does not state it.
struct SideFileFacts {
    std::string run;
    std::string started;
    std::string results;  // the results digest, "none", or empty
    std::string dataset;
    int shaveStep = -1;
    int simulations = -1;

    bool stamped() const { return !run.empty(); }
};

// Fills the stamp's fields from a lookup of "KEY" -> value (empty when absent).
void ReadRunStamp(const std::function<std::string(std::string_view)>& note, SideFileFacts& facts);

// Empty when the side file belongs with the results; otherwise why not, as a
// clause ("it was written by run 20270103T080655Z-5f3a9c1e (started ...)
// with other results").
std::string SideFileMismatch(const ResultsData& results, const SideFileFacts& side);

// "NAME.GFJ is left out: it ..." for a mismatch; names only the files' last
// components.
std::string LeftOutText(const std::string& sidePath, const std::string& mismatch);

// The side table at `path` (beside `results`), read with `read`, when it is
// there and belongs with the results; nullopt when there is none, or when it
// belongs to another run (then `leftOut`, when given, says so). The table
// answers note(KEY), dataset(), shaveStep() and simulations() from its header.
template <typename Table, typename Read>
std::optional<Table> ReadSideTableIfItBelongs(const ResultsData& results, const std::string& path,
                                              Read read, std::string* leftOut) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    Table table = read(path);
    SideFileFacts facts;
    ReadRunStamp([&table](std::string_view key) { return table.note(key); }, facts);
    facts.dataset = table.dataset();
    facts.shaveStep = table.shaveStep();
    facts.simulations = table.simulations();
    if (const std::string mismatch = SideFileMismatch(results, facts); !mismatch.empty()) {
        if (leftOut) *leftOut = LeftOutText(path, mismatch);
        return std::nullopt;
    }
    return table;
}

}  // namespace korvale
