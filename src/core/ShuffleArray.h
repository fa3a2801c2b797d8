#pragma once
#include <cstdint>
#include <vector>

#include "core/Errors.h"
#include "core/Rand48.h"

namespace korvale {

// 0 .. n-1 in random order. It draws from a generator of its own (the
// calculator's shuffle generator, reseeded for every dataset file) so that a
// dataset's results never depend on the files processed before it.
class ShuffleArray {
public:
    // Pop on an empty array.
    struct ArrayIOErr : ProgrammingError {
        ArrayIOErr() : ProgrammingError("ShuffleArray::Pop on an empty array") {}
    };

    ShuffleArray(std::int16_t n, Rand48& rng);
    void Push(std::int16_t v) { values_.push_back(v); }
    void Push(const std::int16_t* v) { values_.push_back(*v); }
    std::int16_t Pop();
    std::int16_t operator[](std::int16_t i) const { return values_.at(static_cast<std::size_t>(i)); }
    void Clear() { values_.clear(); }
    int size() const { return static_cast<int>(values_.size()); }

private:
    std::vector<std::int16_t> values_;
};

}  // namespace korvale
