#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/Host.h"

namespace korvale::fuzz {

// A host that answers everything at once: alerts take their first button,
// nothing is ever stopped, there is no folder for logs.
class QuietHost : public Host {
  public:
    void setupProgress(const char*, const char*, const char*, const char*, short, double, double,
                       double, bool) override {}
    void progress(double) override {}
    void setProgMessage(const char*) override {}
    void setProgTitle(const char*) override {}
    void setEnvMessage(const char*) override {}
    void setShaveMessage(const char*) override {}
    int postError(const char*, const char*, const std::vector<std::string>&, short,
                  double) override {
        return 1000;
    }
    bool shouldStopCalculating() override { return false; }
    std::vector<std::pair<std::string, std::string>> getDefaultValues() override { return {}; }
    std::string versionText() override { return "fuzz"; }
    std::string logFolder() override { return {}; }
    std::string settingText(const std::string&) override { return {}; }
    bool simulationFilesRequested() override { return false; }
};

}  // namespace korvale::fuzz
