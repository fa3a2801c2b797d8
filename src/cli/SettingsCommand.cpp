#include "cli/SettingsCommand.h"

#include <stdexcept>

#include "cli/ExitStatus.h"
#include "engine/SettingsTable.h"
#include "store/SettingsStore.h"

namespace korvale {

namespace {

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

}  // namespace

int ListSettings(const Terminal& terminal) {
    SettingsStore store;
    const PrefStruct defaults = DefaultPrefs();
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
    const SettingInfo* info = FindSetting(key);
    if (!info) {
        terminal.err << "korvale settings get: unknown setting \"" << key << "\"\n";
        return kExitUsage;
    }
    SettingsStore store;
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
    try {
        store.setText(key, value);
    } catch (const std::invalid_argument& e) {
        terminal.err << "korvale settings set: " << e.what() << '\n';
        return kExitUsage;
    }
    int status = Saved(store, terminal);
    // A 16- or 32-bit setting keeps the given number, but a run sees it cut
    // to its width: say so rather than surprise.
    const SettingInfo& info = *FindSetting(key);
    if (info.type == SettingType::Int16 || info.type == SettingType::Int32) {
        std::int64_t given = ReadStoredInteger(value).value_or(0);
        std::string seen = store.currentText(info);
        if (seen != std::to_string(given))
            terminal.err << "korvale settings set: note: " << key << " holds "
                         << (info.type == SettingType::Int16 ? "16" : "32") << "-bit values; "
                         << given << " arrives in a run as " << seen << '\n';
    }
    return status;
}

int RestoreDefaultSettings(const Terminal& terminal) {
    SettingsStore store;
    store.restoreDefaults();
    int status = Saved(store, terminal);
    if (status == kExitCompleted)
        terminal.out << "Restored the defaults of all " << SettingsTable().size() << " settings.\n";
    return status;
}

}  // namespace korvale
