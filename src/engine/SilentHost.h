#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/Host.h"

namespace korvale {

// A host for work that nobody watches (the results window's own readings,
// benchmarks, fuzzing): messages are dropped, nothing is ever stopped, an
// alert takes its default button (the first when there is none), and there is
// no folder for run logs.
class SilentHost : public Host {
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
    std::string versionText() override { return KORVALE_VERSION_TEXT; }
    std::string logFolder() override { return {}; }
    std::string settingText(const std::string&) override { return {}; }
    bool simulationFilesRequested() override { return false; }
};

}  // namespace korvale
