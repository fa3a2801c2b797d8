// Label images read through libtiff: every bit depth and compression gives the
// centroids and voxel counts a straightforward count over the voxels gives,
// whatever the number of threads; bad images are refused naming the page.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <numbers>

#include "TiffWriter.h"
#include "import/ImportError.h"
#include "import/LabelImage.h"
#include "support/TempDir.h"

namespace korvale::testing {

namespace {

// A 41 x 5 x 4 stack with labels of every shape: one touching the faces, a
// long one inside (its runs cross the reader's 8- and 32-byte blocks), a
// one-voxel speck in the far corner and one inside the long label.
TiffPages SmallStack(std::uint16_t bits) {
    TiffPages s;
    s.width = 41, s.height = 5, s.bits = bits;
    // The large label needs the full width of its depth: 200 is above a signed byte's 127, 60000
    // above a signed 16-bit 32767, and 3000000 does not fit in 16 bits at all.
    const std::uint32_t big = bits == 8 ? 200 : bits == 16 ? 60000 : 3000000;
    for (std::uint32_t z = 0; z < 4; ++z) {
        std::vector<std::uint32_t> page(41 * 5, 0);
        for (std::uint32_t y = 0; y < 5; ++y)
            for (std::uint32_t x = 0; x < 41; ++x) {
                std::uint32_t v = 0;
                // Label 1 lies on all four pages: 2 x 3 x 4 = 24 voxels, at the low x and y faces
                // and both z faces.
                if (x < 2 && y < 3) v = 1;
                // This box keeps clear of the image's faces on every axis, which the border test
                // relies on. It spans 35 x 3 x 2 = 210 voxels and keeps 209 once label 7 has taken
                // one.
                if (x >= 3 && x <= 37 && y >= 1 && y <= 3 && z >= 1 && z <= 2) v = big;
                if (x == 40 && y == 4 && z == 3) v = 5;
                // Must come after the big label's line, because the later assignment wins: set
                // earlier, this voxel would be overwritten and label 7 would vanish from the
                // stack.
                if (x == 20 && y == 2 && z == 1) v = 7;
                page[y * 41 + x] = v;
            }
        s.pages.push_back(page);
    }
    return s;
}

// The coordinates hold sums while the voxels are being counted and become means only in the last
// step of CountVoxels.
struct Expected {
    std::uint64_t count = 0;
    double x = 0, y = 0, z = 0;  // voxel-centre coordinates
};

// The straightforward count: every voxel's centre (i + 0.5, j + 0.5, k + 0.5).
std::map<std::uint32_t, Expected> CountVoxels(const TiffPages& s) {
    // The map keeps the labels in ascending order, and the tests walk it in step with the imported
    // crystals, so they also pin the order of the import.
    std::map<std::uint32_t, Expected> e;
    for (std::uint32_t z = 0; z < s.pages.size(); ++z)
        for (std::uint32_t y = 0; y < s.height; ++y)
            for (std::uint32_t x = 0; x < s.width; ++x) {
                const std::uint32_t v = s.pages[z][y * s.width + x];
                // Value 0 is background and gets no entry. An entry therefore exists only once a
                // voxel has been counted, and the division below never meets a zero count.
                if (!v) continue;
                Expected& l = e[v];
                ++l.count;
                l.x += x + 0.5, l.y += y + 0.5, l.z += z + 0.5;
            }
    for (auto& [label, l] : e) l.x /= l.count, l.y /= l.count, l.z /= l.count;
    return e;
}

// Cubic voxels of the given edge, with the unit stated, so that the import does not depend on any
// calibration in the image.
ImportOptions Micrometres(double size) {
    ImportOptions o;
    o.voxelSize = VoxelSize{size, size, size};
    o.unit = "um";
    return o;
}

}  // namespace

TEST(LabelImage, EveryDepthAndCompressionGivesTheVoxelCountsCentroids) {
    TempDir dir;
    const std::uint16_t compressions[] = {COMPRESSION_NONE, COMPRESSION_LZW,
                                          COMPRESSION_ADOBE_DEFLATE, COMPRESSION_PACKBITS};
    // 3 depths, 4 compressions, classic or BigTIFF and 2 thread counts make 48 imports. They all
    // write to the same path, so each pass replaces the file of the one before.
    for (std::uint16_t bits : {8, 16, 32})
        for (std::uint16_t compression : compressions)
            for (bool big : {false, true})
                for (unsigned threads : {1u, 3u}) {
                    TiffPages s = SmallStack(bits);
                    s.compression = compression;
                    s.bigTiff = big;
                    const std::string path = dir.file("stack.tif");
                    ASSERT_TRUE(WriteTiff(path, s));
                    ImportOptions o = Micrometres(2.5);
                    o.threads = threads;
                    const ImportedDataset d = ImportLabelImage(path, o);
                    const auto expected = CountVoxels(s);
                    const std::string what = "bits " + std::to_string(bits) + " compression " +
                                             std::to_string(compression) + (big ? " BigTIFF" : "") +
                                             " threads " + std::to_string(threads);
                    // The sizes must agree before the loop indexes the crystals, hence a fatal
                    // assertion here and plain expectations below.
                    ASSERT_EQ(d.crystals.size(), expected.size()) << what;
                    std::size_t i = 0;
                    for (const auto& [label, e] : expected) {
                        const ImportedCrystal& c = d.crystals[i++];
                        EXPECT_EQ(c.label, label) << what;
                        EXPECT_EQ(c.voxels, e.count) << what;
                        // Imported lengths are in centimetres: 2.5 um is 2.5e-4 cm. The speck at x
                        // = 40 has its centre at 40.5 voxels, so its x must be 40.5 * 2.5e-4 =
                        // 0.010125.
                        EXPECT_DOUBLE_EQ(c.x, e.x * 2.5e-4) << what;
                        EXPECT_DOUBLE_EQ(c.y, e.y * 2.5e-4) << what;
                        EXPECT_DOUBLE_EQ(c.z, e.z * 2.5e-4) << what;
                        const double volume = e.count * std::pow(2.5e-4, 3);
                        // The radius is that of the sphere with the same volume as the label's
                        // voxels, so the check goes back from r to the volume instead of repeating
                        // a cube root.
                        EXPECT_DOUBLE_EQ(4 * std::numbers::pi / 3 * std::pow(c.r, 3), volume)
                            << what;
                    }
                    // The box is optional and is dereferenced below, so it must be present first.
                    // It spans the whole image and not just the labelled voxels: 41 * 2.5e-4 =
                    // 0.01025 along x.
                    ASSERT_TRUE(d.boxHigh) << what;
                    EXPECT_DOUBLE_EQ((*d.boxHigh)[0], 41 * 2.5e-4);
                    EXPECT_DOUBLE_EQ((*d.boxHigh)[1], 5 * 2.5e-4);
                    EXPECT_DOUBLE_EQ((*d.boxHigh)[2], 4 * 2.5e-4);
                }
}

TEST(LabelImage, SpecksAndBorderLabelsAreDroppedAndReported) {
    TempDir dir;
    const std::string path = dir.file("stack.tif");
    ASSERT_TRUE(WriteTiff(path, SmallStack(16)));
    ImportOptions o = Micrometres(1);
    // Labels 5 and 7 have one voxel each and fall below this limit. Label 5 also touches the faces
    // but is reported among the small ones alone, so the border count is 1, for label 1.
    o.minVoxels = 2;
    o.dropBorderLabels = true;
    const ImportedDataset d = ImportLabelImage(path, o);
    ASSERT_EQ(d.crystals.size(), 1u);  // the big label alone
    EXPECT_EQ(d.crystals[0].label, 60000);
    ASSERT_EQ(d.dropped.size(), 2u);
    EXPECT_EQ(d.dropped[0], "2 labels with fewer than 2 voxels (--min-voxels)");
    EXPECT_EQ(d.dropped[1], "1 label touching the image's faces (--drop-border-labels)");

    // With a hull region asked for, the image's extent is no longer given as the box. The other
    // options stay as set above.
    o.hullRegion = true;
    EXPECT_FALSE(ImportLabelImage(path, o).boxHigh);
}

TEST(LabelImage, ImageJCalibrationIsTheVoxelSizeUnlessTheOptionsGiveOne) {
    TempDir dir;
    TiffPages s = SmallStack(16);
    // The description supplies the unit and the z spacing, while x and y come from the resolution
    // tags as pixels per unit: 1 / 0.4 = 2.5 and 1 / 0.5 = 2. The import must report "micron" as
    // "um".
    s.description = "ImageJ=1.54f\nimages=4\nslices=4\nunit=micron\nspacing=4\nloop=false\n";
    s.xResolution = 0.4f, s.yResolution = 0.5f;  // 2.5 and 2 um per pixel
    const std::string path = dir.file("calibrated.tif");
    ASSERT_TRUE(WriteTiff(path, s));
    const ImportedDataset d = ImportLabelImage(path, {});
    ASSERT_TRUE(d.voxelSize);
    EXPECT_EQ(*d.voxelSize, (VoxelSize{2.5, 2, 4}));
    EXPECT_EQ(d.unit, "um");
    EXPECT_DOUBLE_EQ((*d.boxHigh)[2], 4 * 4e-4);

    ImportOptions o;
    o.voxelSize = VoxelSize{1, 1, 1};  // in the image's unit
    EXPECT_EQ(ImportLabelImage(path, o).unit, "um");
    // A stated unit replaces the image's: 41 voxels of 1 mm are 41 * 0.1 = 4.1 cm.
    o.unit = "mm";
    EXPECT_DOUBLE_EQ((*ImportLabelImage(path, o).boxHigh)[0], 41 * 0.1);
}

TEST(LabelImage, BadImagesAreRefusedNamingTheFileAndPage) {
    TempDir dir;
    // Each case spoils a sound 16-bit stack through `change`, and the error must contain all of
    // `fragments`. The options belong to the case because the missing voxel size can only show
    // when none is given.
    struct Case {
        const char* what;
        std::function<void(TiffPages&)> change;
        std::vector<std::string> fragments;
        ImportOptions options;
    };
    const std::vector<Case> cases = {
        {"float",
         [](TiffPages& s) { s.bits = 32, s.sampleFormat = SAMPLEFORMAT_IEEEFP; },
         {"page 1", "floating-point"},
         Micrometres(1)},
        {"signed",
         [](TiffPages& s) { s.sampleFormat = SAMPLEFORMAT_INT; },
         {"page 1", "signed"},
         Micrometres(1)},
        {"rgb",
         [](TiffPages& s) {
             s.samples = 3, s.bits = 8;
             for (auto& p : s.pages) {
                 std::vector<std::uint32_t> rgb;
                 // Each voxel becomes three samples, so a page grows from 205 to 615 values. The
                 // remainder keeps the first sample within 8 bits: 60000 becomes 96.
                 for (std::uint32_t v : p) rgb.insert(rgb.end(), {v % 256, 0, 0});
                 p = rgb;
             }
         },
         {"page 1", "3 samples per voxel"},
         Micrometres(1)},
        {"sizes",
         [](TiffPages& s) {
             // Index 2 is the page the message calls page 3, as pages are counted from 1 there.
             // Its voxels are cut to 6 x 5 = 30 to match its narrower width.
             s.pageWidths = {7, 7, 6, 7};
             s.pages[2].resize(6 * 5);
         },
         {"page 3", "6 x 5 voxels, the first page has 7 x 5"},
         Micrometres(1)},
        {"label too large",
         [](TiffPages& s) {
             // The label is 2^31, one more than a signed 32-bit integer holds, and needs the
             // 32-bit depth to be written at all.
             s.bits = 32;
             s.pages[1][0] = 0x80000000u;
         },
         {"page 2", "label 2147483648", "crystal ids"},
         Micrometres(1)},
        {"no calibration", [](TiffPages&) {}, {"no voxel size", "--voxel-size"}, {}},
        {"hyperstack",
         [](TiffPages& s) { s.description = "ImageJ=1.54f\nimages=4\nchannels=2\nslices=2\n"; },
         {"hyperstack of 2 channels"},
         Micrometres(1)},
    };
    for (const Case& c : cases) {
        // A fresh stack for each case, so that one case's change does not leak into the next.
        TiffPages s = SmallStack(16);
        c.change(s);
        const std::string path = dir.file(std::string(c.what) + ".tif");
        ASSERT_TRUE(WriteTiff(path, s)) << c.what;
        try {
            ImportLabelImage(path, c.options);
            ADD_FAILURE() << c.what << ": imported";
        } catch (const ImportError& e) {
            const std::string text = e.what();
            // Searching backwards from position 0 can match only at the start, so the message has
            // to begin with the file's path.
            EXPECT_EQ(text.rfind(path, 0), 0u) << c.what << ": " << text;
            for (const std::string& f : c.fragments)
                EXPECT_NE(text.find(f), std::string::npos) << c.what << ": " << text;
        }
    }
}

TEST(LabelImage, TruncatedAndForeignFilesAreRefused) {
    TempDir dir;
    for (std::uint16_t compression : {COMPRESSION_NONE, COMPRESSION_LZW}) {
        TiffPages s = SmallStack(16);
        s.width = 64, s.height = 64, s.rowsPerStrip = 64;
        for (auto& p : s.pages) {
            p.assign(64 * 64, 0);
            // Scattered values from 0 to 4999 keep LZW from shrinking the pages to almost nothing,
            // so the cuts below still fall among real data.
            for (std::size_t i = 0; i < p.size(); ++i)
                p[i] = static_cast<std::uint32_t>(i * 7919 % 5000);
        }
        s.compression = compression;
        const std::string path = dir.file("cut.tif");
        ASSERT_TRUE(WriteTiff(path, s));
        // libtiff writes each page's data before its directory: cutting the
        // file inside the last page's data leaves its directory unreachable or
        // its strip short.
        const auto size = std::filesystem::file_size(path);
        for (double keep : {0.3, 0.6, 0.9}) {
            const std::string cut = dir.file("cut-" + std::to_string(keep) + ".tif");
            // The cut is made on a copy, leaving the whole file for the next fraction. The second
            // compression reuses the same names, hence the overwriting.
            std::filesystem::copy_file(path, cut,
                                       std::filesystem::copy_options::overwrite_existing);
            std::filesystem::resize_file(cut, static_cast<std::uintmax_t>(size * keep));
            try {
                const ImportedDataset d = ImportLabelImage(cut, Micrometres(1));
                // A cut at a page boundary is a shorter stack, never a partial page.
                EXPECT_LT(d.voxelsPerAxis[2], 4u) << keep;
            } catch (const ImportError& e) {
                EXPECT_EQ(std::string(e.what()).rfind(cut, 0), 0u) << e.what();
            }
        }
    }
    const std::string text = dir.write("text.tif", "label,x\n1,2\n");
    EXPECT_THROW(ImportLabelImage(text, Micrometres(1)), ImportError);
}

}  // namespace korvale::testing

namespace korvale::testing {

namespace {

// A little-endian TIFF the way ImageJ writes stacks beyond 4 GiB: one
// directory, "images=N" in its description, and the N pages' voxels one
// after the other behind the first page's strip.
std::string OneDirectoryStack(const TiffPages& s, std::size_t keepBytes = 0) {
    const std::string description = "ImageJ=1.54f\nimages=" + std::to_string(s.pages.size()) +
                                    "\nslices=" + std::to_string(s.pages.size()) +
                                    "\nunit=micron\nspacing=3\n";
    std::string out = "II*";
    out += '\0';
    auto u16 = [&](std::uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
    auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
    const std::uint32_t entries = 9, ifd = 8;
    // The directory starts after the 8-byte header and takes a 2-byte count, 9 entries of 12 bytes
    // and a 4-byte link, so the text begins at 8 + 2 + 108 + 4 = 122. Adding or removing an entry
    // means changing `entries` too, or both offsets are wrong.
    const std::uint32_t text = ifd + 2 + entries * 12 + 4;
    const std::uint32_t data = text + static_cast<std::uint32_t>(description.size()) + 1;
    const std::uint32_t pageBytes = s.width * s.height * 2;
    u32(ifd);
    u16(static_cast<std::uint16_t>(entries));
    // A 16-bit value is also written as 32 bits: in little-endian order its two bytes come first,
    // which is where a reader looks for them.
    auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t v) {
        u16(tag), u16(type), u32(count), u32(v);
    };
    // TIFF wants the entries of a directory in ascending order of tag, so a new one has to go in
    // at its place.
    entry(256, 4, 1, s.width);
    entry(257, 4, 1, s.height);
    entry(258, 3, 1, 16);
    entry(259, 3, 1, 1);
    entry(262, 3, 1, 1);
    entry(270, 2, static_cast<std::uint32_t>(description.size() + 1), text);
    entry(273, 4, 1, data);
    entry(278, 4, 1, s.height);
    // The strip covers the first page alone, 41 * 5 * 2 = 410 bytes for SmallStack. The other
    // pages can be found only through the description's image count.
    entry(279, 4, 1, pageBytes);
    // A zero link ends the chain of directories, so a reader that follows directories sees a
    // single page.
    u32(0);
    out += description;
    out += '\0';
    for (const auto& page : s.pages)
        for (std::uint32_t v : page) u16(static_cast<std::uint16_t>(v));
    // Zero keeps the whole file; any other value is the length to leave, counted from the start.
    if (keepBytes) out.resize(keepBytes);
    return out;
}

}  // namespace

TEST(LabelImage, ImageJStacksWithOneDirectoryAreReadWhole) {
    TempDir dir;
    const TiffPages s = SmallStack(16);
    const std::string path = dir.write("big.tif", OneDirectoryStack(s));
    const ImportedDataset d = ImportLabelImage(path, {});
    EXPECT_EQ(d.voxelsPerAxis[2], 4u);
    // The directory has no resolution tags, so x and y fall back to 1 while z takes the
    // description's spacing of 3.
    EXPECT_EQ(*d.voxelSize, (VoxelSize{1, 1, 3}));
    const auto expected = CountVoxels(s);
    ASSERT_EQ(d.crystals.size(), expected.size());
    std::size_t i = 0;
    for (const auto& [label, e] : expected) {
        EXPECT_EQ(d.crystals[i].voxels, e.count);
        EXPECT_DOUBLE_EQ(d.crystals[i++].z, e.z * 3e-4);
    }

    // For four pages the file has 176 + 4 * 410 = 1816 bytes, and the last page starts at 1406.
    // Dropping 100 bytes ends the file inside page 4 and leaves the directory and the first three
    // pages whole.
    const std::string cut =
        dir.write("cut.tif", OneDirectoryStack(s, OneDirectoryStack(s).size() - 100));
    try {
        ImportLabelImage(cut, {});
        ADD_FAILURE() << "a cut stack was read";
    } catch (const ImportError& e) {
        EXPECT_NE(std::string(e.what()).find("page 4: the file ends inside the stack of 4 images"),
                  std::string::npos)
            << e.what();
    }
}

}  // namespace korvale::testing
