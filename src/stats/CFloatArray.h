#pragma once
#include <vector>

#include "core/Errors.h"

namespace korvale {

// A growable array of doubles.
class CFloatArray {
  public:
    // Pop on an empty array.
    struct ArrayIOErr : ProgrammingError {
        ArrayIOErr() : ProgrammingError("CFloatArray::Pop on an empty array") {}
    };

    CFloatArray() { values_.reserve(1000); }
    void Push(double v) { values_.push_back(v); }
    void Push(const double* v) { values_.push_back(*v); }
    double Pop() {
        if (values_.empty()) throw ArrayIOErr{};
        double v = values_.back();
        values_.pop_back();
        return v;
    }
    double operator[](int i) const { return values_.at(static_cast<std::size_t>(i)); }
    // Stores v at i when i is inside the array; otherwise nothing.
    void Update(int i, double v) {
        if (i >= 0 && static_cast<std::size_t>(i) < values_.size())
            values_[static_cast<std::size_t>(i)] = v;
    }
    void Clear() { values_.clear(); }
    int size() const { return static_cast<int>(values_.size()); }
    std::vector<double>& values() { return values_; }
    const std::vector<double>& values() const { return values_; }

  private:
    std::vector<double> values_;
};

}  // namespace korvale
