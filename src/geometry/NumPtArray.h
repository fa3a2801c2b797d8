#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/NumberedPt.h"
#include "core/Rand48.h"
#include "core/ShuffleArray.h"
#include "crystals/CrystalArray.h"

namespace korvale {

// The hull builder's working point set: crystal centres numbered by their
// index in the crystal array. Vertices already taken into the hull carry
// `faceted` and sit at the end.
class NumPtArray {
  public:
    NumPtArray() { pts.reserve(1000); }
    explicit NumPtArray(const CrystalArray& xls) {
        pts.reserve(xls.size());
        for (std::size_t i = 0; i < xls.size(); ++i)
            pts.emplace_back(xls.xls[i].center, static_cast<int>(i));
    }
    NumPtArray(const NumPtArray&) = default;
    NumPtArray& operator=(const NumPtArray&) = default;

    bool PointInArray(const NumberedPt& p) const {
        for (const NumberedPt& q : pts)
            if (q.number == p.number) return true;
        return false;
    }
    NumberedPt operator[](std::size_t i) const { return pts.at(i); }
    NumberedPt& at(std::size_t i) { return pts.at(i); }
    void PushPt(const NumberedPt& p) { pts.push_back(p); }
    void RemoveItem(std::size_t i) {
        if (i >= pts.size()) throw std::out_of_range("NumPtArray::RemoveItem");
        pts.erase(pts.begin() + static_cast<std::ptrdiff_t>(i));
    }
    // Exchanges element i with element s[i] of a random permutation, i
    // ascending.
    void Randomize(Rand48& shuffleRng) {
        const int n = static_cast<int>(pts.size());
        ShuffleArray s(n, shuffleRng);
        for (int i = 0; i < n; ++i)
            std::swap(pts.at(static_cast<std::size_t>(i)), pts.at(static_cast<std::size_t>(s[i])));
    }
    std::size_t size() const { return pts.size(); }

    std::vector<NumberedPt> pts;
};

}  // namespace korvale
