#pragma once
#include <string>

#include "cli/Terminal.h"

namespace korvale {

// `korvale settings ...` on the user's store. Each returns its exit status
// (ExitStatus.h): an unknown key or unreadable value is a usage error whose
// message names the key.

// Every setting in the table's order: "key<TAB>current<TAB>default".
int ListSettings(const Terminal& terminal);
int GetSetting(const std::string& key, const Terminal& terminal);
int SetSetting(const std::string& key, const std::string& value, const Terminal& terminal);
int RestoreDefaultSettings(const Terminal& terminal);

}  // namespace korvale
