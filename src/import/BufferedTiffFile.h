#pragma once
// A TIFF file opened through libtiff with reads served from one cached block
// of the file: libtiff reads a directory as many small reads at scattered
// places near it (the entries, then each value stored apart), so walking a
// stack's directories costs one read of the file per directory instead of
// one per value, and the file is never mapped (a mapped file counts in the
// program's resident memory as it is read).
#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace korvale {

class BufferedTiffFile {
  public:
    // Opens `path` for reading with `options`; get() is null when that fails.
    BufferedTiffFile(const std::string& path, TIFFOpenOptions* options);
    ~BufferedTiffFile();
    BufferedTiffFile(const BufferedTiffFile&) = delete;
    BufferedTiffFile& operator=(const BufferedTiffFile&) = delete;
    TIFF* get() const { return tif_; }
    // Why the file could not be opened, before libtiff saw it; empty if it was.
    const std::string& OpenError() const { return openError_; }

    // For libtiff's client procedures.
    tmsize_t Read(void* into, tmsize_t size);
    toff_t Seek(toff_t offset, int whence);
    toff_t Size() const { return size_; }

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0, position_ = 0;
    std::vector<unsigned char> block_;  // the file's bytes from blockStart_
    std::uint64_t blockStart_ = 0;
    std::string openError_;
    TIFF* tif_ = nullptr;
};

}  // namespace korvale
