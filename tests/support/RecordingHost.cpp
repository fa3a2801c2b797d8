/*
 * Turns the messages of a run into records that a test can read afterwards. A message goes into
 * the list for its kind and into the shared events list, which alone keeps the order between
 * kinds. Stop polls only raise a counter, and the settings queries leave no record.
 */
#include "support/RecordingHost.h"

#include "core/AlertAnswer.h"
#include "engine/SettingsTable.h"

namespace korvale::testing {

namespace {
// Building a std::string from a null pointer is undefined, so null gets a marker, which also keeps
// it apart from an empty text.
std::string Text(const char* s) { return s ? s : "<none>"; }
}  // namespace

void RecordingHost::setupProgress(const char* progMessage, const char* shaveMessage,
                                  const char* envMessage, const char* title, short increments,
                                  double min, double max, double cur, bool indeterminate) {
    setups.push_back({Text(progMessage), Text(shaveMessage), Text(envMessage), Text(title),
                      increments, min, max, cur, indeterminate});
    events.push_back("setupProgress: " + Text(progMessage));
}

void RecordingHost::progress(double x) {
    progressValues.push_back(x);
    events.push_back("progress");
}

void RecordingHost::setProgMessage(const char* text) {
    progMessages.push_back(Text(text));
    events.push_back("setProgMessage: " + Text(text));
}

void RecordingHost::setProgTitle(const char* text) {
    titles.push_back(Text(text));
    events.push_back("setProgTitle: " + Text(text));
}

void RecordingHost::setEnvMessage(const char* text) {
    envMessages.push_back(Text(text));
    events.push_back("setEnvMessage: " + Text(text));
}

void RecordingHost::setShaveMessage(const char* text) {
    shaveMessages.push_back(Text(text));
    events.push_back("setShaveMessage: " + Text(text));
}

int RecordingHost::postError(const char* message, const char* title,
                             const std::vector<std::string>& buttons, short defaultButton, double) {
    alerts.push_back({Text(message), Text(title), buttons, defaultButton});
    events.push_back("postError: " + Text(title) + ": " + Text(message));
    // A default of -1 means no default button, so index 0 is used; a queued answer replaces either
    // and is used up, one per alert.
    int index = defaultButton >= 0 ? defaultButton : 0;
    if (!answers.empty()) {
        index = answers.front();
        answers.pop_front();
    }
    return ButtonAnswer(index);
}

bool RecordingHost::shouldStopCalculating() {
    ++stopChecks;
    // The count already includes this poll: with stopAfterChecks at 2, polls one and two give
    // false and the third true; at 0 the first gives true.
    return stopAfterChecks >= 0 && stopChecks > stopAfterChecks;
}

std::vector<std::pair<std::string, std::string>> RecordingHost::getDefaultValues() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const SettingInfo& info : SettingsTable()) out.emplace_back(info.key, info.defaultText);
    return out;
}

std::string RecordingHost::settingText(const std::string& key) {
    const SettingInfo* info = FindSetting(key);
    if (!info) return "";
    // Read at call time, so later changes to the settings show; the pointed-to struct must outlive
    // such calls.
    if (prefs) return PrefFieldText(*prefs, *info);
    return info->defaultText;
}

}  // namespace korvale::testing
