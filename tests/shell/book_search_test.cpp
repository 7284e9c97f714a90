// S in the chapter menu: the prompt, the scan of every chapter, the list of
// finds and opening a chapter at a find, through the whole program.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/shell_fixture.h"

namespace ph {
namespace {

using test::BookConfig;
using test::BookRun;
namespace keys = ph::keys;

constexpr int kListText = 4;     // the box's first column of text
constexpr int kListWidth = 74;
constexpr std::uint8_t kFindAttr = test::Attr(1, 7);  // the find line of a find screen

// A book of chapters "Chapter 1", ... in ch1.txt, ...; an absent text leaves
// the file out.
void WriteBook(BookRun& run, const std::vector<std::optional<std::string>>& chapters) {
  std::vector<std::string> names, files;
  for (std::size_t i = 0; i < chapters.size(); ++i) {
    names.push_back("Chapter " + std::to_string(i + 1));
    files.push_back("ch" + std::to_string(i + 1) + ".txt");
    if (chapters[i]) run.Write(files.back(), *chapters[i]);
  }
  run.WriteConfig(BookConfig({"Book"}, "no sound", "", names, files));
}

// S in the menu, `text` typed key by key, then `end` (Enter or Esc).
void SearchFor(BookRun& run, std::string_view text, const InputEvent& end = keys::kEnter) {
  run.Key(keys::Ch('s'));
  run.rig.backend.AtNextWaitText(text);
  run.Key(end);
}

// The box's lines as shown, from its first text column, blanks at the end cut.
std::vector<std::string> BoxLines(const BookRun& run) {
  std::vector<std::string> lines;
  for (int row = 1; row <= kScreenRows; ++row) {
    if (run.Char(kListText - 2, row) != 186) continue;  // the frame's left side
    std::string line = run.Text(kListText, row, kListWidth);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// A row of the list: its chapter name, line number and text.
struct Row {
  std::string chapter;
  std::string line;
  std::string text;
  bool operator==(const Row&) const = default;
};
void PrintTo(const Row& r, std::ostream* os) { *os << r.chapter << " | " << r.line << " | " << r.text; }

Row Parse(const std::string& line) {
  auto trim = [](std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  };
  std::string padded = line;
  padded.resize(kListWidth, ' ');
  const std::string number = trim(padded.substr(17, 8));
  // A chapter not read says why where the line number would stand.
  if (number.find_first_not_of("0123456789,") != std::string::npos) return {trim(padded.substr(0, 16)), "", trim(padded.substr(17))};
  return {trim(padded.substr(0, 16)), number, trim(padded.substr(27))};
}

// The header lines (up to the blank one), the rows, and the footer.
struct ListShown {
  std::vector<std::string> header;
  std::vector<Row> rows;
  std::string footer;
};

ListShown ListOf(const BookRun& run) {
  const std::vector<std::string> lines = BoxLines(run);
  ListShown shown;
  std::size_t i = 0;
  for (; i < lines.size() && !lines[i].empty(); ++i) shown.header.push_back(lines[i]);
  for (++i; i + 1 < lines.size(); ++i) shown.rows.push_back(Parse(lines[i]));
  if (!lines.empty()) shown.footer = lines.back();
  return shown;
}

struct SearchCase {
  const char* name;
  std::vector<std::optional<std::string>> chapters;
  std::string typed;
  std::vector<std::string> header;
  std::vector<Row> rows;  // the first rows shown
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

const std::string kLongWord = "abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrs";  // 45 letters

const SearchCase kSearchCases[] = {
    {"no find", {"alpha\r\n", "beta\r\n"}, "gamma", {"Nothing found."}, {}},
    {"first and last line of a chapter",
     {"Needle first\r\nmiddle\r\nlast NEEDLE", "no\r\n"},
     "needle",
     {"2 finds in 1 chapter"},
     {{"Chapter 1", "1", "Needle first"}, {"Chapter 1", "3", "last NEEDLE"}}},
    {"a missing chapter",
     {"one find\r\n", std::nullopt, "find two\r\n"},
     "find",
     {"2 finds in 2 chapters", "1 chapter could not be read."},
     {{"Chapter 1", "1", "one find"},
      {"Chapter 2", "", "CANNOT READ FILE: ch2.txt (No such file or directory)"},
      {"Chapter 3", "1", "find two"}}},
    {"an empty chapter",
     {"", "x\r\n\r\n  word\r\n"},
     "WORD",
     {"1 find in 1 chapter"},
     {{"Chapter 2", "3", "word"}}},
    {"a text at the prompt's limit of 45",
     {"  " + kLongWord + "X\r\n"},
     kLongWord + "Y",  // the 46th character is not taken
     {"1 find in 1 chapter"},
     {{"Chapter 1", "1", kLongWord}}},  // the whole find, in the 47 cells of text
    {"finds past the 80 characters shown are not finds",
     {std::string(76, '.') + "find\r\n" + std::string(77, '.') + "find\r\n"},
     "find",
     {"1 find in 1 chapter"},
     {{"Chapter 1", "1", std::string(43, '.') + "find"}}},
    {"overlapping finds, each its own row",
     {"aaa\r\n"},
     "aa",
     {"2 finds in 1 chapter"},
     {{"Chapter 1", "1", "aaa"}, {"Chapter 1", "1", "aaa"}}},
    {"nothing typed", {"text\r\n"}, "", {"Nothing found."}, {}},
};

class BookSearchCases : public ::testing::TestWithParam<SearchCase> {};

TEST_P(BookSearchCases, ListTheFindsOfEveryChapter) {
  const SearchCase& c = GetParam();
  BookRun run;
  WriteBook(run, c.chapters);
  SearchFor(run, c.typed);
  run.RunUntilIdle();

  const ListShown shown = ListOf(run);
  EXPECT_EQ(shown.header, c.header);
  ASSERT_GE(shown.rows.size(), c.rows.size());
  for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(shown.rows[i], c.rows[i]) << "row " << i + 1;
  EXPECT_EQ(shown.rows.size(), c.rows.size());
  EXPECT_EQ(shown.footer.starts_with("Press any key"), c.rows.empty()) << shown.footer;
}

INSTANTIATE_TEST_SUITE_P(Cases, BookSearchCases, ::testing::ValuesIn(kSearchCases));

TEST(BookSearch, MarksTheFindInItsRow) {
  BookRun run;
  WriteBook(run, {"one two three\r\n"});
  SearchFor(run, "two");
  run.RunUntilIdle();
  const std::vector<std::string> lines = BoxLines(run);
  int row = 0;
  for (int r = 1; r <= kScreenRows; ++r)
    if (run.Text(kListText, r, 9) == "Chapter 1") row = r;
  ASSERT_NE(row, 0);
  const int text_column = kListText + 27;
  ASSERT_EQ(run.Text(text_column, row, 13), "one two three");
  // The row is under the bar; the find in the bar's colours swapped.
  EXPECT_EQ(run.AttrOf(text_column, row), test::kBarAttr);
  for (int k = 4; k < 7; ++k) EXPECT_EQ(run.AttrOf(text_column + k, row), test::Attr(15, 0)) << k;
  EXPECT_EQ(run.AttrOf(text_column + 7, row), test::kBarAttr);
}

TEST(BookSearch, CountsTheFindsPastTheListedThousand) {
  BookRun run;
  WriteBook(run, {test::NumberedLines(1005, "aa ")});
  SearchFor(run, "AA");
  run.Key(keys::kEnd);
  run.RunUntilIdle();
  const ListShown shown = ListOf(run);
  EXPECT_EQ(shown.header, std::vector<std::string>{"1,005 finds in 1 chapter (the first 1,000 are listed)"});
  ASSERT_FALSE(shown.rows.empty());
  EXPECT_EQ(shown.rows.back(), (Row{"Chapter 1", "1,000", "aa 1000"}));
  EXPECT_TRUE(shown.footer.ends_with("1,000 of 1,000")) << shown.footer;
  // A full list keeps clear of row 1, which a terminal of 24 rows leaves
  // out on the menu's screen; its frame ends on row 24.
  EXPECT_EQ(run.rig.tk.BoxTop, 2);
  EXPECT_EQ(run.Char(kListText - 2, 2), 201);
  EXPECT_EQ(run.Char(kListText - 2, 24), 200);
}

// Opens the book's files as the directory does and lets a test act as a
// chapter is opened.
class WatchedSource final : public BookSource {
 public:
  explicit WatchedSource(std::function<void(std::string_view)> on_open) : on_open_(std::move(on_open)) {}
  int Open(TextFile& file, std::string_view name, bool regular_only) override {
    on_open_(name);
    return directory_.Open(file, name, regular_only);
  }

 private:
  std::function<void(std::string_view)> on_open_;
  DirectoryBookSource directory_;
};

TEST(BookSearch, EscDuringTheScanStopsItAndKeepsTheFindsSoFar) {
  BookRun run;
  WriteBook(run, {"find 1\r\n", "find 2\r\n", "find 3\r\n"});
  WatchedSource source([&](std::string_view name) {
    if (name == "ch2.txt") run.rig.backend.TypeAhead({keys::kEsc});
  });
  run.rig.shell.UseSource(source, "");
  SearchFor(run, "find");
  run.RunUntilIdle();
  const ListShown shown = ListOf(run);
  EXPECT_EQ(shown.header, (std::vector<std::string>{"2 finds in 2 chapters", "Stopped in chapter 3 of 3."}));
  EXPECT_EQ(shown.rows, (std::vector<Row>{{"Chapter 1", "1", "find 1"}, {"Chapter 2", "1", "find 2"}}));
}

TEST(BookSearch, EscBeforeAnyChapterListsNothing) {
  BookRun run;
  WriteBook(run, {"find 1\r\n"});
  run.Key(keys::Ch('S'));
  run.rig.backend.AtNextWaitText("find");
  run.Keys({keys::kEnter, keys::kEsc});  // Esc waiting as the scan starts
  run.RunUntilIdle();
  EXPECT_EQ(ListOf(run).header, (std::vector<std::string>{"Nothing found.", "Stopped in chapter 1 of 1."}));
}

TEST(BookSearch, CtrlBreakDuringTheScanEndsTheProgram) {
  BookRun run;
  WriteBook(run, {"find 1\r\n", "find 2\r\n"});
  WatchedSource source([&](std::string_view name) {
    if (name == "ch2.txt") run.rig.backend.RequestBreak();
  });
  run.rig.shell.UseSource(source, "");
  SearchFor(run, "find");
  const ProgramExit end = run.Run();
  EXPECT_EQ(end.code, 255);
  EXPECT_EQ(end.message, "^C\n");
}

TEST(BookSearch, StatusLineNamesTheChapterBeingRead) {
  BookRun run;
  std::vector<std::string> status_rows;
  WriteBook(run, {"a\r\n", "b\r\n"});
  WatchedSource source([&](std::string_view name) {
    if (name.starts_with("ch")) status_rows.push_back(run.Row(kScreenRows));
  });
  run.rig.shell.UseSource(source, "");
  SearchFor(run, "zz");
  run.RunUntilIdle();
  ASSERT_EQ(status_rows.size(), 2u);
  EXPECT_TRUE(status_rows[0].starts_with(" Reading chapter 1 of 2: Chapter 1")) << status_rows[0];
  EXPECT_TRUE(status_rows[1].starts_with(" Reading chapter 2 of 2: Chapter 2")) << status_rows[1];
  EXPECT_TRUE(status_rows[1].ends_with("Esc stops the search. ")) << status_rows[1];
  EXPECT_EQ(run.AttrOf(2, kScreenRows), test::Attr(15, 1)) << "the status line is gone after the scan";
}

// A book whose third chapter holds two finds, on lines 5 and 50, searched
// for, and the second find chosen in the list.
void ChooseSecondFindOfChapter3(BookRun& run) {
  std::string chapter3;
  for (int i = 1; i <= 60; ++i) chapter3 += (i == 5 || i == 50 ? "the target " : "filler ") + std::to_string(i) + "\r\n";
  WriteBook(run, {"alpha\r\n", "beta\r\n", chapter3});
  SearchFor(run, "target");
  run.Key(keys::kDown);
  run.Key(keys::kEnter);
}

TEST(BookSearch, EnterOpensTheChapterAtTheFind) {
  BookRun run;
  ChooseSecondFindOfChapter3(run);
  run.RunUntilIdle();
  // As the chapter's search shows a find: ten lines before it, the find
  // line reversed on row 11, the find's status line.
  EXPECT_EQ(run.Text(1, 1, 9), "filler 40");
  EXPECT_EQ(run.Text(1, 11, 13), "the target 50");
  EXPECT_EQ(run.AttrOf(1, 11), kFindAttr);
  EXPECT_EQ(run.AttrOf(1, 12), test::kPageAttr);
  EXPECT_EQ(run.Text(9, kScreenRows, 21), "Press [Enter] to cont");
}

TEST(BookSearch, EscAtTheFindGoesBackToTheListOnTheSameRow) {
  BookRun run;
  ChooseSecondFindOfChapter3(run);
  run.Key(keys::kEsc);
  run.RunUntilIdle();
  const ListShown list = ListOf(run);
  EXPECT_EQ(list.header, std::vector<std::string>{"2 finds in 1 chapter"});
  EXPECT_TRUE(list.footer.ends_with("2 of 2")) << list.footer;
}

TEST(BookSearch, EscInTheListGoesBackToTheMenuOnTheChapterOfTheFind) {
  BookRun run;
  ChooseSecondFindOfChapter3(run);
  run.Key(keys::kEsc);
  run.Key(keys::kEsc);
  run.RunUntilIdle();
  EXPECT_EQ(run.rig.tk.MenuChoice, 3);
  EXPECT_EQ(run.Text(run.rig.tk.BoxLeft + 2, run.rig.tk.BoxTop + 3, 9), "Chapter 3");
  EXPECT_EQ(run.AttrOf(run.rig.tk.BoxLeft + 2, run.rig.tk.BoxTop + 3), test::kBarAttr) << "the bar on chapter 3";
}

TEST(BookSearch, FromTheFindTheChaptersKeysWork) {
  BookRun run;
  WriteBook(run, {test::NumberedLines(100)});
  SearchFor(run, "line 50");
  run.Key(keys::kEnter);
  run.Key(keys::Ch('x'));   // stops at the find, as in the chapter's search
  run.Key(keys::kDown);     // a line on
  run.RunUntilIdle();
  // The page ends a line after the find screen's last line (63).
  EXPECT_EQ(run.Text(1, 24, 7), "Line 64");
  EXPECT_EQ(run.Text(1, 1, 7), "Line 41");
}

TEST(BookSearch, EnterAtTheFindSearchesOnInTheChapter) {
  BookRun run;
  WriteBook(run, {"word one\r\nfiller\r\nword two\r\n"});
  SearchFor(run, "word");
  run.Key(keys::kEnter);  // the first find
  run.Key(keys::kEnter);  // on to the next, as the chapter's search goes on
  run.RunUntilIdle();
  EXPECT_EQ(run.Text(1, 3, 8), "word two");
  EXPECT_EQ(run.AttrOf(1, 3), kFindAttr);
}

}  // namespace
}  // namespace ph
