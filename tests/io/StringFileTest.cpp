/*
 * Checks how stringFile cuts a file's bytes into lines and how it writes lines back. The first
 * constructor argument selects output, and for output files the third decides whether lines are
 * held until a write or go to disk at once. The output tests therefore read the file back while
 * the object still lives and, for held output, again after its scope ends. Each test that touches
 * the disk works in its own TempDir.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "io/stringFile.h"
#include "support/TempDir.h"

namespace korvale {
namespace {

using testing::TempDir;

std::vector<std::string> ReadLines(const TempDir& dir, const std::string& bytes) {
    stringFile in(false, dir.write("in.txt", bytes));
    return in.lines;
}

// A line end closes a line and does not open another: "a\n" is one line, "\n" is one empty line
// and no bytes give no lines. "\r\n" counts once, so "\r\n\r\n" gives two empty lines, not four.
TEST(StringFile, SplitsEveryKindOfLineEnd) {
    TempDir dir;
    struct Case {
        const char* bytes;
        std::vector<std::string> lines;
    } cases[] = {
        {"a\r\nb\rc\n", {"a", "b", "c"}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\n", {"a"}},
        {"", {}},
        {"\n", {""}},
        {"x\xE2\x80\xA9y", {"x", "y"}},
        {"tail without end", {"tail without end"}},
        {"\r\n\r\n", {"", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadLines(dir, c.bytes), c.lines) << c.bytes;
}

TEST(StringFile, PeekDoesNotAdvanceAndEndThrowsWithName) {
    TempDir dir;
    stringFile in(false, dir.write("two.Int", "first\nsecond"));
    EXPECT_EQ(in.peekLine(), "first");
    EXPECT_EQ(in.peekLine(), "first");
    EXPECT_EQ(in.getOneLine(), "first");
    EXPECT_EQ(in.getOneLine(), "second");
    // Both lines are taken, so the third call must throw. The exception carries the name without
    // its folder.
    try {
        in.getOneLine();
        FAIL() << "no exception past the last line";
    } catch (const stringFile::UnexpectedEOF& e) {
        EXPECT_EQ(e.name, "two.Int");
    }
}

TEST(StringFile, UnreadableOrNonUtf8FileHasNoLines) {
    TempDir dir;
    stringFile missing(false, dir.file("missing.Int"));
    EXPECT_EQ(missing.lineCount(), 0u);
    EXPECT_FALSE(missing.readError.empty());
    EXPECT_THROW(missing.peekLine(), stringFile::UnexpectedEOF);

    // In UTF-8 the byte E9 must be followed by continuation bytes, which a newline is not. The
    // file is refused whole, so even its valid start yields no line.
    stringFile latin1(false, dir.write("latin1.Int", "caf\xE9\n"));
    EXPECT_EQ(latin1.lineCount(), 0u);
    EXPECT_EQ(latin1.readError, "is not UTF-8 text");
}

TEST(StringFile, BufferedOutputIsWrittenWholeWithoutFinalLineEnd) {
    TempDir dir;
    std::string path = dir.write("out.txt", "an older, longer file\nwith two lines\n");
    {
        stringFile out(true, path, false);
        out.putOneLine("x");
        out.putOneLine(std::string("y"));
        EXPECT_EQ(TempDir::read(path), "an older, longer file\nwith two lines\n");
    }
    // The destructor has replaced the longer old text completely.
    EXPECT_EQ(TempDir::read(path), "x\ny");
}

// A file written explicitly is not written again when the object goes: the
// destructor would otherwise replace it a second time (or bring back one
// removed since).
TEST(StringFile, ExplicitlyWrittenBufferedFileIsWrittenOnce) {
    TempDir dir;
    const std::string path = dir.file("sim.Int");
    {
        stringFile out(true, path, false);
        out.putOneLine("first");
        ASSERT_TRUE(out.writeToFile());
        EXPECT_EQ(TempDir::read(path), "first");
        std::filesystem::remove(path);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    {
        stringFile out(true, path, false);
        out.putOneLine("a");
        ASSERT_TRUE(out.writeToFile());
        out.putOneLine("b");  // put after the write: the destructor writes it
    }
    // The second write holds the whole text again, "a" included, not just the line put since the
    // first.
    EXPECT_EQ(TempDir::read(path), "a\nb");
}

TEST(StringFile, DirectOutputAppendsAtOnce) {
    TempDir dir;
    std::string path = dir.write("log.txt", "old content");
    stringFile out(true, path, true);
    EXPECT_EQ(TempDir::read(path), "");
    // No line end is added in this mode: "A" and "B\n" run together as "AB\n".
    out.putOneLine("A");
    out.putOneLine("B\n");
    EXPECT_EQ(TempDir::read(path), "AB\n");
}

TEST(StringFile, NamesAreLastPathComponents) {
    EXPECT_EQ(LastPathComponent("/data/rocks/run7.Int"), "run7.Int");
    EXPECT_EQ(LastPathComponent("run7.Int"), "run7.Int");
    EXPECT_EQ(LastPathComponent("/data/rocks/"), "rocks");
    TempDir dir;
    stringFile a(true, dir.file("a.txt")), b(true, dir.file("b.txt"));
    EXPECT_EQ(a.getName(), "a.txt");
    EXPECT_EQ(b.getName(), "b.txt");
}

}  // namespace
}  // namespace korvale
