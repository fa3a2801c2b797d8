/*
 * Prepares a dataset for a run: checks its name, takes a lock on it and clears what a killed run
 * left behind. The journal path, the clean-up and the collision test all start from the results
 * path that CSDPathFor gives, so they agree on how long names are cut. The list checks only look
 * at names and touch no file; the clean-up opens the report folder, finishes interrupted sets and
 * then sweeps temporaries.
 */
#include "io/DatasetReports.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "io/AtomicWrite.h"
#include "io/ReportSet.h"
#include "io/SizeDistributionFiles.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

constexpr const char* kJournalMark = ".set~";

// A name as it can be shown on one line: line breaks written as \n and \r.
std::string Shown(const std::string& path) {
    // Other bytes pass through unchanged, so UTF-8 names stay readable. Backslashes are not
    // doubled, so the result is for display and not for opening files.
    std::string out;
    for (char c : path) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out.push_back(c);
    }
    return out;
}

}  // namespace

DatasetLock::DatasetLock(const std::string& datasetPath,
                         const std::function<void(bool first)>& waiting) {
    // flock works on a read-only descriptor, so the dataset needs no write permission.
    fd_ = open(datasetPath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd_ < 0) return;
    try {
        // The flag is true only for the first call of `waiting`, which lets the caller announce
        // the wait once and merely poll afterwards.
        for (bool first = true;; first = false) {
            if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
            if (errno != EWOULDBLOCK && errno != EINTR) return;  // no locks here: go unlocked
            if (waiting) waiting(first);
            usleep(50 * 1000);
        }
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the descriptor is
        // closed here when `waiting` gives up.
        close(fd_);
        throw;
    }
}

DatasetLock::~DatasetLock() {
    // Closing the descriptor releases the lock; there is no separate unlock.
    if (fd_ >= 0) close(fd_);
}

std::string WaitingForDatasetText(const std::string& datasetPath) {
    return "Waiting for another run on " + Shown(datasetPath) + " to finish...";
}

std::string ReportJournalPath(const std::string& datasetPath, short shaveNumber) {
    return CSDPathFor(datasetPath, kResultsFileKind, shaveNumber) + kJournalMark;
}

void RemoveStaleReportTemporaries(const std::string& datasetPath) {
    // Every report's name begins with the results file's name less its
    // extension (itself cut when the dataset's name is long).
    const std::string results = CSDPathFor(datasetPath, kResultsFileKind, -1);
    const std::string name = LastPathComponent(results);
    // "run7.Korvale" gives the stem "run7"; a name without a dot is kept whole, since substr
    // accepts npos as a length.
    const std::string stem = name.substr(0, name.rfind('.'));
    const std::size_t slash = results.rfind('/');
    const std::string folder = slash == std::string::npos ? "."
                               : slash == 0               ? "/"
                                                          : results.substr(0, slash);
    if (DIR* dir = opendir(folder.c_str())) {
        // The journals are collected first and handled after closedir, because finishing a set
        // changes the folder that is being read.
        std::vector<std::string> journals;
        while (dirent* entry = readdir(dir)) {
            const std::string entryName = entry->d_name;
            // The 5 is the length of ".set~" and must change with it; the size test also keeps the
            // subtraction from wrapping.
            if (entryName.compare(0, stem.size(), stem) == 0 && entryName.size() > 5 &&
                entryName.compare(entryName.size() - 5, 5, kJournalMark) == 0)
                journals.push_back(folder + "/" + entryName);
        }
        closedir(dir);
        // This has to come before the sweep below, which could otherwise delete temporaries that
        // an interrupted set still has to rename.
        for (const std::string& journal : journals) ReportSet::FinishInterrupted(journal);
    }
    RemoveStaleTemporariesIf(folder, [&](const std::string& entry) {
        return entry.compare(0, stem.size(), stem) == 0 && IsTemporaryName(entry);
    });
}

std::string ReportNameCollision(const std::vector<std::string>& datasetPaths) {
    // The pointers refer to elements of `datasetPaths`, which outlives the map.
    std::map<std::string, const std::string*> owners;  // results path -> dataset
    for (const std::string& path : datasetPaths) {
        const std::string results = CSDPathFor(path, kResultsFileKind, -1);
        // emplace leaves an existing entry alone and returns it, so `it` leads to the first
        // dataset with this results path. The same path given twice compares equal and passes.
        auto [it, added] = owners.emplace(results, &path);
        if (added || *it->second == path) continue;
        return "The datasets \"" + Shown(*it->second) + "\" and \"" + Shown(path) +
               "\" would both write the report \"" + Shown(results) +
               "\" (and its companions); rename one of them or analyse them in separate runs.";
    }
    return {};
}

std::string DatasetNameProblem(const std::string& datasetPath) {
    const std::string name = LastPathComponent(datasetPath);
    // Besides CR and LF, one three-byte sequence is refused as a line break. Only the last path
    // component is tested, so a line break in a folder name passes.
    if (name.find_first_of("\r\n") == std::string::npos &&
        name.find("\xE2\x80\xA9") == std::string::npos)
        return {};
    return "The dataset file name \"" + Shown(datasetPath) +
           "\" holds a line break, which the first line of its results file cannot carry; "
           "rename the file.";
}

std::string DatasetListProblem(const std::vector<std::string>& datasetPaths) {
    for (const std::string& path : datasetPaths)
        if (std::string problem = DatasetNameProblem(path); !problem.empty()) return problem;
    // Collisions are looked for only once every single name has passed.
    return ReportNameCollision(datasetPaths);
}

}  // namespace korvale
