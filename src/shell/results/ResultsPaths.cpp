/*
 * Derives the paths of a results file's companions by text alone, without checking that they
 * exist, and recognises results files by their ending.
 */
#include "shell/results/ResultsPaths.h"

#include <QDir>
#include <QFileInfo>

#include "io/HullExport.h"
#include "io/SizeDistributionFiles.h"

namespace korvale::results_paths {

QString ForDataset(const QString& datasetPath) {
    return QString::fromStdString(CSDPathFor(datasetPath.toStdString(), kResultsFileKind, -1));
}

QString DatasetBeside(const QString& resultsPath, const QString& datasetName) {
    if (datasetName.isEmpty()) return {};
    // Any folder in the stated name is dropped: "/data/run7.Int" named in "/home/out/run7.Korvale"
    // gives "/home/out/run7.Int".
    return QFileInfo(resultsPath).absoluteDir().filePath(QFileInfo(datasetName).fileName());
}

QString HolesBeside(const QString& resultsPath, const QString& holesName) {
    // "none" is matched in this exact spelling; "None" would be taken as a file name.
    if (holesName.isEmpty() || holesName == QLatin1String("none")) return {};
    return QFileInfo(resultsPath).absoluteDir().filePath(QFileInfo(holesName).fileName());
}

QString HullExportFor(const QString& datasetPath) {
    return QString::fromStdString(HullExportPath(datasetPath.toStdString()));
}

bool IsResultsFile(const QString& path) {
    return path.endsWith(QLatin1String(".Korvale"), Qt::CaseInsensitive);
}

QStringList ResultsFilesAmong(const QStringList& paths) {
    QStringList out;
    for (const QString& p : paths)
        if (IsResultsFile(p)) out << p;
    return out;
}

}  // namespace korvale::results_paths
