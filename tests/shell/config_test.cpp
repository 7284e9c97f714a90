// Reading BOOK.CFG from real files: titles and their padding, the two
// settings, the 45 chapter-name lines, the file names, cut lines and files
// that end early.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell.h"
#include "shell/shell_fixture.h"

namespace ph {
namespace {

using test::BookConfig;
using test::BookRun;
using test::CrLf;

// Writes the bytes of a BOOK.CFG into a book directory, has ReadBookConfig read them, and compares
// the titles, settings, chapter names and file names left in the book. Ordinary inputs are rows
// built by Cases, each pairing file bytes with the expected result, and one parameterised test
// checks them. Separate tests take a full table with the quit entry added, a lower-case file name,
// and a directory in the file's place, which needs a whole program run to see the exit.
struct ConfigCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> titles;  // after padding
  bool sound_on;
  bool centre;
  std::vector<std::string> names;
  // Parallel to names, whose index it shares; an empty string stands for a chapter whose file line
  // is missing.
  std::vector<std::string> files;
};

// Lines 1 to 50 of a BOOK.CFG with the given lines placed by line number.
std::string LinesAt(const std::vector<std::pair<int, std::string>>& placed, int last_line) {
  std::vector<std::string> lines(static_cast<std::size_t>(last_line));
  for (const auto& [number, text] : placed) lines[static_cast<std::size_t>(number - 1)] = text;
  return CrLf(lines);
}

const std::string k72(72, 'n');
// 78 characters: even the first 70 end in 62 spaces, so this is not the exact setting and the
// sound stays on. The next line must still be read as "center", not as the tail of this one.
const std::string kLongNoSound = "no sound" + std::string(70, ' ');

std::vector<ConfigCase> Cases() {
  return {
      {"empty_file", "", {"    ", "    ", "    "}, true, false, {}, {}},
      {"typical",
       BookConfig({"My Book", "by me", "2024"}, "no sound", "center", {"One", "Two"}, {"one.txt", "two.txt"}),
       {"My Book", " by me ", " 2024  "}, false, true, {"One", "Two"}, {"one.txt", "two.txt"}},
      {"titles_10_0_3", BookConfig({"ABCDEFGHIJ", "", "abc"}, "", "", {}, {}),
       {"ABCDEFGHIJ", std::string(10, ' '), "   abc    "}, true, false, {}, {}},
      {"no_sound_capital", BookConfig({}, "No sound", "Center", {}, {}), {"    ", "    ", "    "}, true, false, {}, {}},
      {"no_sound_trailing_space", BookConfig({}, "no sound ", "center ", {}, {}), {"    ", "    ", "    "}, true,
       false, {}, {}},
      {"no_sound_leading_space", BookConfig({}, " no sound", " center", {}, {}), {"    ", "    ", "    "}, true,
       false, {}, {}},
      {"no_sound_beyond_70", BookConfig({}, kLongNoSound, "center", {}, {}), {"    ", "    ", "    "}, true, true,
       {}, {}},
      {"names_on_lines_6_9_50",
       LinesAt({{6, "First"}, {9, "Second"}, {50, "Third"}, {51, "a.txt"}, {52, "b.txt"}, {53, "c.txt"},
                {54, "unread.txt"}},
               54),
       {"    ", "    ", "    "}, true, false, {"First", "Second", "Third"}, {"a.txt", "b.txt", "c.txt"}},
      {"long_name_and_file_cut",
       BookConfig({}, "", "", {k72, "Next"}, {"ABCDEFGHIJ.TXT", "next.txt"}), {"    ", "    ", "    "}, true,
       false, {k72.substr(0, 70), "Next"}, {"ABCDEFGHIJ.T", "next.txt"}},
      {"long_title_cut_rest_skipped", CrLf({std::string(80, 't'), "second", "third"}),
       {std::string(76, 't'), std::string(35, ' ') + "second" + std::string(35, ' '),
        std::string(35, ' ') + "third" + std::string(36, ' ')},
       true, false, {}, {}},
      {"blank_name_is_a_chapter", BookConfig({}, "", "", {"   ", "Real"}, {"sp.txt", "real.txt"}),
       {"    ", "    ", "    "}, true, false, {"   ", "Real"}, {"sp.txt", "real.txt"}},
      {"cr_only_line_ends",
       "Title\r\r\rno sound\rcenter\rOnly" + std::string(45, '\r') + "only.txt\r", {"Title", "     ", "     "},
       false, true, {"Only"}, {"only.txt"}},
      // LF alone is an ordinary character: the whole file is the first title.
      {"lone_lf_file_is_one_line", "Title\nno sound\ncenter\nOne\n",
       {"Title\nno sound\ncenter\nOne\n", std::string(26, ' '), std::string(26, ' ')}, true, false, {}, {}},
      {"ctrl_z_ends_before_files",
       BookConfig({"T"}, "no sound", "", {"One", "Two"}, {}) + "\x1A" + "one.txt\r\ntwo.txt\r\n",
       {" T  ", "    ", "    "}, false, false, {"One", "Two"}, {"", ""}},
      {"missing_file_lines", BookConfig({"Book"}, "", "", {"One", "Two", "Three"}, {"one.txt"}),
       {"Book", "    ", "    "}, true, false, {"One", "Two", "Three"}, {"one.txt", "", ""}},
      {"last_line_unended", BookConfig({"Book"}, "", "", {"One"}, {}) + "one.txt", {"Book", "    ", "    "}, true,
       false, {"One"}, {"one.txt"}},
  };
}

// GoogleTest finds this by overload to print a parameter; without it a failure would show the
// struct as raw bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ReadBookConfigCases : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ReadBookConfigCases, FillsTheBookAsTheFileSays) {
  const ConfigCase& c = GetParam();
  BookRun run;
  run.WriteConfig(c.bytes);
  run.rig.shell.ReadBookConfig();
  const Book& book = run.rig.book;

  for (int i = 1; i <= 3; ++i) EXPECT_EQ(book.TitleLines[i].Str(), c.titles[i - 1]) << "title " << i;
  EXPECT_EQ(run.rig.tk.SoundOn, c.sound_on ? 1 : 0);
  EXPECT_EQ(book.CentreMenu, c.centre ? 1 : 0);
  // Stops here on a wrong count, since the entries compared below would then belong to other
  // chapters.
  ASSERT_EQ(book.ChapterCount, c.names.size());
  for (std::size_t i = 0; i < c.names.size(); ++i) {
    EXPECT_EQ(book.ChapterNames[i + 1].Str(), c.names[i]) << "name " << i + 1;
    EXPECT_EQ(book.ChapterFiles[i + 1].Str(), c.files[i]) << "file " << i + 1;
  }
  // Lines after the last file name are not read, and with no chapters the
  // table still holds the configuration's own name.
  const std::size_t next = c.names.size() + 1;
  EXPECT_EQ(book.ChapterFiles[next].Str(), next == 1 ? "book.cfg" : "");
  EXPECT_FALSE(book.ChapterText.IsOpen());
}

// The row's name becomes part of the test name, so it must be unique and hold just letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Config, ReadBookConfigCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadBookConfig, TakesEveryNonEmptyLineOfAFullTable) {
  std::vector<std::string> names = test::ChapterNames(45);
  BookRun run;
  run.WriteConfig(BookConfig({"Full"}, "", "", names, test::ChapterFileNames(45)));
  run.rig.shell.ReadBookConfig();
  // Must follow the read: the entry goes behind the chapters already counted, so 45 names put it
  // at 46.
  run.rig.shell.AddQuitEntry();
  const Book& book = run.rig.book;
  ASSERT_EQ(book.ChapterCount, 46);
  EXPECT_EQ(book.ChapterNames[45].Str(), "Chapter 45");
  EXPECT_EQ(book.ChapterFiles[45].Str(), "ch45.txt");
  EXPECT_EQ(book.ChapterNames[46].Str(), "QUIT");
}

TEST(ReadBookConfig, FindsALowerCaseConfigurationFileToo) {
  BookRun run;
  run.Write("book.cfg", BookConfig({"Lower"}, "", "", {"One"}, {"one.txt"}));
  run.rig.shell.ReadBookConfig();
  EXPECT_EQ(run.rig.book.TitleLines[1].Str(), "Lower");
  EXPECT_EQ(run.rig.book.ChapterFiles[1].Str(), "one.txt");
}

TEST(ReadBookConfig, ADirectoryNamedBookCfgStopsWithTheRuntimeErrorReport) {
  BookRun run;
  ASSERT_EQ(::mkdir(run.dir.File("BOOK.CFG").c_str(), 0755), 0);
  ProgramExit end = run.Run();
  EXPECT_EQ(end.code, 21);
  EXPECT_EQ(end.message, "Runtime error 021 at 0000:0000.\n");
  // It stops at once: no report box, no cue, the screen as start-up left it.
  EXPECT_TRUE(run.rig.backend.Tones().empty());
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      // ASSERT rather than EXPECT, so that a wrong screen gives one failure and not one for each
      // cell.
      ASSERT_EQ(run.Char(column, row), ' ') << column << "," << row;
      ASSERT_EQ(run.AttrOf(column, row), test::kPageAttr) << column << "," << row;
    }
}

}  // namespace
}  // namespace ph
