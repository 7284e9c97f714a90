/*
 * Feeds a ChapterConverter random and chosen text and checks the lines it hands to its callback,
 * the chapter name and the report. Make collects the lines and also joins them with CR LF, and the
 * random test passes that chapter to a ReaderScan, which must find the same lines and no faults.
 */
#include "booktools/chapter_converter.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "booktools/reader_scan.h"
#include "text/plain_text.h"

namespace ph::booktools {
namespace {

// Mixes whole UTF-8 sequences, single high bytes, a sequence cut short, control characters and a
// run of 100 letters without a space. A count of 0 gives an empty input.
std::string RandomInput(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "word", " ", "  ", "\n", "\r\n", "\r", "\t", "\f", "\x01", "\x07", "\x08", "\x1a", "\x7f", "\0",
      "\xc3\xa9", "\xe2\x80\x94", "\xe2\x82\xac", "\xe2\x80\xa2", "\xe2\x86\x92", "\xe2\x99\xaa", "\xf0\x9f\x98\x80",
      "\xc2\x85", "\xef\xbb\xbf", "\x82", "\xc9\xcd\xbb", "\xe2\x82", std::string(100, 'L'), "#"};
  std::string text;
  std::size_t count = random() % 400;
  for (std::size_t i = 0; i < count; ++i) text += pieces[random() % pieces.size()];
  return text;
}

struct Made {
  std::vector<std::string> lines;
  std::string chapter;  // the lines with CR LF, as --make-book writes them
  std::string name;
};

// The chunk must not be 0, or the feeding loop would not advance. Empty input reaches Finish
// without any Feed.
Made Make(const std::string& input, bool utf8, std::size_t chunk) {
  Made made;
  ChapterConverter converter(utf8, [&](std::string_view line) {
    made.lines.emplace_back(line);
    made.chapter.append(line).append("\r\n");
  });
  for (std::size_t i = 0; i < input.size(); i += chunk) converter.Feed(std::string_view(input).substr(i, chunk));
  converter.Finish();
  made.name = converter.Name();
  return made;
}

// Whatever the input, the chapter made from it reads back line for line as
// it was made, and holds nothing that --check would point out: no long
// line, tab, lone LF, CR alone or Ctrl-Z, and no byte the reader would not
// show as its glyph.
TEST(ChapterConverter, AnyInputMakesAChapterThatReadsBackAsMade) {
  std::mt19937 random(5);
  for (int i = 0; i < 400; ++i) {
    std::string input = RandomInput(random);
    // Valid UTF-8 is converted as such every time; other input is declared UTF-8 in even rounds
    // only, so broken sequences are met both ways.
    bool utf8 = IsValidUtf8(input) || i % 2 == 0;
    // Chunks of 1 to 300 bytes can split a UTF-8 sequence or a CR LF pair between two Feed calls.
    Made made = Make(input, utf8, 1 + random() % 300);
    SCOPED_TRACE(testing::PrintToString(input));
    EXPECT_EQ(Make(input, utf8, input.size() + 1).chapter, made.chapter);  // chunks change nothing
    ReaderScan scan(1 << 20, kDisplayWidth);
    scan.Feed(made.chapter);
    scan.Finish();
    ASSERT_EQ(scan.lines, static_cast<std::int64_t>(made.lines.size()));
    for (std::size_t l = 0; l < made.lines.size(); ++l) {
      const std::string& line = made.lines[l];
      EXPECT_LE(line.size(), kDisplayWidth);
      // A line beyond those the scan kept compares as empty, so only empty lines may be absent
      // there.
      EXPECT_EQ(l < scan.kept.size() ? scan.kept[l].head : "", line);
      // The length 7 is given because the set begins with a NUL, which would otherwise end it at
      // once.
      for (char c : line) EXPECT_EQ(std::string("\0\a\b\t\n\r\x1a", 7).find(c), std::string::npos) << int(c);
    }
    EXPECT_EQ(scan.long_lines.count + scan.tabs.count + scan.lone_lfs.count + scan.cr_ends.count, 0);
    EXPECT_EQ(scan.ctrl_z_line, 0);
    EXPECT_LE(made.name.size(), kNameWidth);
    EXPECT_EQ(made.name.find_first_of(std::string("\0\a\b\t\n\r\x1a", 7)), std::string::npos);
  }
}

TEST(ChapterConverter, TheReportNamesEachKindOnceWithItsFirstLine) {
  ChapterConverter converter(true, [](std::string_view) {});
  converter.Feed("ok\n\xe2\x80\x94 and \xe2\x98\x83\n\x01\x02\n" + std::string(81, 'x') + "\n" + std::string(90, 'y'));
  converter.Finish();
  std::ostringstream report;
  converter.Report("in.txt", report);
  EXPECT_EQ(report.str(),
            "in.txt:4: 2 lines longer than 80 characters wrapped at the last space that fits (the first here)\n"
            "in.txt:2: 2 characters not in code page 437: 1 written in a close form, 1 as '?' (first: \xe2\x80\x94\xe2\x98\x83)\n"
            "in.txt:3: dropped 2 control characters\n");
}

}  // namespace
}  // namespace ph::booktools
