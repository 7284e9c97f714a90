// A terminal of 24 rows: every screen names a spare row that carries no text,
// the chapter page is a line shorter and Page Up/Down still move 23 lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/short_screen.h"
#include "shell/shell_fixture.h"

namespace ph {
namespace {

using test::BookConfig;
using test::BookRun;
namespace keys = ph::keys;

// Letters, digits and punctuation: what a left-out row must not hold.
bool RowHasText(const BookRun& run, int row) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const std::uint8_t c = run.Char(column, row);
    // Blanks and bytes from 127 up don't count, so a row holding just frame characters, such as
    // 201 or 187, may still be left out.
    if (c > ' ' && c < 127) return true;
  }
  return false;
}

// The rows the short terminal shows, as text.
std::vector<std::string> ShownRows(const BookRun& run) {
  std::vector<std::string> rows;
  // The console keeps all its rows, and the spare one is skipped in the mapping. The status line
  // on screen row 25 thus has to come out as terminal row 24.
  for (int row = 1; row <= kShortScreenRows; ++row) rows.push_back(run.Row(ScreenRowAt(row, run.rig.console.SpareRow())));
  return rows;
}

struct ShortCase {
  const char* name;
  int chapters;
  std::vector<InputEvent> keys;  // each at its own wait
};

// GoogleTest finds this by the type's namespace and prints the case's name in failure messages
// instead of its raw bytes.
void PrintTo(const ShortCase& c, std::ostream* os) { *os << c.name; }

class ShortTerminalScreens : public ::testing::TestWithParam<ShortCase> {};

// The row count is set before the run starts, and the spare row is read once the program waits
// with the case's last screen shown. That row may differ from screen to screen, so it is asked for
// and not assumed.
TEST_P(ShortTerminalScreens, LeaveOutOnlyARowWithoutText) {
  const ShortCase& c = GetParam();
  BookRun run;
  run.rig.backend.SetShownRows(kShortScreenRows);
  run.WriteConfig(BookConfig({"A title of the book", "Second line", "Third line"}, "", "",
                             test::ChapterNames(c.chapters), test::ChapterFileNames(c.chapters)));
  // Sixty lines are more than a page, which gives Page Down somewhere to go and the search for 40
  // a line to find.
  for (const std::string& file : test::ChapterFileNames(c.chapters)) run.Write(file, test::NumberedLines(60));
  for (const InputEvent& key : c.keys) run.Key(key);
  run.RunUntilIdle();

  const int spare = run.rig.console.SpareRow();
  EXPECT_FALSE(RowHasText(run, spare)) << "row " << spare << ": " << run.Row(spare);
}

// A menu has one entry more than there are chapters, so 14 chapters give Menu15. The sizes 16, 31
// and 46 each lie one past a multiple of 15. The names become part of the test names, so they must
// be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    EveryScreen, ShortTerminalScreens,
    ::testing::Values(ShortCase{"Menu1", 0, {}}, ShortCase{"Menu15", 14, {}}, ShortCase{"Menu16", 15, {}},
                      ShortCase{"Menu31", 30, {}}, ShortCase{"Menu46", 45, {}},
                      ShortCase{"Chapter", 3, {keys::kEnter}},
                      ShortCase{"ChapterPageDown", 3, {keys::kEnter, keys::kPgDn}},
                      ShortCase{"Help", 3, {keys::kEnter, keys::F(1)}},
                      ShortCase{"PrintQuestion", 3, {keys::kEnter, keys::Ch('P')}},
                      ShortCase{"SearchPrompt", 3, {keys::kEnter, keys::Ch('S')}},
                      ShortCase{"Find", 3, {keys::kEnter, keys::Ch('S'), keys::Ch('4'), keys::Ch('0'), keys::kEnter}},
                      ShortCase{"NothingFound", 3, {keys::kEnter, keys::Ch('S'), keys::Ch('Q'), keys::kEnter}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PageCase {
  const char* name;
  std::vector<InputEvent> keys;
  int top_line;  // the chapter line on the terminal's first row
};

void PrintTo(const PageCase& c, std::ostream* os) { *os << c.name; }

class ShortTerminalPage : public ::testing::TestWithParam<PageCase> {};

TEST_P(ShortTerminalPage, ShowsTwentyThreeLinesAboveTheStatusLine) {
  const PageCase& c = GetParam();
  BookRun run;
  run.rig.backend.SetShownRows(kShortScreenRows);
  run.WriteConfig(BookConfig({"Book"}, "", "", {"Long"}, {"long.txt"}));
  run.Write("long.txt", test::NumberedLines(100));
  run.Key(keys::kEnter);
  for (const InputEvent& key : c.keys) run.Key(key);
  run.RunUntilIdle();

  const std::vector<std::string> shown = ShownRows(run);
  for (int row = 1; row <= kShortScreenRows - 1; ++row)
    EXPECT_EQ(shown[static_cast<std::size_t>(row - 1)].rfind("Line " + std::to_string(c.top_line + row - 1), 0), 0u)
        << "terminal row " << row << ": " << shown[static_cast<std::size_t>(row - 1)];
  EXPECT_NE(shown.back().find("Press [F1] for Help"), std::string::npos) << shown.back();
}

INSTANTIATE_TEST_SUITE_P(
    Moves, ShortTerminalPage,
    ::testing::Values(PageCase{"Opened", {}, 1}, PageCase{"PageDown", {keys::kPgDn}, 24},
                      PageCase{"PageDownTwice", {keys::kPgDn, keys::kPgDn}, 47},
                      PageCase{"PageDownThenUp", {keys::kPgDn, keys::kPgDn, keys::kPgUp}, 24},
                      PageCase{"End", {keys::kEnd}, 78}, PageCase{"EndThenHome", {keys::kEnd, keys::kHome}, 1},
                      PageCase{"UpAtTheTop", {keys::kUp}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// A full-size terminal is as before: the page is 24 lines.
TEST(ShortTerminal, AFullSizeTerminalKeepsTheTwentyFourLinePage) {
  BookRun run;
  run.WriteConfig(BookConfig({"Book"}, "", "", {"Long"}, {"long.txt"}));
  run.Write("long.txt", test::NumberedLines(100));
  run.Key(keys::kEnter);
  run.Key(keys::kPgDn);
  run.RunUntilIdle();
  EXPECT_EQ(run.Row(1).rfind("Line 24", 0), 0u) << run.Row(1);
  EXPECT_EQ(run.Row(24).rfind("Line 47", 0), 0u) << run.Row(24);
}

}  // namespace
}  // namespace ph
