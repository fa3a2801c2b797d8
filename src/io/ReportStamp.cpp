/*
 * Ties a run's side files to its results file: the stamp lines are made here, read back here, and
 * compared here with the results that were parsed. ReadRunStamp fills the stamp's part of
 * SideFileFacts and the caller adds the dataset, shave step and simulations before
 * SideFileMismatch judges them. An empty answer from it means the two belong together; any other
 * text goes through LeftOutText to the user.
 */
#include "io/ReportStamp.h"

#include "core/Format.h"
#include "io/ResultsReader.h"
#include "io/stringFile.h"

namespace korvale {

std::vector<std::string> RunStampLines(const RunIdentity& run, const std::string& resultsDigest,
                                       std::string_view prefix) {
    const std::string p(prefix);
    // A run without a results file writes the word "none", which SideFileMismatch looks for when
    // it words its reason.
    return {p + "Run:\t" + run.id, p + "Started:\t" + run.started,
            p + "Results:\t" + (resultsDigest.empty() ? std::string("none") : resultsDigest)};
}

void ReadRunStamp(const std::function<std::string(std::string_view)>& note, SideFileFacts& facts) {
    facts.run = note("Run");
    facts.started = note("Started");
    facts.results = note("Results");
}

std::string SideFileMismatch(const ResultsData& results, const SideFileFacts& side) {
    if (!side.dataset.empty() && side.dataset != results.dataset)
        return "it is for the dataset " + side.dataset + ", the results for " + results.dataset;
    // A negative step stands for the dataset as a whole, so -1 against 3 is a mismatch just as 2
    // against 3 is.
    if (side.shaveStep != results.shaveStep)
        return side.shaveStep < 0
                   ? "it is for the dataset as a whole, the results for shave step " +
                         std::to_string(results.shaveStep)
                   : "it is for shave step " + std::to_string(side.shaveStep) +
                         ", the results for " +
                         (results.shaveStep < 0
                              ? std::string("the dataset as a whole")
                              : "shave step " + std::to_string(results.shaveStep));
    if (side.stamped()) {
        if (side.results != results.digest)
            return "it was written by run " + side.run + " (started " + side.started + ") with " +
                   (side.results == "none" ? std::string("no results file")
                                           : std::string("other results")) +
                   " (digest " + side.results + ", these results " + results.digest + ")";
        return {};
    }
    // Written before stamps: only what both files record can tell.
    const int runs = results.numSimulations();
    // A count of -1 on either side means it is not known, and an unknown count is no mismatch.
    if (side.simulations >= 0 && runs >= 0 && side.simulations != runs)
        return FormatC("it holds %d simulations, the results %d: it is from another run",
                       side.simulations, runs);
    return {};
}

std::string LeftOutText(const std::string& sidePath, const std::string& mismatch) {
    return LastPathComponent(sidePath) + " is left out: " + mismatch;
}

}  // namespace korvale
