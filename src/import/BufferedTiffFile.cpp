/*
 * Serves libtiff's file access through callbacks whose handle is the object itself. The
 * constructor opens the descriptor and notes the size, then libtiff works through Read and Seek,
 * which share position_ because pread leaves the descriptor's own offset alone. Small reads are
 * copied from one cached block, larger ones go straight to the file.
 */
#include "import/BufferedTiffFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace korvale {

namespace {

// Reads this small or smaller go through the block.
constexpr std::size_t kBlockBytes = 8192;

tmsize_t ReadProc(thandle_t h, void* into, tmsize_t size) {
    return static_cast<BufferedTiffFile*>(h)->Read(into, size);
}
tmsize_t WriteProc(thandle_t, void*, tmsize_t) { return -1; }
toff_t SeekProc(thandle_t h, toff_t offset, int whence) {
    return static_cast<BufferedTiffFile*>(h)->Seek(offset, whence);
}
// The destructor closes fd_ itself after TIFFClose, so closing here too would close the descriptor
// twice.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return static_cast<BufferedTiffFile*>(h)->Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// Reads `size` bytes at `offset`; the count read (short at the file's end),
// -1 on a read error.
tmsize_t ReadAt(int fd, unsigned char* into, std::size_t size, std::uint64_t offset) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, into + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<tmsize_t>(done);
}

}  // namespace

BufferedTiffFile::BufferedTiffFile(const std::string& path, TIFFOpenOptions* options)
    : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    struct stat info {};
    if (fd_ < 0 || fstat(fd_, &info) != 0) {
        openError_ = std::strerror(errno);
        return;
    }
    size_ = static_cast<std::uint64_t>(info.st_size);
    // The "m" turns off libtiff's file mapping, in line with MapProc returning 0. If libtiff
    // rejects the file, tif_ is null and openError_ stays empty.
    tif_ = TIFFClientOpenExt(path.c_str(), "rm", this, ReadProc, WriteProc, SeekProc, CloseProc,
                             SizeProc, MapProc, UnmapProc, options);
}

BufferedTiffFile::~BufferedTiffFile() {
    if (tif_) TIFFClose(tif_);
    if (fd_ >= 0) close(fd_);
}

tmsize_t BufferedTiffFile::Read(void* into, tmsize_t size) {
    if (size <= 0) return 0;
    const auto want = static_cast<std::size_t>(size);
    auto* out = static_cast<unsigned char*>(into);
    if (want > kBlockBytes) {
        const tmsize_t n = ReadAt(fd_, out, want, position_);
        if (n > 0) position_ += static_cast<std::uint64_t>(n);
        return n;
    }
    // The request must lie wholly inside the block, or the block is refilled from position_. With
    // 8192 bytes cached from 0, 100 bytes wanted at 8150 would end at 8250, so the new block
    // starts at 8150.
    if (position_ < blockStart_ || position_ + want > blockStart_ + block_.size()) {
        block_.resize(kBlockBytes);
        const tmsize_t n = ReadAt(fd_, block_.data(), kBlockBytes, position_);
        if (n < 0) {
            block_.clear();
            return -1;
        }
        block_.resize(static_cast<std::size_t>(n));
        blockStart_ = position_;
    }
    const std::uint64_t from = position_ - blockStart_;
    // Near the file's end the block can hold less than was asked for, so the count comes out
    // short, or 0 at the end itself. The inner min keeps the unsigned subtraction from wrapping.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(
        want, block_.size() - std::min<std::uint64_t>(from, block_.size())));
    if (n) std::memcpy(out, block_.data() + from, n);
    position_ += n;
    return static_cast<tmsize_t>(n);
}

toff_t BufferedTiffFile::Seek(toff_t offset, int whence) {
    std::uint64_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? size_ : 0;
    position_ = base + offset;
    return position_;
}

}  // namespace korvale
