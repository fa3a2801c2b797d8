#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/PrefStruct.h"
#include "engine/SettingsTable.h"

class QSettings;

namespace korvale {

// The per-user settings store shared by `korvale` and `korvale-gui`:
// QSettings, organisation "Korvale", application "Korvale" (on Linux the INI
// file $XDG_CONFIG_HOME/Korvale/Korvale.conf). Keys are the settings table's;
// a key the user never set reads as its registered default.
//
// Values are written as booleans (true/false), integers, and reals as the
// shortest decimal text of their single-precision value. Reading accepts
// YES/NO, Y/N, true/false and numbers for booleans, whatever wrote them.
class SettingsStore {
  public:
    // The user's store.
    SettingsStore();
    // An INI file of one's own (tests, `korvale run --settings FILE`).
    explicit SettingsStore(const std::string& iniPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The file behind the store.
    std::string fileName() const;
    // Why the file behind the store cannot be read ("the settings file ...
    // cannot be read: it is not a valid INI file", "...: Permission denied",
    // "...: it is a folder, not a file"), or an empty text. A
    // damaged store reads as the defaults throughout; the next change
    // (setText, restoreDefaults) rewrites the file whole.
    std::string damage() const;

    // The user's own stored text of a key, or nothing when it is not set.
    std::optional<std::string> storedText(const std::string& key) const;
    // Every key the store holds, known or not (top-level keys as written,
    // keys of other INI sections as "section/key").
    std::vector<std::string> storedKeys() const;
    // The current value in the store's text form (YES/NO, 63, 0.1) as a run
    // sees it: the stored value read for its type, or the default. Throws
    // std::invalid_argument naming the key when the stored text is unreadable.
    std::string currentText(const SettingInfo& info) const;
    // Validates the text for the key's type and range and stores it in its
    // canonical form, at once on disk. Throws std::invalid_argument naming
    // the key when the key is unknown, the text cannot be read for its type,
    // or the value does not fit the field (nothing is stored then).
    void setText(const std::string& key, const std::string& text);
    // Writes every default into the user's own settings, logging the
    // diagnostic lines to Qt's logging (category "korvale.settings", info
    // level, off unless QT_LOGGING_RULES turns it on).
    void restoreDefaults();
    // The record filled from the store (16-bit truncation, single-precision
    // doubles). Throws std::invalid_argument naming a key whose stored text
    // cannot be read.
    PrefStruct prefStruct() const;
    // Writes pending changes to disk. False, with the reason in `problem`,
    // when the file cannot be written or read.
    bool sync(std::string* problem = nullptr);

    // ---- Front-end settings ----------------------------------------------
    // Choices of a front end rather than settings of the analysis: kept in
    // the same store, in its "FrontEnd" section, outside the settings table,
    // so they never appear in a results file's parameters or in `korvale
    // settings`, and Restore Defaults leaves them alone.
    static bool IsFrontEndKey(const std::string& key);
    // The desktop program's "distance functions" check box (off by default).
    // `korvale run` does not read it; its --distance-functions flag decides.
    bool distanceFunctions() const;
    void setDistanceFunctions(bool on);
    // The desktop program's "earlier null model" check box (off by default):
    // the envelope simulations place the boundary crystals of a region drawn
    // around the data at random too. `korvale run` reads its
    // --move-boundary-crystals flag instead.
    bool moveBoundaryCrystals() const;
    void setMoveBoundaryCrystals(bool on);

  private:
    bool frontEndFlag(const char* key) const;
    void setFrontEndFlag(const char* key, bool on);
    // Every change of the file is a read-modify-write under a lock file
    // beside it (shared by every process: both front ends, any number of
    // `korvale settings set`), so concurrent changes of different keys all
    // survive.
    void update(const std::function<void(QSettings&)>& change);
    std::unique_ptr<QSettings> open() const;

    std::string iniPath_;  // empty: the user's store
    std::unique_ptr<QSettings> settings_;
    bool damaged_ = false;
    // Why the file that is there cannot be read at all (a folder, no
    // permission), empty otherwise.
    std::string unreadable_;
    void checkReadable();
};

}  // namespace korvale
