#pragma once
#include <string>
#include <utility>
#include <vector>

#include "core/AlertAnswer.h"

namespace korvale {

// The engine's only door out. The terminal host (cli/), the Qt bridge
// (shell/) and the tests' recording host implement it. A null text means
// "none" (leave that text unchanged). The one-way messages never block the
// engine; postError and shouldStopCalculating may.
class Host {
  public:
    virtual ~Host() = default;

    // One-way messages.
    virtual void setupProgress(const char* progMessage, const char* shaveMessage,
                               const char* envMessage, const char* title, short increments,
                               double min, double max, double cur, bool indeterminate) = 0;
    virtual void progress(double x) = 0;
    virtual void setProgMessage(const char* text) = 0;
    virtual void setProgTitle(const char* text) = 0;
    virtual void setEnvMessage(const char* text) = 0;
    virtual void setShaveMessage(const char* text) = 0;

    // Synchronous requests. postError answers ButtonAnswer(i) for the
    // button of index i (core/AlertAnswer.h); an empty button list means the host
    // offers "OK" and "Cancel". defaultButton is the index that answers
    // Return (-1 none); dismissIn is accepted and not used.
    virtual int postError(const char* message, const char* title,
                          const std::vector<std::string>& buttons, short defaultButton,
                          double dismissIn) = 0;
    virtual bool shouldStopCalculating() = 0;

    // The settings' keys and default texts, in the settings table's order.
    virtual std::vector<std::pair<std::string, std::string>> getDefaultValues() = 0;

    // Platform services.
    virtual std::string versionText() = 0;
    // The folder that receives the run logs (the desktop folder by default).
    virtual std::string logFolder() = 0;
    // The current value of a setting in the store's text form (YES, 63, 0.1).
    virtual std::string settingText(const std::string& key) = 0;
    // Whether the user asks for every envelope simulation to be written as an
    // Integrate file (held keys in the desktop program, a flag in the CLI).
    virtual bool simulationFilesRequested() = 0;
    // Every setting's key and current text, in the settings table's order (a
    // host whose answers cross threads gives them in one request).
    virtual std::vector<std::pair<std::string, std::string>> settingTexts() {
        std::vector<std::pair<std::string, std::string>> texts;
        for (const auto& entry : getDefaultValues())
            texts.emplace_back(entry.first, settingText(entry.first));
        return texts;
    }
};

}  // namespace korvale
