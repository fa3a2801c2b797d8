/*
 * Combines the sums of separate passes and visits them by label; Add only sums, ors and takes the
 * smallest page, so the order of merging does not change the result.
 */
#include "import/LabelSums.h"

#include <algorithm>

namespace korvale {

namespace {

void Add(LabelSum& into, const LabelSum& s) {
    // An empty slot holds firstPage 0, which would win the minimum below although the label was
    // never seen on that page.
    if (s.count == 0) return;
    if (into.count == 0 || s.firstPage < into.firstPage) into.firstPage = s.firstPage;
    into.count += s.count;
    into.sumX += s.sumX;
    into.sumY += s.sumY;
    into.sumZ += s.sumZ;
    into.border = into.border || s.border;
}

}  // namespace

void LabelSums::Merge(const LabelSums& other) {
    if (other.dense_.size() > dense_.size()) dense_.resize(other.dense_.size());
    for (std::size_t i = 0; i < other.dense_.size(); ++i) Add(dense_[i], other.dense_[i]);
    for (const auto& [label, s] : other.sparse_) Add(sparse_[label], s);
}

void LabelSums::ForEach(const std::function<void(std::uint32_t, const LabelSum&)>& visit) const {
    for (std::size_t i = 0; i < dense_.size(); ++i)
        if (dense_[i].count) visit(static_cast<std::uint32_t>(i), dense_[i]);
    // Hash order is arbitrary, so these are sorted; each is at least kDenseLimit and so follows
    // every dense label.
    std::vector<std::uint32_t> labels;
    labels.reserve(sparse_.size());
    for (const auto& entry : sparse_) labels.push_back(entry.first);
    std::sort(labels.begin(), labels.end());
    for (std::uint32_t label : labels) visit(label, sparse_.at(label));
}

}  // namespace korvale
