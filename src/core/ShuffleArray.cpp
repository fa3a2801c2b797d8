/*
 * Shuffles once, in the constructor; Pop then takes from the back without drawing, so values
 * pushed later come off first, unshuffled.
 */
#include "core/ShuffleArray.h"

#include <utility>

namespace korvale {

ShuffleArray::ShuffleArray(int n, Rand48& rng) {
    for (int i = 0; i < n; ++i) values_.push_back(i);
    // Fisher-Yates from the back: every order equally likely.
    for (std::size_t i = values_.size(); i > 1; --i) {
        std::size_t j = static_cast<std::size_t>(rng.Next() * static_cast<double>(i));
        // A product that reaches i would index past the part still being shuffled.
        if (j >= i) j = i - 1;
        std::swap(values_[i - 1], values_[j]);
    }
}

int ShuffleArray::Pop() {
    if (values_.empty()) throw ArrayIOErr{};
    int v = values_.back();
    values_.pop_back();
    return v;
}

}  // namespace korvale
