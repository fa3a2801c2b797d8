#pragma once
#include <string>
#include <vector>

namespace korvale {

// What a run says at its end of the regions it analysed, from the NAME.Region
// files among the files it wrote: "Region analysed, NAME.Int: ..." per dataset
// (`statements`) and "Warning, NAME.Int: ..." for each warning (`warnings`).
// A region file that cannot be read is named in `warnings`.
void RegionClosingLines(const std::vector<std::string>& written,
                        std::vector<std::string>& statements, std::vector<std::string>& warnings);

}  // namespace korvale
