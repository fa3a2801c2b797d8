#pragma once
// The vector kernels of the pair sums, one centre's pairs at a time: what
// the indexed passes call, whichever instructions the processor has.
#include <cstddef>
#include <cstdint>

#include "stats/CorrelationPairTerms.h"

namespace korvale::cf {

// Whether the processor runs AVX2 code and the build holds it (asked once);
// KernelSetup::wide takes this.
bool WideVectors();

// dist_j = sqrt(squared_j) for j < m.
void PairDistances(const KernelSetup& k, const double* squared, double* dist, std::size_t m);

// How many of the first distances, in blocks of four, are numbers within
// reach, as far as a quick check finds (0 when it is not made): m when all
// of them are (up to the last few), or the start of the first block with
// one that is not.
std::size_t PlainWithin(const KernelSetup& k, const double* dist, std::size_t m, double reach);

// twoOverU_j = 2 / corr_j for j < pairs.
void TwoOver(const KernelSetup& k, const double* corr, double* twoOverU, std::size_t pairs);

// The L terms of one centre's pairs: 2 / u_j (twoOverU) at every l from
// lo_j to n, pair after pair. L must have room from index -15 on; `reach`
// holds room for `count` indices.
void AddCentreLTerms(const KernelSetup& k, double* L, const int* lo, const double* twoOverU,
                     std::size_t count, std::uint32_t* reach);

// The kernel terms of one centre's pairs (border distance gi, mark mi;
// border and marks hold the partners', pair by pair), those of pair j at
// kernelLo_j .. kernelHi_j; `width` is the most of any pair. The sums and
// the test distances need room for lanes past n (up to index 2n + 3);
// weights room for 6 * pairs * ((width + 1) / 2) values.
void AddCentreKernelTerms(const CFSums& s, const KernelSetup& k, double gi, double mi, int width,
                          std::size_t pairs, const double* dist, const double* corr,
                          const int* kernelLo, const int* kernelHi, const double* border,
                          const double* marks, double* weights);

}  // namespace korvale::cf
