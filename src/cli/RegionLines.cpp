/*
 * Picks the region files out of the written paths by their extension and turns each into closing
 * lines, appending to the caller's lists.
 */
#include "cli/RegionLines.h"

#include <exception>

#include "io/RegionFile.h"
#include "io/stringFile.h"

namespace korvale {

void RegionClosingLines(const std::vector<std::string>& written,
                        std::vector<std::string>& statements, std::vector<std::string>& warnings) {
    static const std::string kExtension = ".Region";
    for (const std::string& path : written) {
        // The length test keeps the subtraction below from wrapping around.
        if (path.size() <= kExtension.size() ||
            path.compare(path.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
            continue;
        std::string name = LastPathComponent(path);
        // /d/Sample.Int.Region is reported as Sample.Int.
        name.resize(name.size() - kExtension.size());
        // Caught per file, so one unreadable file costs its own statement but not those of the
        // files after it.
        try {
            const RegionStatement s = ReadRegionFile(path);
            statements.push_back("Region analysed, " + name + ": " + s.Summary());
            for (const std::string& w : s.warnings)
                warnings.push_back("Warning, " + name + ": " + w);
        } catch (const std::exception& e) {
            warnings.push_back(std::string("korvale: ") + e.what());
        }
    }
}

}  // namespace korvale
