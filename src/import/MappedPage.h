#pragma once
// An uncompressed TIFF page seen in place: its bytes mapped from the file for
// as long as the page is summed, then unmapped, so that neither a copy is made
// nor the file's pages stay counted in the program's memory.
#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace korvale {

class MappedPage {
  public:
    MappedPage(void* base, std::size_t length, const unsigned char* data)
        : base_(base), length_(length), data_(data) {}
    MappedPage(MappedPage&& other) noexcept;
    MappedPage& operator=(MappedPage&& other) noexcept;
    MappedPage(const MappedPage&) = delete;
    ~MappedPage();
    const unsigned char* data() const { return data_; }

  private:
    void* base_;
    std::size_t length_;
    const unsigned char* data_;
};

// `length` bytes of the open file `fd` from `offset`; nothing when they
// cannot be mapped.
std::optional<MappedPage> MapFileRange(int fd, std::uint64_t offset, std::uint64_t length);

// Where the current page's voxels start in the file when its strips are
// uncompressed and lie one after the other for `pageBytes` bytes.
std::optional<std::uint64_t> ContiguousDataStart(TIFF* tif, std::uint64_t pageBytes);

// The current page of `tif` mapped from the open file `fd` (of `fileSize`
// bytes) when its voxels lie in the file as they are: uncompressed strips,
// one after the other, in the machine's byte order, at an offset aligned for
// `sampleBytes`. Nothing when the page must be decoded; throws nothing.
std::optional<MappedPage> MapUncompressedPage(TIFF* tif, int fd, std::uint64_t fileSize,
                                              std::uint64_t pageBytes, std::size_t sampleBytes);

}  // namespace korvale
