/*
 * Splits a tab-separated line in one left-to-right pass; the owning variant copies the views that
 * the other returns.
 */
#include "io/TabFields.h"

namespace korvale {

std::vector<std::string_view> SplitTabs(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t tab = line.find('\t', start);
        // The last field runs to the end of the line, so "a\t" gives "a" and an empty field.
        fields.push_back(line.substr(start, tab == std::string_view::npos ? tab : tab - start));
        if (tab == std::string_view::npos) return fields;
        start = tab + 1;
    }
}

std::vector<std::string> SplitTabFields(std::string_view line) {
    const std::vector<std::string_view> views = SplitTabs(line);
    return {views.begin(), views.end()};
}

}  // namespace korvale
