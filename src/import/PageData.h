#pragma once
// Where an uncompressed TIFF page's voxels lie in the file, so that they can
// be read with one read of the file instead of through the decoder.
#include <tiffio.h>

#include <cstdint>
#include <optional>

namespace korvale {

// Where the current page's voxels start in the file when its strips are
// uncompressed and lie one after the other for `pageBytes` bytes.
std::optional<std::uint64_t> ContiguousDataStart(TIFF* tif, std::uint64_t pageBytes);

}  // namespace korvale
