#pragma once
#include <string>
#include <vector>

#include "io/SizeDistributionReader.h"

namespace korvale {

// A histogram of radii over equal bins from 0 to the largest radius.
struct RadiusHistogram {
    double binWidth = 0;
    std::vector<int>
        counts;       // bin k covers [k w, (k + 1) w); the largest radius is in the last bin
    int ignored = 0;  // radii that are not positive numbers
};

// The bins: about the square root of the number of radii, 10 to 60 of them.
RadiusHistogram HistogramOfRadii(const std::vector<double>& radii);

// One curve of a size-distribution file, ready to plot.
struct SizeDistributionCurve {
    short kind = -1;
    std::string title;   // the chart's title
    std::string xTitle;  // with units
    std::string yTitle;
    struct Series {
        std::string name;
        std::vector<double> x, y;  // points that are not numbers are left out
    };
    std::vector<Series> series;
};

// The curves of a distribution file. The log-density file is turned into ln
// population density against size: with maxRadius > 0 its bin positions
// become radii in cm; its bins whose density was not positive (written as 0)
// are left out and split the curve into runs of consecutive bins.
SizeDistributionCurve CurveOf(const SizeDistributionContents& file, double maxRadius);

// The size-distribution files that exist beside a dataset, read and turned
// into curves, in the order mean, max, log, nearest-neighbour, regular. A
// file that cannot be read adds its message to `problems`.
std::vector<SizeDistributionCurve> CurvesBesideDataset(const std::string& datasetPath,
                                                       double maxRadius,
                                                       std::vector<std::string>& problems);

// What the size-distribution tab reads from files: the dataset's radii (when
// `readRadii` and the dataset exists) and the curves of the files beside it;
// `problems` names what could not be read. The results window runs it off
// the main thread.
struct SizeFilesContents {
    std::vector<double> radii;
    std::vector<SizeDistributionCurve> curves;
    std::vector<std::string> problems;
};
SizeFilesContents ReadSizeFiles(const std::string& datasetPath, bool readRadii, double maxRadius);

}  // namespace korvale
