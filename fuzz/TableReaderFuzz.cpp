// The table reader on arbitrary bytes: each recognised layout (and named
// columns) either reads them or ends with an ImportError, never a crash, a
// hang or anything else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "import/CsvTable.h"
#include "import/ImportError.h"
#include "import/TableImport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        const CsvTable table = ParseCsv(bytes, "fuzz.csv");
        ImportOptions voxels;
        voxels.voxelSize = VoxelSize{2.5, 2.5, 2.5};
        voxels.unit = "um";
        voxels.minVoxels = 2;
        ImportOptions named = voxels;
        named.xColumn = "a", named.yColumn = "b", named.zColumn = "c", named.volumeColumn = "d";
        for (const ImportOptions& options : {voxels, ImportOptions{}, named}) {
            try {
                ImportTable(table, options, "fuzz.csv");
            } catch (const ImportError&) {
            }
        }
    } catch (const ImportError&) {
    }
    return 0;
}
