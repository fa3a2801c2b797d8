#pragma once
#include <QString>
#include <QStringList>

namespace korvale {

// The datasets opened lately, newest first, kept in a small file of their
// own beside the settings store (not among the settings, which both front
// ends share and list).
class RecentFiles {
  public:
    static constexpr int kMaxEntries = 10;

    explicit RecentFiles(QString iniPath);

    QStringList list() const;
    // Puts the paths first (in the order given), dropping older copies.
    void add(const QStringList& paths);
    void clear();

  private:
    void write(const QStringList& paths);
    QString path_;
};

}  // namespace korvale
