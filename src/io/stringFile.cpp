/*
 * Reads a text file into a list of lines, or collects lines and writes them out, with the mode
 * fixed at construction. Input is loaded whole, checked as UTF-8 and split, then handed out
 * through a running index. Buffered output gathers in `lines` until writeToFile, writeOrThrow or
 * the destructor sends it on, and the flags `written` and `committed` keep the destructor from
 * sending it again. I/O failures are kept as text in `readError` or `writeError`, and writeOrThrow
 * turns the latter into an exception.
 */
#include "io/stringFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/Errors.h"
#include "io/AtomicWrite.h"
#include "io/ReportSet.h"

namespace korvale {

std::string LastPathComponent(const std::string& path) {
    std::size_t end = path.size();
    while (end > 1 && path[end - 1] == '/') --end;
    // Trailing slashes are already cut off, so "a/b/" gives "b"; the path "/" gives an empty name.
    std::size_t slash = path.rfind('/', end - 1);
    if (slash == std::string::npos || end == 0) return path.substr(0, end);
    return path.substr(slash + 1, end - slash - 1);
}

bool IsValidUtf8(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    while (i < n) {
        unsigned char c = s[i];
        std::size_t len;
        std::uint32_t cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        // Each continuation byte adds six bits: E2 82 AC starts with cp = 2, then becomes 0x82 and
        // finally 0x20AC. The length check above keeps s[i + k] inside the string.
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values beyond U+10FFFF are not text.
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF)
            return false;
        i += len;
    }
    return true;
}

stringFile::stringFile(bool forOutput, const char* filePath, bool direct)
    : stringFile(forOutput, std::string(filePath ? filePath : ""), direct) {}

stringFile::stringFile(bool forOutput, const std::string& filePath, bool direct)
    : path(filePath), isForOutput(forOutput), exceptionsAtStart(std::uncaught_exceptions()) {
    if (!forOutput) {
        lineIndex = 0;
        readFromFile();
        return;
    }
    // Direct mode empties an existing file right here. A failed open does not throw; the reason
    // waits in `writeError` for writeOrThrow.
    writeDirectly = direct;
    if (direct) {
        writeHandle = std::fopen(path.c_str(), "wb");
        if (!writeHandle) writeError = std::strerror(errno);
    }
}

stringFile::~stringFile() {
    // Buffered lines already written (by writeToFile or writeOrThrow) are
    // not written a second time.
    if (isForOutput && !writeDirectly && !committed && !written &&
        std::uncaught_exceptions() <= exceptionsAtStart)
        writeToFile();
    if (writeHandle) std::fclose(writeHandle);
}

bool stringFile::readFromFile() {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::error_code ec;
        // An error while checking for the file counts as "cannot be read", so "does not exist" is
        // reported only when the check itself succeeded.
        readError = std::filesystem::exists(path, ec) || ec ? "cannot be read" : "does not exist";
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        readError = "cannot be read";
        return false;
    }
    if (!IsValidUtf8(text)) {
        readError = "is not UTF-8 text";
        return false;
    }
    readError.clear();
    // Lines end at LF, CR, CR LF or U+2029 (E2 80 A9); a terminator at the
    // very end makes no extra empty line.
    std::vector<std::string> out;
    std::string current;
    // Without this flag the end of the text would add a line: "a\n" gives one line, "a\n\n" gives
    // "a" and an empty one, and an empty file gives none.
    bool pending = false;  // text (possibly empty) since the last terminator
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool isEnd = false;
        if (c == '\n') {
            isEnd = true;
        } else if (c == '\r') {
            isEnd = true;
            // Skips the LF of a CR LF pair, which would otherwise count as a second, empty line.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\xE2' && i + 2 < text.size() && text[i + 1] == '\x80' &&
                   text[i + 2] == '\xA9') {
            isEnd = true;
            i += 2;
        }
        if (isEnd) {
            out.push_back(std::move(current));
            current.clear();
            pending = false;
        } else {
            current.push_back(c);
            pending = true;
        }
    }
    if (pending) out.push_back(std::move(current));
    lines = std::move(out);
    return true;
}

std::string stringFile::getOneLine() {
    if (lineIndex >= lines.size()) throw UnexpectedEOF(getName());
    // The index moves past the line handed out, so after the first call it is 1, the number that
    // lastLineNumber reports.
    return lines[lineIndex++];
}

std::string stringFile::peekLine() const {
    if (lineIndex >= lines.size()) throw UnexpectedEOF(getName());
    return lines[lineIndex];
}

void stringFile::putOneLine(const std::string& text) {
    // Direct mode appends the bytes as they are, so the caller supplies line ends; buffered mode
    // gets its LF from the join in writeToFile.
    if (writeDirectly) {
        if (writeHandle) {
            // Cleared so that an older error is not reported as this one; EIO stands in when the
            // failing call sets nothing. The flush runs even after a short write, and the first
            // failure is the one kept.
            errno = 0;
            bool ok = std::fwrite(text.data(), 1, text.size(), writeHandle) == text.size();
            ok = std::fflush(writeHandle) == 0 && ok;
            if (!ok && writeError.empty()) writeError = std::strerror(errno ? errno : EIO);
        }
        return;
    }
    lines.push_back(text);
    written = false;
}

void stringFile::putOneLine(const char* text) { putOneLine(std::string(text ? text : "")); }

bool stringFile::writeToFile() {
    if (writeDirectly) return true;
    std::string bytes;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // {"a", "b"} becomes "a\nb"; a caller that wants a final LF puts an empty last line.
        if (i > 0) bytes.push_back('\n');
        bytes += lines[i];
    }
    ReportSet* set = ReportSet::Active();
    writeError = set ? set->Stage(path, bytes) : WriteFileAtomically(path, bytes);
    written = writeError.empty();
    return written;
}

void stringFile::writeOrThrow() {
    if (!writeDirectly && !committed) {
        // Set before the write so that the destructor does not try again after a failure. A second
        // call writes nothing but throws again if the error still stands, and lines put later need
        // an explicit writeToFile.
        committed = true;
        if (!written) writeToFile();
    }
    if (!writeError.empty()) throw MessageError(WriteFailureText(path, writeError));
}

std::string stringFile::getName() const { return LastPathComponent(path); }

}  // namespace korvale
