/*
 * Turns a stack of label pages in a TIFF file into one sphere per label, in centimetres. A first
 * walk over the directories checks the pages and records where each one lies, and the voxel size
 * is settled before any label is summed. Worker threads then take page numbers from a shared
 * counter, read each page raw or through libtiff, and add its runs of equal labels to sums of
 * their own. After the join the sums are merged and become centroids and radii. The first
 * exception in a worker stops the others at their next page and is rethrown to the caller.
 */
#include "import/LabelImage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <bit>
#include <cctype>
#include <cmath>
#include <cstring>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <thread>
#include <vector>

#include "core/Format.h"
#include "core/ProcessorCores.h"
#include "import/BufferedTiffFile.h"
#include "import/ImageJDescription.h"
#include "import/ImportError.h"
#include "import/LabelSums.h"
#include "import/PageData.h"
#include "import/Units.h"

namespace korvale {

namespace {

// A page larger than this is refused (a damaged header could claim any size).
constexpr std::uint64_t kMaxPageBytes = std::uint64_t{1} << 30;
// The page buffers of all threads together stay below this.
constexpr std::uint64_t kPageBudget = std::uint64_t{256} << 20;

// libtiff's errors for one open file; warnings (unknown ImageJ tags and the
// like) are not faults of the label image.
int KeepError(TIFF*, void* user, const char*, const char* format, va_list args) {
    // A longer message is cut to 511 characters; the buffer's last byte holds the terminator.
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string& errors = *static_cast<std::string*>(user);
    // The first message is kept because later ones are often consequences of it.
    if (errors.empty()) errors = text;
    // A non-zero return tells libtiff the message is dealt with, so its global handler, which may
    // print, is not called as well.
    return 1;
}
int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// An open TIFF file whose libtiff errors are collected instead of printed.
class TiffFile {
  public:
    // Does not throw when the file cannot be opened: get() is then null and TakeError has the
    // reason, so callers test get() before anything else.
    explicit TiffFile(const std::string& path) {
        TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, KeepError, &errors_);
        TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, nullptr);
        // Caps a single allocation inside libtiff, so a damaged header cannot make it ask for more
        // than one page may hold.
        TIFFOpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxPageBytes));
        file_ = std::make_unique<BufferedTiffFile>(path, options);
        TIFFOpenOptionsFree(options);
        tif_ = file_->get();
        if (!tif_ && errors_.empty()) errors_ = file_->OpenError();
    }
    // libtiff holds the address of errors_ as the handler's user data, so the object must stay
    // where it was built.
    TiffFile(const TiffFile&) = delete;
    TiffFile& operator=(const TiffFile&) = delete;
    TIFF* get() const { return tif_; }
    // The first libtiff error since the last call, or `fallback`.
    std::string TakeError(const char* fallback) {
        std::string e = errors_.empty() ? fallback : errors_;
        errors_.clear();
        return e;
    }

  private:
    // Declared before file_ and so destroyed after it: an error reported while the file closes
    // still finds a live string.
    std::string errors_;
    std::unique_ptr<BufferedTiffFile> file_;
    TIFF* tif_ = nullptr;
};

// What all pages of a stack must share; ReadStructure takes it from the first page and refuses a
// page that differs.
struct PageLayout {
    std::uint32_t width = 0, height = 0;
    std::uint16_t bits = 0;
};

// What ReadStructure learns from the directories. pageOffsets and pageData run in parallel, one
// entry per accepted page; the workers share the struct and only read it.
struct Stack {
    PageLayout layout;
    std::vector<std::uint64_t> pageOffsets;  // each page's directory
    // Where each page's voxels start when they lie in the file as they are
    // (uncompressed strips one after the other): such pages are read with
    // one read each and no directory is read again.
    std::vector<std::optional<std::uint64_t>> pageData;
    std::string description;                 // the first page's
    float xResolution = 0, yResolution = 0;  // pixels per unit, 0: none
    // ImageJ writes stacks beyond 4 GiB with one directory and the pages'
    // voxels one after the other: then every page is read from here.
    std::optional<std::uint64_t> contiguousStart;
    // Set together with contiguousStart, else 0; the page count is then the size of pageOffsets.
    std::size_t contiguousPages = 0;
    // Matters for raw reads alone: when libtiff decodes a page it swaps the bytes itself.
    bool byteSwapped = false;
};

// Pages are counted from 0 in the code and from 1 in messages: page 0 gives "path: page 1".
std::string PageWhere(const std::string& path, std::size_t page) {
    return path + ": page " + std::to_string(page + 1);
}

// The file opened a second time for mapping its uncompressed pages.
struct RawFile {
    // Does not throw on failure. Ordinary pages then fail the size test and go to the decoder; in
    // a contiguous stack, which has no decoder to turn to, the zero size or the failing pread
    // raises the error.
    explicit RawFile(const std::string& path) : fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat info {};
        if (fd >= 0 && fstat(fd, &info) == 0) size = static_cast<std::uint64_t>(info.st_size);
    }
    ~RawFile() {
        if (fd >= 0) close(fd);
    }
    RawFile(const RawFile&) = delete;
    RawFile& operator=(const RawFile&) = delete;
    int fd = -1;
    std::uint64_t size = 0;  // 0 when it could not be opened: every page is decoded
};

// Reads the `bytes` voxel bytes of one uncompressed page at `offset`, in the
// machine's byte order.
void ReadContiguousPage(const RawFile& raw, std::uint64_t offset, std::uint64_t bytes,
                        std::size_t sampleBytes, bool swapped, std::vector<unsigned char>& buffer,
                        const std::string& where) {
    buffer.resize(static_cast<std::size_t>(bytes));
    std::uint64_t done = 0;
    // pread may return fewer bytes than asked for, so it is repeated from where it stopped. Zero
    // (the end of the file) and a negative result both end the import, so a partly filled buffer
    // is not summed.
    while (done < bytes) {
        const ssize_t n =
            pread(raw.fd, buffer.data() + done, static_cast<std::size_t>(bytes - done),
                  static_cast<off_t>(offset + done));
        if (n <= 0) throw ImportError(where + ": the page's data cannot be read");
        done += static_cast<std::uint64_t>(n);
    }
    // One-byte labels have no byte order, so only 2- and 4-byte samples are swapped, in place.
    if (swapped && sampleBytes == 2)
        TIFFSwabArrayOfShort(reinterpret_cast<std::uint16_t*>(buffer.data()),
                             static_cast<tmsize_t>(bytes / 2));
    if (swapped && sampleBytes == 4)
        TIFFSwabArrayOfLong(reinterpret_cast<std::uint32_t*>(buffer.data()),
                            static_cast<tmsize_t>(bytes / 4));
}

// Walks the directory chain once: checks every page and keeps its offset.
Stack ReadStructure(TiffFile& file, const std::string& path) {
    TIFF* tif = file.get();
    Stack stack;
    // Counts accepted slices only. The `continue` below jumps to the loop's condition, so the next
    // directory is still read but the number stays: slice, thumbnail, slice become pages 1 and 2.
    std::size_t page = 0;
    do {
        std::uint32_t subfile = 0;
        if (TIFFGetField(tif, TIFFTAG_SUBFILETYPE, &subfile) && (subfile & FILETYPE_REDUCEDIMAGE))
            continue;  // a thumbnail or pyramid level, not a slice
        std::uint32_t width = 0, height = 0;
        // A page without a bits tag has TIFF's default of 1 bit and is refused further down.
        std::uint16_t bits = 1, samples = 1, format = SAMPLEFORMAT_UINT, compression = 1;
        if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) ||
            !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) || width == 0 || height == 0)
            throw ImportError(PageWhere(path, page) + ": the page has no size");
        TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
        TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
        if (samples != 1)
            throw ImportError(PageWhere(path, page) + ": " + std::to_string(samples) +
                              " samples per voxel (an RGB or multi-channel image); a label "
                              "image has one");
        if (format == SAMPLEFORMAT_IEEEFP)
            throw ImportError(PageWhere(path, page) +
                              ": floating-point voxels; a label image holds unsigned integers");
        if (format == SAMPLEFORMAT_INT)
            throw ImportError(PageWhere(path, page) +
                              ": signed voxels; a label image holds unsigned integers");
        if (format != SAMPLEFORMAT_UINT)
            throw ImportError(PageWhere(path, page) + ": voxels of sample format " +
                              std::to_string(format) + "; a label image holds unsigned integers");
        if (bits != 8 && bits != 16 && bits != 32)
            throw ImportError(PageWhere(path, page) + ": " + std::to_string(bits) +
                              "-bit voxels; Korvale reads 8-, 16- and 32-bit labels");
        // Tested here so that a scheme this libtiff build lacks is reported before any page is
        // decoded.
        if (!TIFFIsCODECConfigured(compression))
            throw ImportError(PageWhere(path, page) + ": compression scheme " +
                              std::to_string(compression) + " cannot be decoded");
        if (std::uint64_t{width} * height * (bits / 8) > kMaxPageBytes)
            throw ImportError(PageWhere(path, page) + ": " + std::to_string(width) + " x " +
                              std::to_string(height) + " voxels is larger than one page may be");
        if (stack.pageOffsets.empty()) {
            stack.layout = {width, height, bits};
            // The text belongs to libtiff and lasts only while this directory is current, so it is
            // copied.
            char* description = nullptr;
            if (TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description) && description)
                stack.description = description;
            // A missing, infinite, zero or negative resolution leaves the field at 0, which
            // FindCalibration turns into a voxel size of 1 unit.
            float xr = 0, yr = 0;
            if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xr) && std::isfinite(xr) && xr > 0)
                stack.xResolution = xr;
            if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yr) && std::isfinite(yr) && yr > 0)
                stack.yResolution = yr;
        } else if (width != stack.layout.width || height != stack.layout.height) {
            throw ImportError(PageWhere(path, page) + ": " + std::to_string(width) + " x " +
                              std::to_string(height) + " voxels, the first page has " +
                              std::to_string(stack.layout.width) + " x " +
                              std::to_string(stack.layout.height));
        } else if (bits != stack.layout.bits) {
            throw ImportError(PageWhere(path, page) + ": " + std::to_string(bits) +
                              "-bit voxels, the first page has " +
                              std::to_string(stack.layout.bits) + "-bit ones");
        }
        // The offset lets a worker jump straight to this page with TIFFSetSubDirectory instead of
        // walking the chain from the start.
        stack.pageOffsets.push_back(TIFFCurrentDirOffset(tif));
        // Has to run while this page's directory is the current one. Every accepted page pushes an
        // entry, empty or not, which keeps pageData in step with pageOffsets.
        stack.pageData.push_back(
            ContiguousDataStart(tif, std::uint64_t{width} * height * (bits / 8)));
        ++page;
        // Keeps page numbers well inside the 32 bits to which the workers cast them.
        if (stack.pageOffsets.size() > std::numeric_limits<std::uint32_t>::max() / 2)
            throw ImportError(path + ": more pages than Korvale reads");
    } while (TIFFReadDirectory(tif));
    // TIFFReadDirectory ends the chain and fails on damage alike; only the
    // latter leaves an error.
    std::string error = file.TakeError("");
    if (!error.empty())
        throw ImportError(PageWhere(path, page) + ": the page's directory is damaged (" + error +
                          ")");
    // Reached when every directory was skipped as a reduced image.
    if (stack.pageOffsets.empty()) throw ImportError(path + ": the file holds no image");
    stack.byteSwapped = TIFFIsByteSwapped(tif);
    return stack;
}

// Decodes the current page into `buffer` (width x height samples).
void ReadPage(TiffFile& file, const PageLayout& layout, std::vector<unsigned char>& buffer,
              const std::string& where) {
    TIFF* tif = file.get();
    const std::size_t sample = layout.bits / 8;
    const std::size_t rowBytes = std::size_t{layout.width} * sample;
    const std::size_t pageBytes = rowBytes * layout.height;
    // The buffer is reused from page to page and resize does not clear it. Each path below
    // therefore fills every byte or throws, so the labels of an earlier page cannot show through.
    buffer.resize(pageBytes);
    // Does not return, and the checks below rely on that. "no data" stands in when libtiff itself
    // reported nothing, as with a strip that is merely too short.
    auto fail = [&](const char* what) {
        throw ImportError(where + ": " + what + " (" + file.TakeError("no data") + ")");
    };
    if (TIFFIsTiled(tif)) {
        std::uint32_t tw = 0, th = 0;
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        // The copy below steps through the tile by tw * sample bytes per row, so a tile size that
        // is not exactly tw x th samples is refused.
        const tmsize_t tileBytes = TIFFTileSize(tif);
        if (tw == 0 || th == 0 || tileBytes <= 0 ||
            static_cast<std::uint64_t>(tileBytes) != std::uint64_t{tw} * th * sample)
            fail("the page's tiles cannot be read");
        std::vector<unsigned char> tile(static_cast<std::size_t>(tileBytes));
        for (std::uint32_t y = 0; y < layout.height; y += th)
            for (std::uint32_t x = 0; x < layout.width; x += tw) {
                if (TIFFReadTile(tif, tile.data(), x, y, 0, 0) < 0)
                    fail("the page's data is damaged or truncated");
                // Tiles at the right and bottom edges reach past the page and are clipped. With
                // width 100 and 64-wide tiles, the tile at x = 64 gives min(64, 36) = 36 columns,
                // though its rows still lie 64 samples apart in the tile buffer.
                const std::uint32_t rows = std::min(th, layout.height - y);
                const std::uint32_t cols = std::min(tw, layout.width - x);
                for (std::uint32_t r = 0; r < rows; ++r)
                    std::memcpy(buffer.data() + (std::size_t{y} + r) * rowBytes + x * sample,
                                tile.data() + std::size_t{r} * tw * sample, cols * sample);
            }
        return;
    }
    // Without the tag libtiff reports a huge number, meaning the whole page in one strip; the
    // clamp makes that the page's height. It also raises 0 to 1, which the division below needs.
    std::uint32_t rowsPerStrip = layout.height;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, layout.height);
    const std::uint32_t strips = TIFFNumberOfStrips(tif);
    // Rounds up: 100 rows in strips of 32 need (100 + 31) / 32 = 4 strips.
    const std::uint64_t needed = (std::uint64_t{layout.height} + rowsPerStrip - 1) / rowsPerStrip;
    if (strips < needed) fail("the page has fewer strips than its rows need");
    std::size_t done = 0;
    for (std::uint32_t s = 0; s < needed; ++s) {
        // The last strip may be shorter: with 100 rows in strips of 32, three strips cover 96 rows
        // and the fourth is asked for 4.
        const std::size_t want = std::min(pageBytes - done, std::size_t{rowsPerStrip} * rowBytes);
        const tmsize_t got =
            TIFFReadEncodedStrip(tif, s, buffer.data() + done, static_cast<tmsize_t>(want));
        // A short strip is an error too, because the next one is written straight after the bytes
        // counted here.
        if (got < 0 || static_cast<std::size_t>(got) != want)
            fail("the page's data is damaged or truncated");
        done += want;
    }
}

// Calls run(first, end) for each run of equal labels in line[0, w), in
// order. Where SSE2 is there, 16 bytes are compared with the same bytes one
// voxel earlier at a time and the run ends are taken from the bits of the
// result, so a row costs one step per 16 bytes and one per run, without the
// unpredictable branches of a voxel-by-voxel scan.
template <class T, class Run>
void ForEachRun(const T* line, std::uint32_t w, Run&& run) {
    // `first` is where the open run began. `i` is the voxel being compared with its left
    // neighbour, so it starts at 1; w must be at least 1, which ReadStructure ensures.
    std::uint32_t first = 0, i = 1;
#if defined(__SSE2__)
    constexpr std::uint32_t lanes = 16 / sizeof(T);
    // One bit per voxel: the lowest bit of each voxel's bytes.
    constexpr unsigned lowBits = sizeof(T) == 1 ? 0xFFFFu : sizeof(T) == 2 ? 0x5555u : 0x1111u;
    // The two loads cover voxels i - 1 to i + lanes - 1; the bound keeps both inside the row, and
    // the scalar loop takes what is left.
    for (; i + lanes <= w; i += lanes) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i));
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i - 1));
        __m128i same;
        if constexpr (sizeof(T) == 1)
            same = _mm_cmpeq_epi8(here, before);
        else if constexpr (sizeof(T) == 2)
            same = _mm_cmpeq_epi16(here, before);
        else
            same = _mm_cmpeq_epi32(here, before);
        // The mask has one bit per byte, set where the bytes are equal. Inverted and thinned to
        // one bit per voxel, it marks the voxels that start a new run. For 16-bit labels with i =
        // 1, a first change in lane 3 sets bit 6, so at = 1 + 6 / 2 = 4 and the call is run(0, 4).
        unsigned ends = ~static_cast<unsigned>(_mm_movemask_epi8(same)) & lowBits;
        while (ends) {
            const std::uint32_t at =
                i + static_cast<std::uint32_t>(std::countr_zero(ends)) / sizeof(T);
            run(first, at);
            first = at;
            // Clears the lowest set bit, so the changes are taken from left to right.
            ends &= ends - 1;
        }
    }
#endif
    // Finishes the row, or does all of it when it is short or SSE2 is absent. For 7 7 0 0 9 it
    // calls run(0, 2) and run(2, 4).
    for (; i < w; ++i)
        if (line[i] != line[i - 1]) {
            run(first, i);
            first = i;
        }
    // The last run has no change after it, so it is closed here: run(4, 5) in that row.
    run(first, w);
}

// Adds one decoded page's runs of equal labels to the sums.
template <class T>
void SumPage(const T* voxels, const PageLayout& layout, std::uint32_t page, bool borderPage,
             LabelSums& sums) {
    const std::uint32_t w = layout.width;
    for (std::uint32_t row = 0; row < layout.height; ++row) {
        const T* line = voxels + std::size_t{row} * w;
        // Every voxel of the first and last page lies on a face of the image, as do the first and
        // last row of each page. In other rows a run counts as border only if it reaches column 0
        // or ends at w.
        const bool borderRow = borderPage || row == 0 || row + 1 == layout.height;
        ForEachRun(line, w, [&](std::uint32_t first, std::uint32_t end) {
            const T label = line[first];
            // Background is skipped here, so it gets no sum and cannot become a crystal.
            if (label != 0)
                sums.AddRun(label, first, end - first, row, page,
                            borderRow || first == 0 || end == w);
        });
    }
}

// The voxel size in cm along x, y and z, and the words that describe it.
struct Calibration {
    // Along x, y and z, not yet in centimetres; multiplied by perUnit it becomes so.
    VoxelSize size{};  // in `unit`
    std::string unit;  // short name
    double perUnit = 1;
    std::string origin;  // "--voxel-size" or "the ImageJ calibration"
};

// Rounds to seven significant digits by way of text; if that text does not parse, the unrounded
// reciprocal is used.
double FloatReciprocal(float resolution) {
    // libtiff hands the resolution over as a float: its reciprocal is kept
    // at float precision so that 0.4 pixels per unit is 2.5, not 2.4999999.
    return ParseDoubleC(FormatC("%.7g", 1.0 / resolution)).value_or(1.0 / resolution);
}

Calibration FindCalibration(const Stack& stack, const ImportOptions& options,
                            const std::string& path) {
    const ImageJDescription imagej = ParseImageJDescription(stack.description);
    // Channels and time points would otherwise be stacked along z as if they were slices.
    if (imagej.channels > 1 || imagej.frames > 1)
        throw ImportError(path + ": an ImageJ hyperstack of " + std::to_string(imagej.channels) +
                          " channels and " + std::to_string(imagej.frames) +
                          " time points; a label image has one of each");
    // An ImageJ unit that cannot be turned into centimetres counts as no calibration, so the voxel
    // size must then come from the options.
    const bool imagejUnit = imagej.present && CentimetresPerUnit(imagej.unit).has_value();
    Calibration c;
    // A unit given in the options wins over ImageJ's. ImageJ's numbers are then read in that unit,
    // not converted to it.
    std::string unit = options.unit;
    if (options.voxelSize) {
        c.size = *options.voxelSize;
        c.origin = "--voxel-size";
        if (unit.empty() && imagejUnit) unit = imagej.unit;
        if (unit.empty())
            throw ImportError(path +
                              ": the image states no unit; give the unit of --voxel-size "
                              "with --unit um|mm|cm|m");
    } else if (imagejUnit) {
        // TIFF stores pixels per unit, so the voxel size is the reciprocal: 4 pixels per unit give
        // 0.25. The slice distance has no such tag and comes from the description's spacing.
        // Whatever is missing counts as 1 unit.
        c.size = {stack.xResolution > 0 ? FloatReciprocal(stack.xResolution) : 1.0,
                  stack.yResolution > 0 ? FloatReciprocal(stack.yResolution) : 1.0,
                  imagej.spacing.value_or(1.0)};
        c.origin = "the ImageJ calibration";
        if (unit.empty()) unit = imagej.unit;
    } else {
        throw ImportError(path +
                          ": the image carries no voxel size; give it with --voxel-size "
                          "S[,SY,SZ] --unit um|mm|cm|m");
    }
    const std::optional<double> perUnit = CentimetresPerUnit(unit);
    // Only a unit from the options can fail here, since ImageJ's was tested above.
    if (!perUnit) throw ImportError(path + ": unknown unit \"" + unit + "\" (use um, mm, cm or m)");
    c.unit = ShortUnitName(unit);
    c.perUnit = *perUnit;
    return c;
}

}  // namespace

bool IsTiffPath(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    // A dot inside a directory name is no extension: "run.tif/labels" has a slash after its last
    // dot and gives false.
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    std::string ext = path.substr(dot + 1);
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // bytes above 127 may be as plain char.
    for (char& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return ext == "tif" || ext == "tiff";
}

ImportedDataset ImportLabelImage(const std::string& path, const ImportOptions& options) {
    // Outlives the block below, which closes the file once its structure is known; the workers
    // open it for themselves.
    Stack stack;
    {
        TiffFile file(path);
        if (!file.get())
            throw ImportError(path + ": not a TIFF file that can be read (" +
                              file.TakeError("cannot be opened") + ")");
        stack = ReadStructure(file, path);
        const ImageJDescription imagej = ParseImageJDescription(stack.description);
        const std::uint64_t bytes =
            std::uint64_t{stack.layout.width} * stack.layout.height * (stack.layout.bits / 8);
        // Fewer directories than promised images is how a contiguous stack shows itself. A
        // description that promises no more than the pages found is not held against the file.
        if (imagej.present && imagej.images > 1 &&
            static_cast<std::size_t>(imagej.images) > stack.pageOffsets.size()) {
            // ReadStructure left libtiff at the end of the chain, and ContiguousDataStart looks at
            // the current directory, so the first page is selected again.
            TIFFSetSubDirectory(file.get(), stack.pageOffsets[0]);
            stack.contiguousStart = ContiguousDataStart(file.get(), bytes);
            if (stack.pageOffsets.size() != 1 || !stack.contiguousStart)
                throw ImportError(path + ": the ImageJ description says " +
                                  std::to_string(imagej.images) + " images, the file holds " +
                                  std::to_string(stack.pageOffsets.size()) + " pages");
            stack.contiguousPages = static_cast<std::size_t>(imagej.images);
            const RawFile raw(path);
            const std::uint64_t need = *stack.contiguousStart + bytes * stack.contiguousPages;
            // The quotient is the number of whole pages present, hence the index of the first
            // incomplete one. With a start of 200, pages of 1000 bytes and a file of 2700, 2500 /
            // 1000 = 2, reported as page 3.
            if (raw.size < need)
                throw ImportError(
                    PageWhere(path,
                              (raw.size - std::min(raw.size, *stack.contiguousStart)) / bytes) +
                    ": the file ends inside the stack of " + std::to_string(stack.contiguousPages) +
                    " images its ImageJ description promises");
        }
    }
    // Settled before the pages are summed, so a missing voxel size or unit is reported at once and
    // not after a long read.
    const Calibration calibration = FindCalibration(stack, options, path);
    const PageLayout layout = stack.layout;
    const std::size_t pages =
        stack.contiguousStart ? stack.contiguousPages : stack.pageOffsets.size();
    const std::uint64_t pageBytes = std::uint64_t{layout.width} * layout.height * (layout.bits / 8);

    unsigned threads = options.threads ? options.threads : ProcessorCores();
    // Each thread holds one page buffer, so the budget limits their number: pages of 8 MiB allow
    // 256 / 8 = 32. At least one thread runs, even when a single page exceeds the budget.
    threads = static_cast<unsigned>(std::min<std::uint64_t>(
        {threads, pages, std::max<std::uint64_t>(1, kPageBudget / pageBytes)}));

    // One per thread, so adding runs needs no lock.
    std::vector<LabelSums> sums(threads);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex mutex;
    std::size_t finished = 0;
    std::exception_ptr failure;
    // The helpers wait until all are started: a thread's start maps its
    // stack, which waits for the page faults of threads already summing.
    std::latch started(1);
    auto work = [&](unsigned t) {
        started.wait();
        try {
            // Opened only when a page must be decoded: walking to a page's
            // directory costs libtiff many small reads.
            std::unique_ptr<TiffFile> file;
            std::vector<unsigned char> buffer;
            const RawFile raw(path);
            while (!failed) {
                // The atomic increment hands each page to exactly one thread. The counter may run
                // past `pages`, which ends the loop.
                const std::size_t page = next++;
                if (page >= pages) break;
                const std::string where = PageWhere(path, page);
                // A contiguous stack has a single directory and so one pageData entry; its pages
                // are found by arithmetic instead of by that index.
                const std::optional<std::uint64_t> start =
                    stack.contiguousStart ? *stack.contiguousStart + page * pageBytes
                                          : stack.pageData[page];
                // A page that would end past the file's end goes to the
                // decoder, which says what is wrong.
                if (stack.contiguousStart || (start && *start + pageBytes <= raw.size)) {
                    ReadContiguousPage(raw, *start, pageBytes, layout.bits / 8, stack.byteSwapped,
                                       buffer, where);
                } else {
                    if (!file) {
                        file = std::make_unique<TiffFile>(path);
                        if (!file->get())
                            throw ImportError(path + ": cannot be opened again (" +
                                              file->TakeError("cannot be opened") + ")");
                    }
                    if (!TIFFSetSubDirectory(file->get(), stack.pageOffsets[page]))
                        throw ImportError(where + ": the page cannot be reached (" +
                                          file->TakeError("damaged directory") + ")");
                    ReadPage(*file, layout, buffer, where);
                }
                const unsigned char* voxels = buffer.data();
                // Pages are summed in no fixed order, so the page's own number is passed on for z.
                const auto k = static_cast<std::uint32_t>(page);
                const bool borderPage = page == 0 || page + 1 == pages;
                if (layout.bits == 8)
                    SumPage(voxels, layout, k, borderPage, sums[t]);
                else if (layout.bits == 16)
                    SumPage(reinterpret_cast<const std::uint16_t*>(voxels), layout, k, borderPage,
                            sums[t]);
                else
                    SumPage(reinterpret_cast<const std::uint32_t*>(voxels), layout, k, borderPage,
                            sums[t]);
                // Held until the end of this pass through the loop, so progress calls come one at
                // a time with a rising fraction. They may come from any worker, and a slow
                // callback holds up the others.
                std::lock_guard<std::mutex> lock(mutex);
                ++finished;
                if (options.progress) options.progress(static_cast<double>(finished) / pages);
            }
        } catch (...) {
            std::lock_guard<std::mutex> lock(mutex);
            // Only the first exception is kept; `failed` then lets the other threads finish their
            // current page and stop.
            if (!failure) failure = std::current_exception();
            failed = true;
        }
    };
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back(work, t);
    // Must come before work(0), because the calling thread waits on the same latch.
    started.count_down();
    work(0);
    for (std::thread& h : helpers) h.join();
    // Rethrown only after every helper is joined, since they use this function's locals by
    // reference.
    if (failure) std::rethrow_exception(failure);
    for (unsigned t = 1; t < threads; ++t) sums[0].Merge(sums[t]);

    ImportedDataset out;
    out.source = path;
    out.kind = "label image";
    out.voxelsPerAxis = {layout.width, layout.height, pages};
    out.voxelSize = calibration.size;
    out.unit = calibration.unit;
    // Sizes below are multiplied by this to become centimetres: 2.5 um is 0.00025 cm.
    // out.voxelSize stays in the source's unit.
    const double f = calibration.perUnit;
    const double sx = calibration.size[0] * f, sy = calibration.size[1] * f,
                 sz = calibration.size[2] * f;
    if (!options.hullRegion)
        out.boxHigh = std::array<double, 3>{layout.width * sx, layout.height * sy, pages * sz};
    std::size_t small = 0, border = 0;
    sums[0].ForEach([&](std::uint32_t label, const LabelSum& s) {
        // Tested before the border, so a small label on a face is counted once, as small.
        if (s.count < options.minVoxels) {
            ++small;
            return;
        }
        if (options.dropBorderLabels && s.border) {
            ++border;
            return;
        }
        // Comes after both filters, so a label too large for the file does no harm if it is
        // dropped anyway.
        if (label > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max()))
            throw ImportError(PageWhere(path, s.firstPage) + ": label " + std::to_string(label) +
                              " is larger than the Integrate file's crystal ids allow (" +
                              std::to_string(std::numeric_limits<std::int32_t>::max()) + ")");
        ImportedCrystal xl;
        xl.label = label;
        xl.voxels = s.count;
        const double n = static_cast<double>(s.count);
        // The sums are of voxel indices, and 0.5 moves their mean to the voxel's centre: a mean
        // column of 3 lies 3.5 voxel widths from the origin.
        xl.x = (static_cast<double>(s.sumX) / n + 0.5) * sx;
        xl.y = (static_cast<double>(s.sumY) / n + 0.5) * sy;
        xl.z = (static_cast<double>(s.sumZ) / n + 0.5) * sz;
        // Solves n * sx * sy * sz = 4/3 * pi * r^3 for r. 1000 voxels of 0.001 cm a side have 1e-6
        // cm^3, which gives r of about 0.0062 cm.
        xl.r = std::cbrt(3 * n * sx * sy * sz / (4 * std::numbers::pi));
        out.crystals.push_back(xl);
    });
    // Nothing is reported for a filter that dropped no label.
    if (small)
        out.dropped.push_back(std::to_string(small) + (small == 1 ? " label" : " labels") +
                              " with fewer than " + std::to_string(options.minVoxels) +
                              " voxels (--min-voxels)");
    if (border)
        out.dropped.push_back(std::to_string(border) + (border == 1 ? " label" : " labels") +
                              " touching the image's faces (--drop-border-labels)");
    out.columns.push_back(std::to_string(layout.bits) + "-bit labels, " +
                          std::to_string(layout.width) + " x " + std::to_string(layout.height) +
                          " x " + std::to_string(pages) + " voxels");
    out.conversion = "voxel size " + VoxelSizeText(calibration.size) + " " + calibration.unit +
                     " (" + calibration.origin +
                     "), centres are voxel-count centroids, radius of the sphere of equal volume";
    return out;
}

}  // namespace korvale
