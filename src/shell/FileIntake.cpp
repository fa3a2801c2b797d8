/*
 * Sorts paths into lists by what is found on disk and by file name.
 */
#include "shell/FileIntake.h"

#include <QFileInfo>

#include "import/Import.h"

namespace korvale {

SortedFiles SortFilesByKind(const QStringList& paths) {
    SortedFiles sorted;
    for (const QString& path : paths) {
        // The order of the tests matters: a folder named "old.Korvale" is unusable, not a results
        // file, and only what no earlier test claims becomes a dataset.
        const QFileInfo info(path);
        const QString absolute = info.absoluteFilePath();
        if (!info.exists())
            sorted.missing << absolute;
        else if (info.isDir())
            sorted.unusable << absolute;
        else if (info.suffix().compare(QLatin1String("Korvale"), Qt::CaseInsensitive) == 0)
            sorted.results << absolute;
        else if (IsImportSource(absolute.toStdString()))
            sorted.imports << absolute;
        else if (!sorted.datasets.contains(absolute))
            sorted.datasets << absolute;
    }
    return sorted;
}

}  // namespace korvale
