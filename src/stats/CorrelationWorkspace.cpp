/*
 * Caches one ladder under the exact inputs that built it; a call with different inputs destroys
 * it, ending earlier references.
 */
#include "stats/CorrelationWorkspace.h"

#include <algorithm>
#include <cstring>

namespace korvale {

const cf::Ladder& CorrelationWorkspace::LadderFor(const double* h, int n, double c, double top) {
    std::vector<double> key{c, top};
    key.insert(key.end(), h + 1, h + 1 + std::max(n, 0));
    // Comparing bytes lets an identical NaN match itself, where == would force a rebuild every
    // call.
    const bool same = ladder_ && ladderKey_.size() == key.size() &&
                      std::memcmp(ladderKey_.data(), key.data(), key.size() * sizeof(double)) == 0;
    if (!same) {
        ladder_.emplace(h, n, c, top);
        ladderKey_ = std::move(key);
    }
    return *ladder_;
}

}  // namespace korvale
