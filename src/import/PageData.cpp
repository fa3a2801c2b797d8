/*
 * Checks from the TIFF's tags and strip table whether a page is one plain run of bytes, and
 * returns its start or nothing.
 */
#include "import/PageData.h"

namespace korvale {

std::optional<std::uint64_t> ContiguousDataStart(TIFF* tif, std::uint64_t pageBytes) {
    std::uint16_t compression = COMPRESSION_NONE, fill = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    TIFFGetFieldDefaulted(tif, TIFFTAG_FILLORDER, &fill);
    if (compression != COMPRESSION_NONE || TIFFIsTiled(tif) || fill != FILLORDER_MSB2LSB)
        return std::nullopt;
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    if (strips == 0) return std::nullopt;
    const std::uint64_t start = TIFFGetStrileOffset(tif, 0);
    std::uint64_t end = start;
    // Each strip must begin where the last one ended: strips of 400, 400 and 200 bytes at 8, 408
    // and 808 give a 1000-byte page from 8.
    for (std::uint32_t s = 0; s < strips && end - start < pageBytes; ++s) {
        if (TIFFGetStrileOffset(tif, s) != end) return std::nullopt;  // not one after the other
        end += TIFFGetStrileByteCount(tif, s);
    }
    if (end - start < pageBytes) return std::nullopt;
    return start;
}

}  // namespace korvale
