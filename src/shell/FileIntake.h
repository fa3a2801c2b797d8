#pragma once
#include <QString>
#include <QStringList>

namespace korvale {

// Files handed to the desktop program (on its command line, dropped on the
// settings window, picked from Open Recent or a file panel), sorted by what
// they are. Integrate datasets are plain text, often without an extension,
// so any path that is not a folder or a results file counts as one; the
// reader names the file and what is wrong with it when it cannot be read.
// A path where nothing is does not join any list but "missing".
struct SortedFiles {
    QStringList datasets;  // absolute paths, in the order given, without repeats
    QStringList results;   // results files (".Korvale")
    QStringList imports;   // tables and label images (.csv, .tsv, .tif, .tiff) to import
    QStringList unusable;  // folders
    QStringList missing;   // paths where no file is
};
SortedFiles SortFilesByKind(const QStringList& paths);

}  // namespace korvale
