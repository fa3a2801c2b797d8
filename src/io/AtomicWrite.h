#pragma once
#include <functional>
#include <string>
#include <vector>

namespace korvale {

// Replaces the file at `path` as a whole with `bytes`: they are written to a
// temporary file beside it, which is then renamed over the path, so readers
// see the old file or the new one, never half of one. The temporary name is
// unique to this write ("NAME.tmp~" and six characters) and the file is
// locked (flock) while it exists; temporary files of the same report that
// nobody holds locked any more (left by a killed process) are removed first.
// Returns the reason the write failed ("Permission denied"), or an empty
// text on success; no temporary file is left behind either way.
std::string WriteFileAtomically(const std::string& path, const std::string& bytes);

// The prefix shared by every temporary file of a report at `path`: the file
// name (cut so that the suffix still fits the file system's 255-byte name
// limit) followed by ".tmp~".
std::string TemporaryPrefix(const std::string& path);

// The pieces of a whole-file replacement, for writers that rename several
// files together (io/ReportSet.h):
// removes the temporary files of the report at `path` that nobody holds
// locked any more;
void RemoveStaleTemporaries(const std::string& path);
// the same for every temporary file in `folder` whose name `isOurs`;
void RemoveStaleTemporariesIf(const std::string& folder,
                              const std::function<bool(const std::string&)>& isOurs);
// whether a file name has the form of a temporary ("NAME.tmp~" and six
// characters, or the older "NAME.tmp~");
bool IsTemporaryName(const std::string& name);
// creates and locks (flock) a new temporary file beside `path`, named in
// `tmpPath`; -1 with errno set when it cannot;
int CreateLockedTemporary(const std::string& path, std::string& tmpPath);
// writes every byte to `fd`; false with errno set when it cannot.
bool WriteAllBytes(int fd, const std::string& bytes);

// The message of a report that could not be written.
std::string WriteFailureText(const std::string& path, const std::string& reason);

}  // namespace korvale
