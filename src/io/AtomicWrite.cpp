/*
 * Replaces a file by writing a temporary in the same folder and renaming it over the target. An
 * exclusive flock on the temporary marks it as live: the clean-up deletes only files whose lock it
 * can take, and a writer holds its lock until the rename is done. The order is clean up, create
 * and lock, write, rename, close. Failures travel through errno and become text only in the
 * outermost function.
 */
#include "io/AtomicWrite.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>

namespace korvale {

namespace {

constexpr std::size_t kNameLimit = 255;
constexpr std::size_t kUniqueChars = 6;
constexpr const char* kTmpMark = ".tmp~";

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/a" gives "/", "a/b" gives "a", and a bare "a" gives ".", so the result can always be
    // opened as a folder.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithFolder(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Six characters that no other write running now uses: the process id, a
// counter of this process's writes and the clock, mixed; O_EXCL settles the
// rare collision.
std::string UniqueSuffix(unsigned attempt) {
    static std::atomic<unsigned long long> counter{0};
    unsigned long long v = static_cast<unsigned long long>(getpid()) * 0x9E3779B97F4A7C15ULL;
    // The counter separates calls within one process even when the clock has not advanced; the
    // unsigned products may wrap, which is harmless here.
    v ^= (counter.fetch_add(1) + attempt) * 0xBF58476D1CE4E5B9ULL;
    v ^= static_cast<unsigned long long>(
        std::chrono::steady_clock::now().time_since_epoch().count());
    static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string s;
    for (std::size_t i = 0; i < kUniqueChars; ++i) {
        // Each step takes one base-62 digit, so the suffix holds only letters and digits and never
        // a slash.
        s.push_back(kChars[v % 62]);
        v /= 62;
    }
    return s;
}

}  // namespace

// A temporary that no live write holds was left by a writer that died (a
// lock ends with its process).
void RemoveStaleTemporariesIf(const std::string& folder,
                              const std::function<bool(const std::string&)>& isOurs) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) return;
    while (dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isOurs(name)) continue;
        const std::string candidate = WithFolder(folder, name);
        // O_NOFOLLOW makes a symbolic link fail to open, and O_NONBLOCK keeps a FIFO with a
        // matching name from hanging the sweep.
        int fd = open(candidate.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held {
        }, named{};
        // The lock comes first, the identity check second. Between open and flock a writer may
        // have renamed its temporary to the final name, so the name is unlinked only while it
        // still leads to the very inode that is locked here.
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            lstat(candidate.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev)
            unlink(candidate.c_str());
        close(fd);
    }
    closedir(dir);
}

void RemoveStaleTemporaries(const std::string& path) {
    const std::string prefix = TemporaryPrefix(path);
    const std::string legacy = NameOf(path) + kTmpMark;  // the older, fixed name
    RemoveStaleTemporariesIf(FolderOf(path), [&](const std::string& name) {
        // The exact length matters: for "a.Korvale" the prefix "a.Korvale.tmp~" has 14 characters,
        // so only names of 20 characters match.
        return (name.size() == prefix.size() + kUniqueChars &&
                name.compare(0, prefix.size(), prefix) == 0) ||
               name == legacy;
    });
}

bool IsTemporaryName(const std::string& name) {
    const std::size_t mark = std::strlen(kTmpMark);
    if (name.size() >= mark && name.compare(name.size() - mark, mark, kTmpMark) == 0) return true;
    // In "r.tmp~aB3x9Z" the mark starts 11 characters before the end, five for the mark and six
    // for the suffix. The size test keeps the subtraction from wrapping below zero.
    return name.size() >= mark + kUniqueChars &&
           name.compare(name.size() - mark - kUniqueChars, mark, kTmpMark) == 0;
}

int CreateLockedTemporary(const std::string& path, std::string& tmpPath) {
    const std::string base = WithFolder(FolderOf(path), TemporaryPrefix(path));
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        tmpPath = base + UniqueSuffix(attempt);
        // O_EXCL makes an existing name fail with EEXIST instead of being shared. Mode 0666 is
        // narrowed by the umask, and the renamed report keeps the result.
        int fd = open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            // Only a taken name is worth another suffix; an error such as a missing folder would
            // repeat, so it is returned at once with errno intact.
            if (errno == EEXIST) continue;
            return -1;
        }
        struct stat st {};
        // A cleaner of another process may have taken the file for stale in
        // the moment before the lock; then start again with a new one.
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) return fd;
        close(fd);
    }
    // The calls in the last round may have left another errno, so it is set explicitly for the
    // caller.
    errno = EEXIST;
    return -1;
}

bool WriteAllBytes(int fd, const std::string& bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        // write may accept fewer bytes than asked for, so the loop goes on from where it stopped;
        // a signal before any byte was written just repeats the call.
        ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

std::string TemporaryPrefix(const std::string& path) {
    std::string name = NameOf(path);
    // 255 - 5 - 6 leaves 244 bytes: a 250-byte name is cut to 244, and its temporary is then
    // exactly 255 bytes long.
    const std::size_t room = kNameLimit - std::strlen(kTmpMark) - kUniqueChars;
    if (name.size() > room) name.resize(room);
    return name + kTmpMark;
}

std::string WriteFailureText(const std::string& path, const std::string& reason) {
    return "Cannot write the file \"" + path + "\": " + reason + ".";
}

std::string WriteFileAtomically(const std::string& path, const std::string& bytes) {
    // An empty path or one ending in a slash names no file, and is refused before anything is
    // created or removed.
    if (NameOf(path).empty()) return Reason(EISDIR);
    RemoveStaleTemporaries(path);
    std::string tmpPath;
    int fd = CreateLockedTemporary(path, tmpPath);
    if (fd < 0) return Reason(errno);
    int error = 0;
    // errno is copied at once because the unlink and close below may overwrite it.
    if (!WriteAllBytes(fd, bytes)) error = errno;
    // The lock is held until the file has its final name (or is gone).
    if (!error && rename(tmpPath.c_str(), path.c_str()) != 0) error = errno;
    if (error) unlink(tmpPath.c_str());
    // Closing also releases the lock; its own error counts only when no earlier step failed.
    if (close(fd) != 0 && !error) error = errno;
    return error ? Reason(error) : std::string();
}

}  // namespace korvale
