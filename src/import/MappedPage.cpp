/*
 * Maps a TIFF page's bytes straight from the file when they need no decoding. MapUncompressedPage
 * first rules out swapped bytes, then asks ContiguousDataStart for the page's offset, and hands
 * the range to MapFileRange. The MappedPage that comes back owns the mapping and releases it when
 * it is destroyed or assigned over.
 */
#include "import/MappedPage.h"

#include <sys/mman.h>
#include <unistd.h>

namespace korvale {

MappedPage::MappedPage(MappedPage&& other) noexcept
    : base_(other.base_), length_(other.length_), data_(other.data_) {
    // A null base_ marks an object that owns nothing, so the mapping is unmapped once.
    other.base_ = nullptr;
}

MappedPage& MappedPage::operator=(MappedPage&& other) noexcept {
    if (this != &other) {
        // The old mapping goes first, as its address and length are overwritten next.
        if (base_) munmap(base_, length_);
        base_ = other.base_, length_ = other.length_, data_ = other.data_;
        other.base_ = nullptr;
    }
    return *this;
}

MappedPage::~MappedPage() {
    if (base_) munmap(base_, length_);
}

std::optional<MappedPage> MapFileRange(int fd, std::uint64_t offset, std::uint64_t length) {
    const std::uint64_t pageSize = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));
    // mmap takes offsets that are multiples of the page size. With 4096-byte pages, offset 5000
    // and length 1000 map 1904 bytes from 4096, and the data starts 904 bytes in.
    const std::uint64_t aligned = offset / pageSize * pageSize;
    const std::size_t mapped = static_cast<std::size_t>(offset - aligned + length);
    void* base = mmap(nullptr, mapped, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(aligned));
    if (base == MAP_FAILED) return std::nullopt;
    madvise(base, mapped, MADV_SEQUENTIAL | MADV_WILLNEED);
    return MappedPage(base, mapped, static_cast<const unsigned char*>(base) + (offset - aligned));
}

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
    // Stops once the page is covered, so later strips are not checked.
    for (std::uint32_t s = 0; s < strips && end - start < pageBytes; ++s) {
        if (TIFFGetStrileOffset(tif, s) != end) return std::nullopt;  // not one after the other
        end += TIFFGetStrileByteCount(tif, s);
    }
    if (end - start < pageBytes) return std::nullopt;
    return start;
}

std::optional<MappedPage> MapUncompressedPage(TIFF* tif, int fd, std::uint64_t fileSize,
                                              std::uint64_t pageBytes, std::size_t sampleBytes) {
    // Byte order does not matter to one-byte samples.
    if (sampleBytes > 1 && TIFFIsByteSwapped(tif)) return std::nullopt;
    const std::optional<std::uint64_t> start = ContiguousDataStart(tif, pageBytes);
    // Short, past the file's end or misaligned: the decoder reads it (and
    // reports what is wrong).
    if (!start || *start + pageBytes > fileSize || *start % sampleBytes != 0) return std::nullopt;
    return MapFileRange(fd, *start, pageBytes);
}

}  // namespace korvale
