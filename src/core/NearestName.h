#pragma once
// "Did you mean ...?" for a misspelt name: the known name nearest to what was
// typed, by edit distance ignoring case.
#include <span>
#include <string>
#include <string_view>

namespace korvale {

// The edit (Levenshtein) distance between two texts, ignoring ASCII case;
// a swap of two neighbouring letters counts as one edit.
std::size_t EditDistance(std::string_view a, std::string_view b);

// The candidate nearest to `typed`, when it is near enough to be what was
// meant (at most a third of its letters, and at least 1, 2 from 5 letters,
// differ); empty otherwise.
std::string NearestName(std::string_view typed, std::span<const std::string_view> candidates);

// ": did you mean NAME?" for NearestName's answer, empty when it has none.
std::string DidYouMean(std::string_view typed, std::span<const std::string_view> candidates);

}  // namespace korvale
