// A single text read line by line as the viewer reads it: the display lines
// are those of the converter applied to each source line, and every
// position told (Tell, the marks of SkipToEnd) reads on exactly from there.
#include "text/plain_text_reader.h"
#include "text/plain_text_scan.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "text/line_find.h"
#include "text/plain_text.h"
#include "text/text_file.h"
#include "support/test_support.h"

namespace ph {
namespace {

using test::TempDir;

std::string Line(TextFile& f) {
  PString<80> line;
  f.ReadLine(line);
  return line.Str();
}

std::vector<std::string> ReadAll(TextFile& f) {
  std::vector<std::string> lines;
  while (!f.Eof() && lines.size() < 1000000) lines.push_back(Line(f));
  return lines;
}

struct TextCase {
  const char* name;
  std::string text;
};
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Texts of every shape, many of them long enough that line ends fall on
// block, read and buffer boundaries.
std::vector<TextCase> Texts() {
  std::vector<TextCase> cases = {
      {"empty", ""},
      {"one_line_unended", "hello"},
      {"lf", "one\ntwo\n"},
      {"crlf", "one\r\ntwo\r\n"},
      {"cr", "one\rtwo\r"},
      {"mixed_and_empty_lines", "a\n\r\nb\r\rc\n\nd"},
      {"cr_cr_lf", "a\r\r\nb"},
      {"exactly_80_and_81", std::string(80, 'x') + "\n" + std::string(81, 'y') + "\n"},
      {"wrapped_words", Repeat("word ", 60) + "\nnext\n"},
      {"tabs", "\tone\n12345678\t9\n" + Repeat("\t", 12) + "x\n"},
      {"utf8", "Caf\xC3\xA9 \xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90 \xE2\x80\x94 \xE2\x82\xAC\n"},
      {"code_page_bytes", "\xC9\xCD\xCD\xBB caf\x82\n"},
      {"controls", "bell\x07 form\x0C feed\x1A end\n\x01\x02\n"},
  };
  // Lines as long as the piece the reader converts at once, and one shorter:
  // still one line each, with no empty line after them.
  cases.push_back({"line_of_the_piece_size", std::string(PlainTextReader::kMaxUnit, 'a') + "\r\nafter\n"});
  cases.push_back({"line_just_below_the_piece_size", std::string(PlainTextReader::kMaxUnit - 1, 'a') + "\rafter"});
  std::mt19937 random(7);
  const std::vector<std::string> pieces = {"a", "word ", "\t", "\n", "\r\n", "\r", "\xC3\xA9", "\xE2\x94\x80",
                                           "\xFF", std::string(79, 'z'), std::string(170, 'q'), " "};
  for (int t = 0; t < 4; ++t) {
    std::string text;
    while (text.size() < 300000) text += pieces[random() % pieces.size()];
    cases.push_back({t % 2 ? "random_mix_b" : "random_mix_a", text});
  }
  // Prose of short LF lines, counted in runs of whole blocks, broken now and
  // then by a tab, a line to wrap, a UTF-8 character or a CR LF, each at
  // every offset of a block in turn.
  std::string prose;
  for (int n = 0; prose.size() < 300000; ++n) {
    std::string line = std::string(static_cast<std::size_t>(n * 37 % 79), 'p');
    if (n % 41 == 0) line.insert(std::min(line.size(), static_cast<std::size_t>(n % 7)), "\t");
    if (n % 53 == 0) line += " " + Repeat("wrap ", 20 + n % 9);
    if (n % 67 == 0) line += "\xE2\x80\x94";
    prose += line + (n % 89 == 0 ? "\r\n" : "\n");
  }
  cases.push_back({"prose_in_block_runs", prose});
  // CR LF pairs placed on every offset around the 64-byte blocks and the
  // first reads.
  std::string straddle;
  for (int n = 0; straddle.size() < 200000; ++n) straddle += std::string(static_cast<std::size_t>(n % 83), 'k') + "\r\n";
  cases.push_back({"crlf_at_every_offset", straddle});
  return cases;
}

class PlainTexts : public ::testing::TestWithParam<TextCase> {
 protected:
  TempDir dir;
  std::string path;
  std::vector<std::string> expected;
  void SetUp() override {
    dir.Write("t.txt", GetParam().text);
    path = dir.File("t.txt");
    expected = test::ConvertedLines(GetParam().text);
  }
  void Open(TextFile& f) { ASSERT_EQ(f.OpenPlainText(path), 0); }
};

TEST_P(PlainTexts, ReadsTheConvertersLines) {
  TextFile f;
  Open(f);
  EXPECT_EQ(ReadAll(f), expected);
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(Line(f), "");
  ASSERT_EQ(f.Reopen(), 0);
  EXPECT_EQ(ReadAll(f), expected);
}

TEST_P(PlainTexts, EveryToldPositionReadsOnFromThere) {
  TextFile f;
  Open(f);
  std::vector<std::uint64_t> told;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    told.push_back(f.Tell());
    Line(f);
  }
  std::mt19937 random(3);
  for (int probe = 0; probe < 200 && !told.empty(); ++probe) {
    std::size_t i = random() % told.size();
    f.Seek(told[i]);
    ASSERT_EQ(Line(f), expected[i]) << "line " << i;
    if (i + 1 < expected.size()) {
      ASSERT_EQ(Line(f), expected[i + 1]) << "line " << i + 1;
    }
  }
}

// From any line, SkipToEnd counts the rest and notes every step-th line's
// end where reading on gives the line after it, as the window's backward
// refill and End rely on.
TEST_P(PlainTexts, SkipToEndCountsAndMarksDisplayLines) {
  const std::int64_t total = static_cast<std::int64_t>(expected.size());
  for (std::int64_t step : {1, 3, 300}) {
    for (std::int64_t read : {std::int64_t{0}, std::int64_t{1}, total / 2, total}) {
      if (read > total) continue;
      SCOPED_TRACE("step " + std::to_string(step) + ", lines read first " + std::to_string(read));
      TextFile f;
      Open(f);
      for (std::int64_t i = 0; i < read; ++i) Line(f);
      std::vector<std::uint64_t> marks(static_cast<std::size_t>(read / step + 1), 0);
      const std::size_t marks_before = marks.size();
      ASSERT_EQ(f.SkipToEnd(read, step, marks), total - read);
      EXPECT_TRUE(f.Eof());
      const std::int64_t expected_marks = total / step + 1;
      ASSERT_EQ(static_cast<std::int64_t>(marks.size()), std::max<std::int64_t>(expected_marks, marks_before));
      for (std::size_t k = marks_before; k < marks.size(); ++k) {
        f.Seek(marks[k]);
        std::size_t next = k * static_cast<std::size_t>(step);
        if (next < expected.size()) {
          ASSERT_EQ(Line(f), expected[next]) << "mark " << k;
        } else {
          EXPECT_TRUE(f.Eof()) << "mark " << k;
        }
      }
    }
  }
}

// A find as the viewer's search makes it: letters in either case, within
// the 80 bytes of a display line.
LineFind FindOf(const std::string& text) {
  std::vector<std::uint8_t> want, fold;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    fold.push_back(letter ? 0x20 : 0);
    want.push_back(static_cast<std::uint8_t>(c | fold.back()));
  }
  return LineFind(want, fold, 80);
}

bool LineHolds(const LineFind& find, const std::string& line) {
  return find.First(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), 0, true).index < line.size();
}

// The search's skip counts the display lines before the first that holds
// the text, however the source line was converted or wrapped, and notes
// the marks on the way as SkipToEnd does.
TEST_P(PlainTexts, SkippingToAFindStopsBeforeItsDisplayLine) {
  const std::int64_t total = static_cast<std::int64_t>(expected.size());
  for (const char* text : {"word", "WORD W", "pp", "after", "q q", "Caf\x82", "zzzz", "k\r", "a", "p "}) {
    const LineFind find = FindOf(text);
    for (std::int64_t read : {std::int64_t{0}, std::int64_t{1}, total / 3, total}) {
      if (read > total) continue;
      SCOPED_TRACE(std::string("text \"") + text + "\", lines read first " + std::to_string(read));
      std::int64_t first_find = read;
      while (first_find < total && !LineHolds(find, expected[static_cast<std::size_t>(first_find)])) ++first_find;
      TextFile f;
      Open(f);
      for (std::int64_t i = 0; i < read; ++i) Line(f);
      constexpr std::int64_t kStep = 3;
      std::vector<std::uint64_t> marks(static_cast<std::size_t>(read / kStep + 1), 0);
      const std::size_t marks_before = marks.size();
      const TextFile::Skipped skipped = f.SkipLinesWithoutFind(find, read, kStep, marks);
      ASSERT_EQ(skipped.lines, first_find - read);
      ASSERT_EQ(skipped.stopped, first_find < total);
      ASSERT_EQ(marks.size(), std::max<std::size_t>(marks_before, static_cast<std::size_t>(first_find / kStep + 1)));
      for (std::size_t k = marks_before; k < marks.size(); ++k) {
        f.Seek(marks[k]);
        const std::size_t next = k * static_cast<std::size_t>(kStep);
        if (next < expected.size()) {
          ASSERT_EQ(Line(f), expected[next]) << "mark " << k;
        } else {
          EXPECT_TRUE(f.Eof()) << "mark " << k;
        }
      }
    }
  }
}

TEST_P(PlainTexts, PrintingsCopyReadsTheSameLines) {
  TextFile f;
  Open(f);
  Line(f);
  TextFile copy;
  ASSERT_EQ(copy.OpenCopyOf(f), 0);
  EXPECT_EQ(ReadAll(copy), expected);
}

INSTANTIATE_TEST_SUITE_P(PlainTextReader, PlainTexts, ::testing::ValuesIn(Texts()),
                         [](const auto& info) { return std::string(info.param.name) + "_" + std::to_string(info.index); });

// A line longer than the reader converts in one piece is converted in
// pieces: memory stays bounded, and counting, marks and reading agree.
TEST(PlainTextReader, AGiantLineIsReadInPieces) {
  TempDir dir;
  std::string text = "before\n";
  while (text.size() < 3 * PlainTextReader::kMaxUnit) text += "caf\xC3\xA9 au lait ";
  text += "\nafter\n";
  dir.Write("giant.txt", text);
  TextFile f;
  ASSERT_EQ(f.OpenPlainText(dir.File("giant.txt")), 0);
  std::vector<std::string> lines = ReadAll(f);
  ASSERT_GT(lines.size(), 3 * PlainTextReader::kMaxUnit / 100);  // the words wrap lines short of 80
  EXPECT_EQ(lines.front(), "before");
  EXPECT_EQ(lines.back(), "after");
  for (const std::string& l : lines) ASSERT_LE(l.size(), 80u);

  ASSERT_EQ(f.Reopen(), 0);
  std::vector<std::uint64_t> marks{0};
  ASSERT_EQ(f.SkipToEnd(0, 1000, marks), static_cast<std::int64_t>(lines.size()));
  for (std::size_t k = 1; k < marks.size(); ++k) {
    f.Seek(marks[k]);
    ASSERT_EQ(Line(f), lines[k * 1000]) << "mark " << k;
  }
}

// End counts long lines of printable ASCII without converting them; the
// count must be the converter's, whatever the words and spaces.
TEST(PlainTextReader, CountsWrappedLinesAsTheConverterMakesThem) {
  std::mt19937 random(11);
  for (int round = 0; round < 20000; ++round) {
    std::string line;
    const std::size_t length = random() % 400;
    while (line.size() < length) {
      switch (random() % 6) {
        case 0: line += std::string(1 + random() % 4, ' '); break;
        case 1: line += std::string(1 + random() % 120, 'w'); break;   // words longer than a row too
        case 2: line += std::string(78 + random() % 5, 'x') + ' '; break;  // a word ending at the edge
        default: line += std::string(1 + random() % 9, static_cast<char>('a' + random() % 26)) + ' ';
      }
    }
    std::vector<std::string> converted;
    ConvertLine(line, true, converted);
    ASSERT_EQ(WrappedAsciiLines(line), converted.size()) << '"' << line << '"';
  }
}

// A reopen reads the file as it is now, not what was read of it before.
TEST(PlainTextReader, AReopenReadsTheFileAfresh) {
  TempDir dir;
  dir.Write("t.txt", "old first\nold second\n");
  TextFile f;
  ASSERT_EQ(f.OpenPlainText(dir.File("t.txt")), 0);
  EXPECT_EQ(ReadAll(f), (std::vector<std::string>{"old first", "old second"}));
  dir.Write("t.txt", "new\n");
  EXPECT_TRUE(f.ShrankUnderReader());
  ASSERT_EQ(f.Reopen(), 0);
  EXPECT_EQ(ReadAll(f), (std::vector<std::string>{"new"}));
}

}  // namespace
}  // namespace ph
