#pragma once
#include "shell/EngineRun.h"

namespace korvale {

// The factory of the program's real engine, a Calculator per run.
std::unique_ptr<EngineRun> MakeCalculatorRun(Host* host, const PrefStruct* prefs,
                                             CancelToken cancel);

}  // namespace korvale
