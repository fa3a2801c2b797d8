/*
 * Finds the known name closest to a misspelt one and words it as a suggestion. DidYouMean asks
 * NearestName, which measures each candidate with EditDistance and keeps the best one within a
 * limit set by the typed length.
 */
#include "core/NearestName.h"

#include <algorithm>
#include <vector>

namespace korvale {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
    // Optimal string alignment: three rows of the table.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const bool same = Lower(a[i - 1]) == Lower(b[j - 1]);
            row[j] = std::min({previous[j] + 1, row[j - 1] + 1, previous[j - 1] + (same ? 0 : 1)});
            // A swapped pair adds one edit to the row two back: "queit" for "quiet" costs 1, not
            // 2.
            if (i > 1 && j > 1 && Lower(a[i - 1]) == Lower(b[j - 2]) &&
                Lower(a[i - 2]) == Lower(b[j - 1]))
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        // After both swaps previous holds the row just filled, before the one above it, and row
        // the oldest, free to overwrite.
        before.swap(previous);
        previous.swap(row);
    }
    return previous[b.size()];
}

std::string NearestName(std::string_view typed, std::span<const std::string_view> candidates) {
    // Up to 4 letters allow 1 edit, 5 to 8 allow 2, 9 allow 3.
    const std::size_t allowed = std::max<std::size_t>(typed.size() >= 5 ? 2 : 1, typed.size() / 3);
    std::string best;
    std::size_t bestDistance = allowed + 1;
    for (std::string_view c : candidates) {
        const std::size_t d = EditDistance(typed, c);
        // Strictly less, so the earlier candidate wins a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = std::string(c);
        }
    }
    return best;
}

std::string DidYouMean(std::string_view typed, std::span<const std::string_view> candidates) {
    const std::string nearest = NearestName(typed, candidates);
    return nearest.empty() ? std::string() : ": did you mean " + nearest + "?";
}

}  // namespace korvale
