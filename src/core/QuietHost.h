#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/Host.h"

namespace korvale {

// The host of work that nobody watches, and the base of every host that
// overrides only a few of the messages: everything shown is dropped, nothing
// is ever stopped, an alert takes its default button (the first when there is
// none), and there is no version, log folder, setting text or simulation file.
class QuietHost : public Host {
  public:
    void setupProgress(const char*, const char*, const char*, const char*, short, double, double,
                       double, bool) override {}
    void progress(double) override {}
    void setProgMessage(const char*) override {}
    void setProgTitle(const char*) override {}
    void setEnvMessage(const char*) override {}
    void setShaveMessage(const char*) override {}
    int postError(const char*, const char*, const std::vector<std::string>&, short defaultButton,
                  double) override {
        return ButtonAnswer(defaultButton < 0 ? 0 : defaultButton);
    }
    bool shouldStopCalculating() override { return false; }
    std::vector<std::pair<std::string, std::string>> getDefaultValues() override { return {}; }
    std::string versionText() override { return {}; }
    std::string logFolder() override { return {}; }
    std::string settingText(const std::string&) override { return {}; }
    bool simulationFilesRequested() override { return false; }
};

}  // namespace korvale
