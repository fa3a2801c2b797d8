/*
 * Turns voxel values held in memory into a TIFF file on disk. The caller fills a TiffPages, and
 * WriteTiff goes through its pages in order: it sets the tags, narrows the 32-bit values row by
 * row to the chosen bit depth and closes the page. The tags are set anew for each page because
 * libtiff starts every directory from its defaults.
 */
#pragma once
// Writes small label stacks with libtiff for the tests: any bit depth, sample
// format, compression and number of samples, one page per z.
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvale::testing {

// Each entry of pages needs at least height times its page's width times samples values, because
// WriteTiff indexes them without a check.
struct TiffPages {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 16;
    std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
    std::uint16_t samples = 1;
    std::uint16_t compression = COMPRESSION_NONE;
    bool bigTiff = false;
    // A small strip makes even a tiny image span several: 10 rows give 4 strips, the last with one
    // row.
    std::uint32_t rowsPerStrip = 3;
    std::string description;                 // the first page's, when not empty
    float xResolution = 0, yResolution = 0;  // pixels per unit, 0: none
    // Each page's voxels, row by row (samples interleaved), as 32-bit values.
    std::vector<std::vector<std::uint32_t>> pages;
    // Page sizes that differ from width x height (for the mismatch case).
    std::vector<std::uint32_t> pageWidths;
};

// Returns false when the file cannot be opened or a row cannot be written.
inline bool WriteTiff(const std::string& path, const TiffPages& s) {
    TIFF* tif = TIFFOpen(path.c_str(), s.bigTiff ? "w8" : "w");
    if (!tif) return false;
    for (std::size_t p = 0; p < s.pages.size(); ++p) {
        // pageWidths may be shorter than pages; pages beyond its end use the common width.
        const std::uint32_t w = p < s.pageWidths.size() ? s.pageWidths[p] : s.width;
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, s.height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, s.bits);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, s.samples);
        TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, s.sampleFormat);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, s.compression);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC,
                     s.samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, s.rowsPerStrip);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, static_cast<std::uint16_t>(p),
                     static_cast<std::uint16_t>(s.pages.size()));
        if (p == 0 && !s.description.empty())
            TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, s.description.c_str());
        // yResolution counts only when xResolution is positive, so set both or neither.
        if (s.xResolution > 0) {
            TIFFSetField(tif, TIFFTAG_XRESOLUTION, s.xResolution);
            TIFFSetField(tif, TIFFTAG_YRESOLUTION, s.yResolution);
            TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_NONE);
        }
        // Use 8, 16 or 32 bits: the branches below store values of 1, 2 or 4 bytes, and larger
        // values lose their high bits.
        const std::size_t bytes = s.bits / 8;
        // Widened first so that the product is not computed in 32 bits.
        const std::size_t rowValues = std::size_t{w} * s.samples;
        std::vector<unsigned char> row(rowValues * bytes);
        for (std::uint32_t y = 0; y < s.height; ++y) {
            for (std::size_t i = 0; i < rowValues; ++i) {
                const std::uint32_t v = s.pages[p][y * rowValues + i];
                if (bytes == 1) row[i] = static_cast<unsigned char>(v);
                if (bytes == 2)
                    reinterpret_cast<std::uint16_t*>(row.data())[i] = static_cast<std::uint16_t>(v);
                if (bytes == 4) reinterpret_cast<std::uint32_t*>(row.data())[i] = v;
            }
            if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) {
                TIFFClose(tif);
                return false;
            }
        }
        // Ends this page and begins the next, so the tags set above apply to this page alone.
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
    return true;
}

}  // namespace korvale::testing
