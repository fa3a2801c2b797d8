/*
 * Finds a run's results on disk: it rebuilds each path a dataset's results would have and keeps
 * the files modified no earlier than a second before the run's start.
 */
#include "shell/RunResults.h"

#include <QFileInfo>

#include "io/SizeDistributionFiles.h"

namespace korvale {

namespace {

QString ResultsPath(const QString& dataset, short shaveStep) {
    return QString::fromStdString(CSDPathFor(dataset.toStdString(), kResultsFileKind, shaveStep));
}

}  // namespace

QStringList ResultsWrittenBy(const QStringList& datasets, bool shaved, const QDateTime& runStart) {
    // File times may be kept to the second only.
    const QDateTime since = runStart.addSecs(-1);
    auto fresh = [&since](const QString& path) {
        const QFileInfo info(path);
        return info.isFile() && info.lastModified() >= since;
    };
    QStringList out;
    for (const QString& dataset : datasets) {
        if (!shaved) {
            if (fresh(ResultsPath(dataset, -1))) out << ResultsPath(dataset, -1);
            continue;
        }
        // The steps are numbered from 0 without gaps.
        for (int step = 0; step <= INT16_MAX; ++step) {
            const QString path = ResultsPath(dataset, short(step));
            // The first missing or stale step ends this dataset: with 0 and 1 fresh and 2 left
            // from an earlier run, two paths are added.
            if (!fresh(path)) break;
            out << path;
        }
    }
    return out;
}

}  // namespace korvale
