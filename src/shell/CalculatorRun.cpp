#include "shell/CalculatorRun.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "core/ProcessorCores.h"
#include "engine/Calculator.h"
#include "store/SettingsStore.h"

namespace korvale {

namespace {

class CalculatorRun : public EngineRun {
  public:
    CalculatorRun(Host* host, const PrefStruct* prefs, CancelToken cancel)
        : calc_(host, prefs, std::move(cancel)) {
        // As many threads as `korvale run` uses by default for one dataset:
        // one per core.
        calc_.threads = ProcessorCores();
        // The statistics panel's check box (QSettings shows this thread the
        // main thread's latest value of the user's store).
        const SettingsStore store;
        calc_.distanceFunctions = store.distanceFunctions();
        calc_.context.keepBoundaryCrystals = !store.moveBoundaryCrystals();
    }
    bool runAnalysis(const std::vector<std::string>& paths, const std::string& holesPath) override {
        return calc_.runAnalysis(paths, holesPath);
    }
    std::vector<std::pair<std::string, std::string>> failures() const override {
        std::vector<std::pair<std::string, std::string>> out;
        for (const Calculator::DatasetFailure& f : calc_.failures)
            out.emplace_back(f.path, f.reason);
        return out;
    }

  private:
    Calculator calc_;
};

}  // namespace

std::unique_ptr<EngineRun> MakeCalculatorRun(Host* host, const PrefStruct* prefs,
                                             CancelToken cancel) {
    return std::make_unique<CalculatorRun>(host, prefs, std::move(cancel));
}

}  // namespace korvale
