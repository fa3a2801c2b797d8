/*
 * Keeps a short list of paths in an INI file, which is read anew on each call; nothing is cached,
 * so add starts from what is stored.
 */
#include "shell/RecentFiles.h"

#include <QSettings>

namespace korvale {

namespace {
const QString kKey = QStringLiteral("recentDatasets");
}  // namespace

RecentFiles::RecentFiles(QString iniPath) : path_(std::move(iniPath)) {}

QStringList RecentFiles::list() const {
    QSettings file(path_, QSettings::IniFormat);
    return file.value(kKey).toStringList().mid(0, kMaxEntries);
}

void RecentFiles::add(const QStringList& paths) {
    QStringList entries = list();
    // Prepending in reverse keeps the given order: A, B added to C gives A, B, C.
    for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
        entries.removeAll(*it);
        entries.prepend(*it);
    }
    write(entries.mid(0, kMaxEntries));
}

void RecentFiles::clear() { write({}); }

void RecentFiles::write(const QStringList& paths) {
    QSettings file(path_, QSettings::IniFormat);
    file.setValue(kKey, paths);
    file.sync();
}

}  // namespace korvale
