#pragma once
// Where the results file writes 0 for a guard-corrected curve that has no
// estimate: at distances with no guard crystals the pair correlation PCFgd
// is written NAN, while Lgd and MCF3gd (whose sums start at 0) are written
// 0. Read back, such a 0 is no estimate, and is shown as none.

namespace korvale {

struct CorrelationSection;

// Sets Lgd's and MCF3gd's cells to NaN where they are 0 and PCFgd's cell of
// the same row and column kind (value, first or second envelope column) is
// NaN.
void MarkUndefinedGuardEstimates(CorrelationSection& correlation);

}  // namespace korvale
