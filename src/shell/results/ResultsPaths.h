#pragma once
#include <QString>
#include <QStringList>

namespace korvale {

// Where the files around a results file lie. The results file names its
// dataset by file name only (first line) and its holes file likewise, so
// both are looked for in the results file's own folder.
namespace results_paths {

// The results file a run writes for this dataset ("run7.Int" -> "run7.Korvale").
QString ForDataset(const QString& datasetPath);
// The dataset beside the results file, by the name the results give.
QString DatasetBeside(const QString& resultsPath, const QString& datasetName);
// The holes file beside the results file; empty for "none" or no name.
QString HolesBeside(const QString& resultsPath, const QString& holesName);
// The hull export of a dataset ("<base>_bbox.txt").
QString HullExportFor(const QString& datasetPath);
// True for a path ending in ".Korvale" (any letter case).
bool IsResultsFile(const QString& path);
// The results files among dropped or handed-over paths.
QStringList ResultsFilesAmong(const QStringList& paths);

}  // namespace results_paths
}  // namespace korvale
