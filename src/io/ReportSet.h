#pragma once
#include <string>
#include <vector>

namespace korvale {

// The reports of one dataset, replaced together: each is written whole to a
// locked temporary file beside its final path, and only once every one is
// written are they renamed, one after the other, over the old files. Until
// then the old reports stand untouched; a set destroyed before Commit (a
// failed write, a stop, any exception) removes its temporaries, so a dataset
// keeps all its old reports or gets all new ones.
//
// A kill (which nothing can defer) in the moment of the renaming would leave
// some reports renamed and others not: before the first rename the set
// writes a journal (`journalPath`, when given) naming each temporary and its
// final path, and removes it after the last. FinishInterrupted, called by
// the next run on the dataset before anything else, completes the renaming
// from a journal that is still there.
class ReportSet {
  public:
    explicit ReportSet(std::string journalPath = {}) : journal_(std::move(journalPath)) {}
    ~ReportSet();
    ReportSet(const ReportSet&) = delete;
    ReportSet& operator=(const ReportSet&) = delete;

    // Writes `bytes` as the next content of `path` (a second write to the
    // same path replaces the first). Returns the reason it failed, or an
    // empty text.
    std::string Stage(const std::string& path, const std::string& bytes);
    // Renames every staged file to its final path. A path that cannot take
    // its file (a folder stands there) is found before the first rename, and
    // then nothing is replaced; once renaming has begun it goes on to the
    // last file whatever happens. Throws a MessageError naming the path and
    // the reason of the first file that could not be put in place.
    void Commit();
    std::size_t size() const { return staged_.size(); }
    // Renames the temporaries a journal names that are still there and
    // removes the journal.
    static void FinishInterrupted(const std::string& journalPath);

    // While a Collecting lives, every buffered report written on its thread
    // (stringFile) goes into `set` instead of replacing its file at once.
    class Collecting {
      public:
        explicit Collecting(ReportSet& set);
        ~Collecting();
        Collecting(const Collecting&) = delete;
        Collecting& operator=(const Collecting&) = delete;

      private:
        ReportSet* previous_;
    };
    // The set collecting on this thread, or null.
    static ReportSet* Active();

  private:
    struct Staged {
        std::string path, tmpPath;
        int fd = -1;
    };
    void Discard();
    std::string journal_;
    std::vector<Staged> staged_;
};

// For a signal handler about to end the process at once (async-signal-safe):
// while any set is being renamed the end waits for its last rename, so a
// dataset's reports are never left half old and half new. True when the
// exit with `status` was deferred (the handler then returns); false when
// nothing is being renamed (the handler ends the process itself).
bool DeferExitWhileRenaming(int status);

}  // namespace korvale
