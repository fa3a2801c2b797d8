#pragma once
#include <string>

#include "core/QuietHost.h"

namespace korvale {

// A host for work that nobody watches (the results window's own readings,
// benchmarks, fuzzing): a quiet host that names the program's version.
class SilentHost : public QuietHost {
  public:
    std::string versionText() override { return KORVALE_VERSION_TEXT; }
};

}  // namespace korvale
