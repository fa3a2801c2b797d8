#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/CancelToken.h"
#include "core/Host.h"
#include "engine/PrefStruct.h"

namespace korvale {

// The engine of one run as the worker sees it. The program's engine is the
// Calculator (CalculatorRun.h); tests put a callable of their own here.
class EngineRun {
  public:
    virtual ~EngineRun() = default;
    // True when the whole list was processed.
    virtual bool runAnalysis(const std::vector<std::string>& paths,
                             const std::string& holesPath) = 0;
    // The datasets of the last run that failed, with why: (path, reason).
    virtual std::vector<std::pair<std::string, std::string>> failures() const { return {}; }
};

// Builds the engine for a run: (host, settings, the run's cancel token), as
// the Calculator's constructor takes them. The settings outlive the engine;
// the controller cancels the token when the user confirms a stop.
using EngineFactory = std::function<std::unique_ptr<EngineRun>(Host* host, const PrefStruct* prefs,
                                                               CancelToken cancel)>;

}  // namespace korvale
