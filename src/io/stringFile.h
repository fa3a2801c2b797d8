#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/Errors.h"

namespace korvale {

// A UTF-8 text file handled as a list of lines. Input files are read whole
// at construction; output files are either buffered (written in one piece,
// through a temporary file, when destroyed) or direct (created empty at
// construction, every text appended at once so nothing is lost on a stop).
class stringFile {
  public:
    // Thrown when a line is asked for past the last one; carries the file's
    // name (the last component of its path). Readers catch it and report
    // the file's own fault; one that escapes is a reader's mistake.
    struct UnexpectedEOF : ProgrammingError {
        explicit UnexpectedEOF(const std::string& fileName)
            : ProgrammingError("read past the end of " + fileName), name(fileName) {}
        std::string name;
    };

    stringFile(bool forOutput, const std::string& path, bool direct = false);
    stringFile(bool forOutput, const char* path, bool direct = false);
    ~stringFile();
    stringFile(const stringFile&) = delete;
    stringFile& operator=(const stringFile&) = delete;

    // Replaces `lines` by the file's lines; false (lines untouched) when the
    // file is missing, unreadable or not valid UTF-8.
    bool readFromFile();
    std::string getOneLine();
    std::string peekLine() const;
    void putOneLine(const std::string& text);
    void putOneLine(const char* text);
    // Buffered mode: joins the lines with LF (none after the last) and
    // replaces the file as a whole (or, while a ReportSet collects on this
    // thread, hands it to the set; the reason of a failure goes to
    // `writeError`); the destructor then leaves it alone unless more lines
    // are put. Direct mode: nothing, true.
    bool writeToFile();
    // Writers of reports call this once their text is complete: buffered
    // mode writes the file now (the destructor then writes nothing more);
    // both modes throw a MessageError naming the path and the reason when
    // the file could not be written.
    void writeOrThrow();
    const std::string& getPath() const { return path; }
    std::string getName() const;
    std::size_t lineCount() const { return lines.size(); }
    // The 1-based number of the line that the last getOneLine handed out
    // (for error messages).
    std::uint32_t lastLineNumber() const { return lineIndex; }

    std::vector<std::string> lines;
    std::string path;
    std::FILE* writeHandle = nullptr;
    std::uint32_t lineIndex = 0;
    bool isForOutput = false;
    bool writeDirectly = false;
    // Why the file could not be written (created, appended to, or replaced),
    // empty while every write succeeded.
    std::string writeError;
    // Set once the buffered file was written (or failed) by writeOrThrow.
    bool committed = false;
    // Buffered mode: the lines are on disk as they stand (nothing put since
    // the last successful writeToFile).
    bool written = false;
    // Exceptions in flight at construction: a buffered file whose writer is
    // left by an exception is not written half-done by the destructor.
    int exceptionsAtStart = 0;
    // Why readFromFile failed ("cannot be read", "is not UTF-8 text"); empty
    // after a successful read.
    std::string readError;
};

// The last component of a path ("a/b/run7.Int" -> "run7.Int").
std::string LastPathComponent(const std::string& path);

// True when the bytes are valid UTF-8.
bool IsValidUtf8(const std::string& bytes);

}  // namespace korvale
