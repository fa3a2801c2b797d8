#include <gtest/gtest.h>

#include "shell/FailedDatasets.h"

namespace korvale {
namespace {

// The desktop program's closing alert of a batch with failed datasets.
TEST(FailedDatasets, NamesEachFailedDatasetAndWhy) {
    EXPECT_EQ(FailedDatasetsText({}, 3), "");
    EXPECT_EQ(FailedDatasetsText({{"/d/bad.Int", "line 4: not a number"}}, 2),
              "1 of 2 datasets failed (the others were analysed):\n/d/bad.Int: line 4: not a "
              "number");
    EXPECT_EQ(FailedDatasetsText({{"a.Int", "x"}, {"b.Int", "y"}}, 2),
              "2 of 2 datasets failed:\na.Int: x\nb.Int: y");
    EXPECT_EQ(FailedDatasetsText({{"a.Int", "x"}}, 1), "1 of 1 dataset failed:\na.Int: x");
}

}  // namespace
}  // namespace korvale
