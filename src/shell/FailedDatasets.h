#pragma once
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace korvale {

// "1 of 2 datasets failed (the others were analysed):\nbad.Int: why", one
// line per (path, reason); empty when none failed.
std::string FailedDatasetsText(const std::vector<std::pair<std::string, std::string>>& failures,
                               std::size_t datasets);

}  // namespace korvale
