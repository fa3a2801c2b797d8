#pragma once
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "core/Host.h"
#include "core/PrefStruct.h"

namespace korvale::testing {

// A Host for tests: records every message in order and answers alerts from a
// queue of button indices (the default button, else the first, once the
// queue is empty). The stop answer turns true after `stopAfterChecks` polls
// when that is not negative.
class RecordingHost : public Host {
  public:
    struct Alert {
        std::string message, title;
        std::vector<std::string> buttons;
        short defaultButton = -1;
    };
    struct Setup {
        std::string progMessage, shaveMessage, envMessage, title;
        short increments = 0;
        double min = 0, max = 0, cur = 0;
        bool indeterminate = false;
    };

    std::vector<Setup> setups;
    std::vector<double> progressValues;
    std::vector<std::string> progMessages, titles, envMessages, shaveMessages;
    std::vector<Alert> alerts;
    // Every message in order, as "kind: text" (for ordering checks).
    std::vector<std::string> events;

    std::deque<int> answers;
    int stopAfterChecks = -1;
    int stopChecks = 0;
    std::string logDir = ".";
    std::string version = "1.0";
    bool wantSimulationFiles = false;
    // The settings as the results file prints them; the defaults unless set.
    const PrefStruct* prefs = nullptr;

    void setupProgress(const char* progMessage, const char* shaveMessage, const char* envMessage,
                       const char* title, short increments, double min, double max, double cur,
                       bool indeterminate) override;
    void progress(double x) override;
    void setProgMessage(const char* text) override;
    void setProgTitle(const char* text) override;
    void setEnvMessage(const char* text) override;
    void setShaveMessage(const char* text) override;
    int postError(const char* message, const char* title, const std::vector<std::string>& buttons,
                  short defaultButton, double dismissIn) override;
    bool shouldStopCalculating() override;
    std::vector<std::pair<std::string, std::string>> getDefaultValues() override;
    std::string versionText() override { return version; }
    std::string logFolder() override { return logDir; }
    std::string settingText(const std::string& key) override;
    bool simulationFilesRequested() override { return wantSimulationFiles; }
};

}  // namespace korvale::testing
