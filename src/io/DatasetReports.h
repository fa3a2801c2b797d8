#pragma once
#include <functional>
#include <string>
#include <vector>

namespace korvale {

// Held while a dataset is analysed, so that two runs on the same dataset
// never write its reports at the same time: an exclusive flock on the
// dataset file itself (no file is added beside it). A lock that another
// process (or another analysis in this one) holds is waited for: `waiting`
// is called before each try after the first (every 50 ms) and may throw to
// give up. A dataset that cannot be opened is not locked (its reader says
// why it cannot be read).
class DatasetLock {
  public:
    DatasetLock(const std::string& datasetPath, const std::function<void(bool first)>& waiting);
    ~DatasetLock();
    DatasetLock(const DatasetLock&) = delete;
    DatasetLock& operator=(const DatasetLock&) = delete;

  private:
    int fd_ = -1;
};

// The text of the line said while a dataset's lock is waited for.
std::string WaitingForDatasetText(const std::string& datasetPath);

// The journal of the report set of a dataset (of a shave step when
// `shaveNumber` is not negative): the results file's path and ".set~".
std::string ReportJournalPath(const std::string& datasetPath, short shaveNumber = -1);

// Called before a run writes anything of the dataset: finishes the report
// sets whose renaming a kill interrupted (ReportSet::FinishInterrupted), then
// removes every temporary report file of the dataset that no live write
// holds (left by a run that was killed), whatever reports this run writes.
void RemoveStaleReportTemporaries(const std::string& datasetPath);

// Datasets of one run whose reports would have the same names (two names
// that differ only past the cut of a long name, or only in their
// extension): the error text naming both and the report, or an empty text.
// A dataset named twice is analysed twice and is no collision.
std::string ReportNameCollision(const std::vector<std::string>& datasetPaths);

// A dataset path its reports could not carry (a line break in a name would
// break the results file's first line): the error text, or an empty text.
std::string DatasetNameProblem(const std::string& datasetPath);

// The first of those problems in a run's list of datasets, or an empty text.
std::string DatasetListProblem(const std::vector<std::string>& datasetPaths);

}  // namespace korvale
