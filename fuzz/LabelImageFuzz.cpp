// The label-image reader on arbitrary bytes, on two threads: it reads them
// or ends with an ImportError, never a crash, a hang or anything else.
// libtiff's own decoding is libtiff's; what is fuzzed here is how the reader
// walks the pages, checks them and sums their labels.
#include <cstddef>
#include <cstdint>

#include "FuzzInput.h"
#include "import/ImportError.h"
#include "import/LabelImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace korvale;
    fuzz::MemoryFile file(data, size);
    ImportOptions options;
    options.voxelSize = VoxelSize{1, 1, 2};
    options.unit = "um";
    options.threads = 2;
    options.dropBorderLabels = true;
    try {
        ImportLabelImage(file.path(), options);
    } catch (const ImportError&) {
    }
    return 0;
}
