/*
 * Carries out the list, get, set and restore actions on the user's stored settings; each opens its
 * own SettingsStore and returns an exit status. Values go to the output stream, while problems and
 * notes about a damaged store go to the error stream, so the output can be piped without them. The
 * two actions that change the store make the change in it first and then save it through one
 * shared helper, and they report success only if that save worked.
 */
#include "cli/SettingsCommand.h"

#include <stdexcept>

#include "cli/ExitStatus.h"
#include "engine/SettingRanges.h"
#include "engine/SettingsTable.h"
#include "store/SettingsStore.h"

namespace korvale {

namespace {

// Turns the result of sync() into an exit status. A failed save prints the problem text, and the
// callers then leave out their success messages.
int Saved(SettingsStore& store, const Terminal& terminal) {
    std::string problem;
    if (store.sync(&problem)) return kExitCompleted;
    terminal.err << "korvale settings: " << problem << '\n';
    return kExitError;
}

// The current text, or "?" (and an error status) when the stored value
// cannot be read, so that one bad value does not hide the others.
std::string CurrentOrMark(const SettingsStore& store, const SettingInfo& info,
                          const Terminal& terminal, int& status) {
    try {
        return store.currentText(info);
    } catch (const std::invalid_argument& e) {
        terminal.err << "korvale settings: " << e.what() << '\n';
        status = kExitError;
        return std::string(1, '?');
    }
}

// Says once that a damaged store is read as the defaults.
void SayIfDamaged(const SettingsStore& store, const Terminal& terminal) {
    if (std::string damage = store.damage(); !damage.empty())
        terminal.err << "korvale settings: " << damage << "; the defaults are used.\n";
}

// Says that a damaged store was replaced by a whole new file.
void SayIfRewritten(const std::string& damage, const char* what, const Terminal& terminal) {
    if (!damage.empty())
        terminal.err << "korvale settings: " << damage << "; it was rewritten whole with " << what
                     << ".\n";
}

}  // namespace

int ListSettings(const Terminal& terminal) {
    SettingsStore store;
    SayIfDamaged(store, terminal);
    const PrefStruct defaults = DefaultPrefs();
    // One unreadable value marks its row with "?" and turns the status to an error, but the loop
    // goes on, so the table still has a row for each setting.
    int status = kExitCompleted;
    for (const SettingInfo& info : SettingsTable()) {
        std::string current = CurrentOrMark(store, info, terminal, status);
        terminal.out << info.key << '\t' << current << '\t' << PrefFieldText(defaults, info)
                     << '\n';
    }
    terminal.out << std::flush;
    return status;
}

int GetSetting(const std::string& key, const Terminal& terminal) {
    // The key is looked up before the store is opened, so an unknown key is a usage error whatever
    // state the store is in.
    const SettingInfo* info = FindSetting(key);
    if (!info) {
        terminal.err << "korvale settings get: " << UnknownSettingText(key) << '\n';
        return kExitUsage;
    }
    SettingsStore store;
    SayIfDamaged(store, terminal);
    try {
        terminal.out << store.currentText(*info) << '\n' << std::flush;
    } catch (const std::invalid_argument& e) {
        terminal.err << "korvale settings get: " << e.what() << '\n';
        return kExitError;
    }
    return kExitCompleted;
}

int SetSetting(const std::string& key, const std::string& value, const Terminal& terminal) {
    SettingsStore store;
    // Taken before the change but used only after a successful save: until then the file has not
    // been replaced, and saying so would be false.
    const std::string damage = store.damage();
    try {
        store.setText(key, value);
    } catch (const std::invalid_argument& e) {
        terminal.err << "korvale settings set: " << e.what() << '\n';
        return kExitUsage;
    }
    int status = Saved(store, terminal);
    if (status == kExitCompleted)
        SayIfRewritten(damage, ("this setting alone (every other one is at its default)"),
                       terminal);
    return status;
}

int RestoreDefaultSettings(const Terminal& terminal) {
    SettingsStore store;
    const std::string damage = store.damage();
    store.restoreDefaults();
    int status = Saved(store, terminal);
    if (status == kExitCompleted) SayIfRewritten(damage, "the defaults", terminal);
    if (status == kExitCompleted)
        terminal.out << "Restored the defaults of all " << SettingsTable().size() << " settings.\n";
    return status;
}

}  // namespace korvale
