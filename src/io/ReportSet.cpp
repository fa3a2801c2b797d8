#include "io/ReportSet.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/Errors.h"
#include "io/AtomicWrite.h"
#include "io/stringFile.h"

namespace korvale {

namespace {

// One set per thread at most collects (the datasets of a run analysed at once
// each have their own thread); the pointer is the thread's, not shared.
constexpr std::size_t kNameLimit = 255;

thread_local ReportSet* tActive = nullptr;

// Sets being renamed now, and the status a signal handler asked to end with.
std::atomic<int> gRenaming{0};
volatile std::sig_atomic_t gDeferredStatus = 0;
static_assert(std::atomic<int>::is_always_lock_free, "used from a signal handler");

void EndIfAsked() {
    if (gDeferredStatus != 0) _exit(gDeferredStatus);
}

}  // namespace

ReportSet::~ReportSet() { Discard(); }

void ReportSet::Discard() {
    for (Staged& s : staged_) {
        unlink(s.tmpPath.c_str());
        close(s.fd);  // the lock goes with it
    }
    staged_.clear();
}

std::string ReportSet::Stage(const std::string& path, const std::string& bytes) {
    for (auto it = staged_.begin(); it != staged_.end(); ++it) {
        if (it->path != path) continue;
        unlink(it->tmpPath.c_str());
        close(it->fd);
        staged_.erase(it);
        break;
    }
    // A name the file system cannot hold would only fail at its rename,
    // after others of the set were put in place.
    if (LastPathComponent(path).size() > kNameLimit) return std::strerror(ENAMETOOLONG);
    RemoveStaleTemporaries(path);
    Staged s;
    s.path = path;
    s.fd = CreateLockedTemporary(path, s.tmpPath);
    if (s.fd < 0) return std::strerror(errno);
    if (!WriteAllBytes(s.fd, bytes)) {
        const int error = errno;
        unlink(s.tmpPath.c_str());
        close(s.fd);
        return std::strerror(error);
    }
    staged_.push_back(std::move(s));
    return {};
}

void ReportSet::Commit() {
    // A folder where a report should go is the one failure of rename that
    // can be foreseen; seen now, it leaves every old report in place.
    for (const Staged& s : staged_) {
        struct stat st {};
        if (lstat(s.path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
            const std::string text = WriteFailureText(s.path, std::strerror(EISDIR));
            Discard();
            throw MessageError(text);
        }
    }
    // The journal: "temporary NUL final NUL" for each file.
    if (!journal_.empty() && !staged_.empty()) {
        std::string entries;
        for (const Staged& s : staged_) entries += s.tmpPath + '\0' + s.path + '\0';
        if (std::string reason = WriteFileAtomically(journal_, entries); !reason.empty()) {
            Discard();
            throw MessageError(WriteFailureText(journal_, reason));
        }
    }
    gRenaming.fetch_add(1);
    std::string failure;
    for (Staged& s : staged_) {
        if (rename(s.tmpPath.c_str(), s.path.c_str()) != 0) {
            if (failure.empty()) failure = WriteFailureText(s.path, std::strerror(errno));
            unlink(s.tmpPath.c_str());
        }
        close(s.fd);
    }
    staged_.clear();
    if (!journal_.empty()) unlink(journal_.c_str());
    gRenaming.fetch_sub(1);
    EndIfAsked();
    if (!failure.empty()) throw MessageError(failure);
}

void ReportSet::FinishInterrupted(const std::string& journalPath) {
    std::ifstream in(journalPath, std::ios::binary);
    if (!in) return;
    const std::string entries((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
    std::size_t at = 0;
    while (true) {
        const std::size_t tmpEnd = entries.find('\0', at);
        if (tmpEnd == std::string::npos) break;
        const std::size_t pathEnd = entries.find('\0', tmpEnd + 1);
        if (pathEnd == std::string::npos) break;
        const std::string tmpPath = entries.substr(at, tmpEnd - at);
        const std::string path = entries.substr(tmpEnd + 1, pathEnd - tmpEnd - 1);
        struct stat st {};
        if (lstat(tmpPath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            rename(tmpPath.c_str(), path.c_str());
        at = pathEnd + 1;
    }
    unlink(journalPath.c_str());
}

ReportSet::Collecting::Collecting(ReportSet& set) : previous_(tActive) { tActive = &set; }

ReportSet::Collecting::~Collecting() { tActive = previous_; }

ReportSet* ReportSet::Active() { return tActive; }

bool DeferExitWhileRenaming(int status) {
    if (gRenaming.load() == 0) return false;
    gDeferredStatus = status;
    // The renaming may have ended in between; then nobody else ends it.
    return gRenaming.load() != 0;
}

}  // namespace korvale
