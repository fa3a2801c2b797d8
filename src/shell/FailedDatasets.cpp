/*
 * Turns the list of failed datasets into a short text for the user.
 */
#include "shell/FailedDatasets.h"

namespace korvale {

std::string FailedDatasetsText(const std::vector<std::pair<std::string, std::string>>& failures,
                               std::size_t datasets) {
    if (failures.empty()) return {};
    // With one failure out of one the heading reads "1 of 1 dataset failed:"; the last line gets
    // no newline.
    std::string text = std::to_string(failures.size()) + " of " + std::to_string(datasets) +
                       (datasets == 1 ? " dataset" : " datasets") + " failed" +
                       (failures.size() < datasets ? " (the others were analysed):" : ":");
    for (const auto& [path, reason] : failures) text += "\n" + path + ": " + reason;
    return text;
}

}  // namespace korvale
