#pragma once
#include <cstdint>
#include <vector>

#include "core/Errors.h"
#include "core/Rand48.h"

namespace korvale {

// 0 .. n-1 in random order. It draws from a generator of its own (the
// run context's shuffle generator, reseeded for every dataset file) so that a
// dataset's results never depend on the files processed before it.
class ShuffleArray {
  public:
    // Pop on an empty array.
    struct ArrayIOErr : ProgrammingError {
        ArrayIOErr() : ProgrammingError("ShuffleArray::Pop on an empty array") {}
    };

    ShuffleArray(int n, Rand48& rng);
    void Push(int v) { values_.push_back(v); }
    void Push(const int* v) { values_.push_back(*v); }
    int Pop();
    int operator[](int i) const { return values_.at(static_cast<std::size_t>(i)); }
    void Clear() { values_.clear(); }
    int size() const { return static_cast<int>(values_.size()); }

  private:
    std::vector<int> values_;
};

}  // namespace korvale
