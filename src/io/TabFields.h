#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace korvale {

// The tab-separated fields of one line of a report, empty fields included
// (a line without a tab is one field). The views point into `line`.
std::vector<std::string_view> SplitTabs(std::string_view line);
// The same fields as strings of their own.
std::vector<std::string> SplitTabFields(std::string_view line);

}  // namespace korvale
