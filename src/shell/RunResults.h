#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace korvale {

// The results files a run wrote, in dataset order: each dataset's results
// file, or with a shave analysis the results of each of its steps. Files
// last written before the run started (left by an earlier run, or by one
// whose dataset failed this time) are not among them.
QStringList ResultsWrittenBy(const QStringList& datasets, bool shaved, const QDateTime& runStart);

}  // namespace korvale
