#pragma once
#include <optional>
#include <vector>

#include "crystals/PartnerGrid.h"
#include "stats/CorrelationOnePass.h"
#include "stats/CorrelationPairs.h"
#include "stats/TestDistanceLadder.h"

namespace korvale {

// What the correlation functions keep from one call to the next on one
// thread: the pair index, the pair lists and query buffers at the size of
// the largest dataset seen (fresh ones would cost their page faults on
// every envelope simulation), and the ladder of the last test distances
// (mostly the same ones, call after call). A call uses it alone; its helper
// threads read it during the call.
class CorrelationWorkspace {
  public:
    // The ladder of the distances h_1 .. h_n and kernel half-width c (see
    // Ladder), kept while the next call asks for the same ones.
    const cf::Ladder& LadderFor(const double* h, int n, double c, double top);

    PartnerGrid grid;
    std::vector<cf::PairSlice> slices;     // one per thread of the block pass
    std::vector<cf::PartnerData> crystal;  // the one-thread pass's partner records
    PartnerGrid drawGrid;                  // the count of a hull's draws
    cf::Candidates drawQuery;

  private:
    std::vector<double> ladderKey_;  // c, top, h_1 .. h_n
    std::optional<cf::Ladder> ladder_;
};

}  // namespace korvale
