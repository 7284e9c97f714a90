// The line reader: the line format, lines across buffer boundaries, the skip
// to a find, seeking back to a line, read errors, what it refuses to open,
// and name matching.
#include "text/text_file.h"

#include <sys/mman.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "text/line_find.h"
#include "support/test_support.h"

namespace ph {
namespace {

using test::TempDir;

// Reads every line the way the book's readers do: while not at the end.
std::vector<std::string> ReadAll(TextFile& f, std::size_t capacity) {
  std::vector<std::string> lines;
  std::string buf(capacity, '\0');
  while (!f.Eof()) {
    std::size_t n = f.ReadLine(reinterpret_cast<std::uint8_t*>(buf.data()), capacity);
    lines.emplace_back(buf.data(), n);
    if (lines.size() > 10000) break;  // a reader that never ends is a failure below
  }
  return lines;
}

struct LineCase {
  const char* name;
  std::string bytes;
  std::size_t capacity;
  std::vector<std::string> lines;
};

class LineRules : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineRules, ReadsTheLinesTheFormatDefines) {
  const LineCase& c = GetParam();
  TempDir dir;
  dir.Write("f.txt", c.bytes);
  TextFile f;
  ASSERT_EQ(f.Open(dir.File("f.txt"), true), 0);
  EXPECT_EQ(ReadAll(f, c.capacity), c.lines);
  // At the end every further line reads empty.
  EXPECT_TRUE(f.Eof());
  PString<80> more("stale");
  f.ReadLine(more);
  EXPECT_TRUE(more.Empty());
}

INSTANTIATE_TEST_SUITE_P(
    TextFile, LineRules,
    ::testing::Values(
        LineCase{"crlf", "one\r\ntwo\r\n", 80, {"one", "two"}},
        LineCase{"cr_only", "one\rtwo\r", 80, {"one", "two"}},
        LineCase{"last_line_unended", "one\r\ntwo", 80, {"one", "two"}},
        LineCase{"lone_lf_is_a_character", "a\nb\r\nc", 80, {"a\nb", "c"}},
        LineCase{"lf_only_file_is_one_line", "a\nb\nc\n", 80, {"a\nb\nc\n"}},
        LineCase{"cr_lf_lf", "a\r\n\nb", 80, {"a", "\nb"}},
        LineCase{"empty_lines", "\r\n\r\nx\r\n", 80, {"", "", "x"}},
        LineCase{"long_line_cut_rest_skipped", "abcdefghij\r\nnext\r\n", 4, {"abcd", "next"}},
        LineCase{"ctrl_z_ends_text", "one\r\ntw\x1Ao\r\nthree\r\n", 80, {"one", "tw"}},
        LineCase{"ctrl_z_at_line_start", "one\r\n\x1Atwo\r\n", 80, {"one"}},
        LineCase{"ctrl_z_first", "\x1A" "abc", 80, {}},
        LineCase{"empty_file", "", 80, {}},
        LineCase{"ctrl_z_inside_skipped_tail", "abcdef\x1Agh\r\nx", 3, {"abc"}},
        LineCase{"control_bytes_kept", std::string("\t\f\0\x1B", 4) + "\r\n", 80,
                 {std::string("\t\f\0\x1B", 4)}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextFile, LinesAcrossBufferBoundariesAreWhole) {
  // CR at the very end of one buffer with its LF at the start of the next,
  // and a long line spanning a boundary.
  std::string bytes(TextFile::kLineReadSize - 1, 'x');
  bytes += "\r\nnext\r\n";
  bytes += std::string(TextFile::kLineReadSize, 'y') + "\r\nlast";
  TempDir dir;
  dir.Write("f.txt", bytes);
  TextFile f;
  ASSERT_EQ(f.Open(dir.File("f.txt"), true), 0);
  std::vector<std::string> lines = ReadAll(f, 255);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(255, 'x'));
  EXPECT_EQ(lines[1], "next");
  EXPECT_EQ(lines[2], std::string(255, 'y'));
  EXPECT_EQ(lines[3], "last");
}

struct SkipCase {
  const char* name;
  std::size_t line_start;  // of the line around the end of the first buffer
  std::string line;        // that line, and the next
  std::string next;
  const char* word;
  std::int64_t lines;  // skipped before the first find
};

// The skip to the first line that holds a find knows where a line begun in
// one buffer starts when it reads the next, and reads on to decide a find
// that runs past the buffer's end.
TEST(TextFile, SkipsToTheFirstFindAcrossTheEndOfTheBuffer) {
  const std::size_t end = TextFile::kBufferSize;
  const std::vector<SkipCase> cases = {
      {"past what a line begun before keeps", end - 20, std::string(89, 'x') + "needle", "needle", "needle", 2},
      {"within it", end - 20, std::string(40, 'x') + "needle", "", "needle", 1},
      {"across the end", end - 30, std::string(27, 'x') + "needle", "", "needle", 1},
      {"across the end, past what is kept", end - 90, std::string(87, 'x') + "needle", "needle", "needle", 2},
      {"the LF of a CR LF first", end - 10, std::string(7, 'x') + "\r\nb", "x\nb", "\nb", 3},
  };
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = std::string(c.line_start - 2, 'f') + "\r\n" + c.line + "\r\n" + c.next + "\r\nlast";
    TempDir dir;
    dir.Write("f.txt", bytes);
    TextFile f;
    ASSERT_EQ(f.Open(dir.File("f.txt"), true), 0);
    std::vector<std::uint8_t> want(c.word, c.word + std::strlen(c.word)), fold(want.size(), 0);
    std::vector<std::uint64_t> marks{0};
    const TextFile::Skipped skipped = f.SkipLinesWithoutFind(LineFind(want, fold, 80), 0, 1000, marks);
    EXPECT_EQ(skipped.lines, c.lines);
    EXPECT_TRUE(skipped.stopped);
  }
}

TEST(TextFile, TellAndSeekReturnToALine) {
  TempDir dir;
  dir.Write("f.txt", test::NumberedLines(1000));
  TextFile f;
  ASSERT_EQ(f.Open(dir.File("f.txt"), true), 0);
  PString<80> line;
  for (int i = 0; i < 600; ++i) f.ReadLine(line);
  std::uint64_t at601 = f.Tell();
  for (int i = 0; i < 300; ++i) f.ReadLine(line);
  f.Seek(at601);
  f.ReadLine(line);
  EXPECT_EQ(line, "Line 601");
  f.Seek(0);
  f.ReadLine(line);
  EXPECT_EQ(line, "Line 1");
}

TEST(TextFile, ReopenStartsAgain) {
  TempDir dir;
  dir.Write("f.txt", "a\r\nb\r\n");
  TextFile f;
  ASSERT_EQ(f.Open(dir.File("f.txt"), true), 0);
  PString<80> line;
  f.ReadLine(line);
  f.ReadLine(line);
  EXPECT_TRUE(f.Eof());
  ASSERT_EQ(f.Reopen(), 0);
  f.ReadLine(line);
  EXPECT_EQ(line, "a");
}

TEST(TextFile, ReadErrorIsPendingAndReadsEmpty) {
  // A directory opens (when not restricted to regular files) and fails to read.
  TempDir dir;
  TextFile f;
  ASSERT_EQ(f.Open(dir.Path(), false), 0);
  PString<80> line("x");
  f.ReadLine(line);
  EXPECT_TRUE(line.Empty());
  EXPECT_EQ(f.Error(), EISDIR);
  EXPECT_FALSE(f.Eof());
  EXPECT_EQ(f.TakeError(), EISDIR);
  EXPECT_EQ(f.Error(), 0);
}

TEST(TextFile, RegularOnlyRefusesWhatIsNotAFile) {
  TempDir dir;
  dir.Write("sub/x", "");
  TextFile f;
  EXPECT_NE(f.Open(dir.File("sub"), true), 0);
  EXPECT_NE(f.Open("", true), 0);
  EXPECT_NE(f.Open(dir.File("missing"), true), 0);
  EXPECT_NE(f.Open("/dev/null", true), 0);
  EXPECT_FALSE(f.IsOpen());
}

TEST(ResolveFileName, FallsBackToTheSingleCaseInsensitiveMatch) {
  TempDir dir;
  dir.Write("INTRO.TXT", "x");
  dir.Write("Twice.txt", "");
  dir.Write("TWICE.TXT", "");
  dir.Write("exact.txt", "");
  dir.Write("EXACT.TXT", "");
  test::ScopedChdir cd(dir.Path());
  EXPECT_EQ(ResolveFileName("intro.txt"), "INTRO.TXT");
  EXPECT_EQ(ResolveFileName("./intro.txt"), "./INTRO.TXT");
  EXPECT_EQ(ResolveFileName("twice.txt"), "twice.txt");  // ambiguous: left as given
  EXPECT_EQ(ResolveFileName("exact.txt"), "exact.txt");  // an exact name wins
  EXPECT_EQ(ResolveFileName("none.txt"), "none.txt");
  TextFile f;
  EXPECT_EQ(f.Open("intro.txt", true), 0);
}

// A directory whose entries take several reads: every entry is looked at,
// wherever it falls among them.
TEST(ResolveFileName, FindsTheMatchAmongManyEntries) {
  TempDir dir;
  std::vector<std::string> names;
  for (int i = 0; i < 600; ++i) names.push_back("ENTRY-" + std::to_string(i) + "-OF-A-DIRECTORY-TOO-LONG-FOR-ONE-READ.TXT");
  for (const std::string& name : names) dir.Write(name, "");
  dir.Write("Twice.txt", "");
  dir.Write("TWICE.TXT", "");
  for (const std::string& name : names) {
    std::string lower = name;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_EQ(ResolveFileName(dir.File(lower)), dir.File(name));
  }
  EXPECT_EQ(ResolveFileName(dir.File("twice.txt")), dir.File("twice.txt"));
}

TEST(PString, CutsLongValuesAndComparesExactly) {
  PString<4> s("abcdef");
  EXPECT_EQ(s.Length(), 4u);
  EXPECT_EQ(s, "abcd");
  EXPECT_FALSE(PString<8>("abc") == PString<8>("abc "));
  EXPECT_FALSE(PString<8>("abc") == PString<8>("ABC"));
  PString<3> t("ab");
  t.Append('c');
  t.Append('d');
  EXPECT_EQ(t, "abc");
  t.Prepend('z');
  EXPECT_EQ(t, "zab");
}

// A file that has no name (an extracted chapter) is read through its
// descriptor: a reopen goes back to its start, and a copy (printing's own
// handle) reads from the start without moving the first one.
TEST(TextFile, ReadsAFileByItsDescriptor) {
  int fd = ::memfd_create("chapter", MFD_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string text = "one\r\ntwo\r\nthree\r\n";
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  TextFile f;
  ASSERT_EQ(f.OpenDescriptor(fd, "CH1.TXT"), 0);  // read from its start, wherever the descriptor stood
  EXPECT_EQ(f.Path(), "CH1.TXT");
  PString<80> line;
  f.ReadLine(line);
  EXPECT_EQ(line.Str(), "one");

  TextFile copy;
  ASSERT_EQ(copy.OpenCopyOf(f), 0);
  EXPECT_EQ(ReadAll(copy, 80), (std::vector<std::string>{"one", "two", "three"}));
  f.ReadLine(line);
  EXPECT_EQ(line.Str(), "two");

  ASSERT_EQ(f.Reopen(), 0);
  EXPECT_EQ(ReadAll(f, 80), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_EQ(f.Close(), 0);
  EXPECT_NE(::fcntl(fd, F_GETFD), 0) << "the descriptor was not closed with the file";
}

TEST(TextFile, ADescriptorOfNoRegularFileIsRefused) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  TextFile f;
  EXPECT_NE(f.OpenDescriptor(pipe_ends[0], "pipe"), 0);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_NE(::fcntl(pipe_ends[0], F_GETFD), 0) << "a refused descriptor stays open";
  ::close(pipe_ends[1]);
}

}  // namespace
}  // namespace ph
