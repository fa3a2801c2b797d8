#pragma once
// Per-label sums of one pass over a label image: the voxel count, the sums
// of the voxel indices along each axis (exact integers, so centroids do not
// depend on the order pages are summed in), whether the label touches the
// image's faces, and the first page it appears on.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace korvale {

struct LabelSum {
    std::uint64_t count = 0;
    std::uint64_t sumX = 0, sumY = 0, sumZ = 0;
    std::uint32_t firstPage = 0;
    bool border = false;
};

class LabelSums {
  public:
    // Labels below this are kept in an array indexed by label; larger ones
    // (32-bit images with sparse labels) in a hash table, so the memory is
    // bounded by the labels present, not by the largest one.
    static constexpr std::uint32_t kDenseLimit = 1u << 17;

    // A run of `length` voxels of `label` from column `first` in one row.
    void AddRun(std::uint32_t label, std::uint32_t first, std::uint32_t length, std::uint32_t row,
                std::uint32_t page, bool border) {
        LabelSum& s = label < kDenseLimit ? Dense(label) : sparse_[label];
        if (s.count == 0 || page < s.firstPage) s.firstPage = page;
        s.count += length;
        s.sumX += static_cast<std::uint64_t>(length) * first +
                  static_cast<std::uint64_t>(length) * (length - 1) / 2;
        s.sumY += static_cast<std::uint64_t>(length) * row;
        s.sumZ += static_cast<std::uint64_t>(length) * page;
        s.border = s.border || border;
    }

    // Adds another pass's sums (of other pages) to these.
    void Merge(const LabelSums& other);

    // Calls visit(label, sums) for every label present, in increasing order.
    void ForEach(const std::function<void(std::uint32_t, const LabelSum&)>& visit) const;

  private:
    LabelSum& Dense(std::uint32_t label) {
        if (label >= dense_.size())
            dense_.resize(std::min<std::size_t>(std::max<std::size_t>(label + 1, dense_.size() * 2),
                                                kDenseLimit));
        return dense_[label];
    }
    std::vector<LabelSum> dense_;
    std::unordered_map<std::uint32_t, LabelSum> sparse_;
};

}  // namespace korvale
