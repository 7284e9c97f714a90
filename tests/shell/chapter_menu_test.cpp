// The chapter menu: the title box, the layout chosen by the number of
// entries, centring, moving the bar, and the ways of leaving it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell_fixture.h"

namespace ph {
namespace {

using test::Attr;
using test::BookConfig;
using test::BookRun;
namespace keys = ph::keys;

constexpr int kNameWidth = 10;  // "Chapter NN"

// A book of `entries` - 1 equal-width chapters (plus "QUIT") titled "Layout".
void WriteBook(BookRun& run, int entries, std::string_view centre = "") {
  run.WriteConfig(BookConfig({"Layout"}, "", centre, test::ChapterNames(entries - 1),
                             test::ChapterFileNames(entries - 1)));
}

std::string EntryName(int entries, int i) {
  return i == entries ? "QUIT" : test::ChapterNames(i).back();
}

// A box drawn with its top left frame corner at (left, top) and the given
// inside size covers its area and its shadow one cell right and down.
struct BoxArea {
  int left, top, inner_width, inner_height;
  bool Covers(int column, int row) const {
    const int right = left + inner_width + 3, bottom = top + inner_height + 1;
    const bool area = column >= left && column <= right && row >= top && row <= bottom;
    const bool shadow = column >= left + 1 && column <= right + 1 && row >= top + 1 && row <= bottom + 1;
    return area || shadow;
  }
};

struct Layout {
  int entries;
  int columns;
  int left, top;
  int rows;  // per column, blank padding entries included
};

void PrintTo(const Layout& l, std::ostream* os) { *os << l.entries << " entries"; }

class MenuLayouts : public ::testing::TestWithParam<Layout> {};

TEST_P(MenuLayouts, PlaceTheMenuBelowTheTitleBoxAsTheEntryCountAsks) {
  const Layout& l = GetParam();
  BookRun run;
  WriteBook(run, l.entries);
  run.RunUntilIdle();

  const int inner_width = l.columns * kNameWidth + 3 * (l.columns - 1);
  const int right = l.left + inner_width + 3;
  const int bottom = l.top + l.rows + 1;
  EXPECT_EQ(run.rig.tk.BoxLeft, l.left);
  EXPECT_EQ(run.rig.tk.BoxTop, l.top);

  // The frame with a separator between columns.
  EXPECT_EQ(run.Char(l.left, l.top), 201);
  EXPECT_EQ(run.Char(right, l.top), 187);
  EXPECT_EQ(run.Char(l.left, bottom), 200);
  EXPECT_EQ(run.Char(right, bottom), 188);
  EXPECT_EQ(run.AttrOf(right, bottom), test::kFrameAttr);
  for (int k = 1; k < l.columns; ++k) {
    const int column = l.left + k * (kNameWidth + 3);
    EXPECT_EQ(run.Char(column, l.top), 209) << "separator " << k;
    for (int row = l.top + 1; row <= l.top + l.rows; ++row) EXPECT_EQ(run.Char(column, row), 179) << row;
    EXPECT_EQ(run.Char(column, bottom), 207) << "separator " << k;
  }

  // Entries down each column, the bar on the first one.
  for (int i = 1; i <= l.entries; ++i) {
    const int column = l.left + 2 + (i - 1) / l.rows * (kNameWidth + 3);
    const int row = l.top + 1 + (i - 1) % l.rows;
    EXPECT_EQ(run.Text(column, row, 10).substr(0, EntryName(l.entries, i).size()), EntryName(l.entries, i))
        << "entry " << i;
  }
  for (int column = l.left + 1; column <= l.left + kNameWidth + 2; ++column)
    EXPECT_EQ(run.AttrOf(column, l.top + 1), test::kBarAttr) << column;
  EXPECT_EQ(run.AttrOf(l.left + 2, l.top + 2), test::kBoxTextAttr);

  // The shadow, where it fits on the screen.
  for (int row = l.top + 1; row <= std::min(bottom + 1, kScreenRows); ++row)
    EXPECT_EQ(run.BackOf(right + 1, row), 0) << "shadow row " << row;

  // Everything else is the cleared screen: nothing lands at a wrong place.
  const BoxArea title{38 - 6 / 2, 2, 6, 3};
  const BoxArea menu{l.left, l.top, inner_width, l.rows};
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (title.Covers(column, row) || menu.Covers(column, row)) continue;
      ASSERT_EQ(run.Char(column, row), ' ') << column << "," << row;
      ASSERT_EQ(run.AttrOf(column, row), test::kPageAttr) << column << "," << row;
    }
}

INSTANTIATE_TEST_SUITE_P(ChapterMenu, MenuLayouts,
                         ::testing::Values(Layout{14, 1, 33, 9, 14}, Layout{15, 2, 27, 9, 8},
                                           Layout{26, 2, 27, 9, 13}, Layout{27, 3, 20, 9, 9},
                                           Layout{39, 3, 20, 9, 13}, Layout{40, 3, 20, 8, 14},
                                           Layout{46, 3, 20, 8, 16}));

TEST(ChapterMenu, TheLargestMenuEndsOnTheLastRowWithItsShadowClipped) {
  BookRun run;
  WriteBook(run, 46);
  run.RunUntilIdle();
  // Frame on row 25 with both separators' feet; the shadow's row 26 is gone
  // and nothing of it wrapped back onto the screen.
  EXPECT_EQ(run.Char(20, 25), 200);
  EXPECT_EQ(run.Char(33, 25), 207);
  EXPECT_EQ(run.Char(46, 25), 207);
  EXPECT_EQ(run.Char(59, 25), 188);
  EXPECT_EQ(run.BackOf(60, 25), 0);
  EXPECT_EQ(run.Text(48, 22, 4), "QUIT");
  EXPECT_EQ(run.AttrOf(61, 25), test::kPageAttr);
  EXPECT_EQ(run.AttrOf(1, 1), test::kPageAttr);
}

TEST(ChapterMenu, TheTitleBoxCentresItsLinesAndTheMenuFollowsTheCentreSetting) {
  struct Case {
    std::string_view centre;
    std::string first, quit;
  };
  const Case cases[] = {
      {"center", "     A     ", "   QUIT    "},
      {"", "A          ", "QUIT       "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.centre));
    BookRun run;
    run.WriteConfig(BookConfig({"Title", "A much longer title line"}, "", c.centre, {"A", "Longer name"},
                               {"a.txt", "b.txt"}));
    run.RunUntilIdle();
    // Title box: width 24 at column 38 - 12, frame rows 2 to 6.
    EXPECT_EQ(run.Char(26, 2), 201);
    EXPECT_EQ(run.Char(26, 6), 200);
    EXPECT_EQ(run.Text(28, 3, 24), std::string(9, ' ') + "Title" + std::string(10, ' '));
    EXPECT_EQ(run.Text(28, 4, 24), "A much longer title line");
    // Menu: width 11 at column 38 - 5, row 9; three entries.
    EXPECT_EQ(run.Char(33, 9), 201);
    EXPECT_EQ(run.Text(35, 10, 11), c.first);
    EXPECT_EQ(run.Text(35, 11, 11), "Longer name");
    EXPECT_EQ(run.Text(35, 12, 11), c.quit);
    EXPECT_EQ(run.Char(33, 13), 200);
  }
}

// Relative mouse moves: the first report only fixes where the mouse is.
class MouseScript {
 public:
  InputStep By(int columns, int rows) {
    InputStep step;
    if (!started_) step.push_back(InputEvent::MouseTo(column_, row_));
    started_ = true;
    column_ += columns;
    row_ += rows;
    step.push_back(InputEvent::MouseTo(column_, row_));
    return step;
  }

 private:
  int column_ = 40, row_ = 12;
  bool started_ = false;
};

enum class Move { Up, Down, Left, Right, MouseUp, MouseDown, MouseLeft, MouseRight };

struct MovementCase {
  const char* name;
  int entries;
  std::vector<Move> moves;
  int choice;  // where the bar ends
  int clicks;  // the key that ends the menu included
};

void PrintTo(const MovementCase& c, std::ostream* os) { *os << c.name; }

InputStep StepFor(Move move, MouseScript& mouse) {
  switch (move) {
    case Move::Up: return {keys::kUp};
    case Move::Down: return {keys::kDown};
    case Move::Left: return {keys::kLeft};
    case Move::Right: return {keys::kRight};
    case Move::MouseUp: return mouse.By(0, -2);
    case Move::MouseDown: return mouse.By(0, 2);
    case Move::MouseLeft: return mouse.By(-2, 0);
    case Move::MouseRight: return mouse.By(2, 0);
  }
  return {};
}

class MenuMovement : public ::testing::TestWithParam<MovementCase> {};

// The moves, then a letter that ends the menu without choosing: the menu is
// shown again with the bar where the moves left it.
TEST_P(MenuMovement, MovesTheBarAndKeepsItWhenTheMenuIsShownAgain) {
  const MovementCase& c = GetParam();
  BookRun run;
  WriteBook(run, c.entries);
  MouseScript mouse;
  for (Move m : c.moves) run.Keys(StepFor(m, mouse));
  run.Key(keys::Ch('x'));
  run.RunUntilIdle();

  EXPECT_EQ(run.rig.tk.MenuChoice, c.choice);
  int clicks = 0;
  for (const ToneStep& t : run.rig.backend.Tones()) clicks += t == ToneStep{200, 10};
  EXPECT_EQ(clicks, c.clicks);
  // The bar is drawn on that entry of the menu shown again.
  const int columns = c.entries < 15 ? 1 : c.entries < 27 ? 2 : 3;
  const int padded = (c.entries + columns - 1) / columns * columns;
  const int rows = padded / columns;
  const int left = run.rig.tk.BoxLeft;
  const int bar_column = left + 1 + (c.choice - 1) / rows * (kNameWidth + 3);
  const int row = run.rig.tk.BoxTop + 1 + (c.choice - 1) % rows;
  EXPECT_EQ(run.AttrOf(bar_column, row), test::kBarAttr);
  EXPECT_EQ(run.AttrOf(bar_column + kNameWidth + 1, row), test::kBarAttr);
}

INSTANTIATE_TEST_SUITE_P(
    ChapterMenu, MenuMovement,
    ::testing::Values(
        MovementCase{"one_column_arrows", 5, {Move::Down, Move::Down, Move::Up}, 2, 4},
        MovementCase{"one_column_wraps", 5, {Move::Up}, 5, 2},
        MovementCase{"one_column_wraps_down", 5, {Move::Up, Move::Down}, 1, 3},
        MovementCase{"one_column_mouse", 5, {Move::MouseDown, Move::MouseDown, Move::MouseUp}, 2, 4},
        // Sideways arrows click but do not move; sideways mouse does neither.
        MovementCase{"one_column_sideways", 5, {Move::Right, Move::Left, Move::MouseRight, Move::MouseLeft}, 1, 3},
        MovementCase{"two_columns_jump", 16, {Move::Right, Move::Right, Move::Down}, 10, 4},
        MovementCase{"two_columns_back", 16, {Move::Right, Move::Left, Move::Left}, 1, 4},
        MovementCase{"two_columns_down_into_next", 16,
                     {Move::Down, Move::Down, Move::Down, Move::Down, Move::Down, Move::Down, Move::Down, Move::Down},
                     9, 9},
        MovementCase{"two_columns_mouse", 16, {Move::MouseRight, Move::MouseDown, Move::MouseLeft}, 2, 4},
        MovementCase{"three_columns_jump", 30, {Move::Right, Move::Right, Move::Right}, 21, 4},
        MovementCase{"three_columns_mouse", 30, {Move::MouseRight, Move::MouseRight, Move::MouseLeft}, 11, 4},
        MovementCase{"three_columns_wraps", 30, {Move::MouseUp}, 30, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChapterMenu, EscRightButtonAndQuitEndTheProgramAfterTheFallingCue) {
  struct Case {
    const char* name;
    std::vector<InputStep> steps;
  };
  const Case cases[] = {
      {"esc", {{keys::kEsc}}},
      {"right_button", {{InputEvent::Button(true, true)}}},
      {"quit_enter", {{keys::kDown}, {keys::kDown}, {keys::kEnter}}},
      {"quit_left_button", {{keys::kUp}, {InputEvent::Button(false, true)}}},
      {"letter_q", {{keys::Ch('q')}}},
      {"letter_capital_q", {{keys::Ch('Q')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BookRun run;
    WriteBook(run, 3);
    for (const InputStep& s : c.steps) run.Keys(s);
    ProgramExit end = run.Run();
    EXPECT_EQ(end.code, 0);
    EXPECT_EQ(end.message, "");
    const std::vector<ToneStep>& tones = run.rig.backend.Tones();
    EXPECT_TRUE(test::EndsWithCue(tones, test::FallCue()));
    EXPECT_EQ(test::CountCue(tones, test::FallCue()), 1);
    EXPECT_FALSE(run.rig.backend.ToneSounding());
    for (int row = 1; row <= kScreenRows; ++row)
      for (int column = 1; column <= kScreenColumns; ++column) {
        ASSERT_EQ(run.Char(column, row), ' ');
        ASSERT_EQ(run.AttrOf(column, row), Attr(15, 0));
      }
  }
}

TEST(ChapterMenu, TheBlankEntryOfATwoColumnMenuOpensNothing) {
  BookRun run;
  WriteBook(run, 17);
  run.Keys({keys::kUp});     // wraps to the blank 18th entry
  run.Key(keys::kEnter);
  run.RunUntilIdle();        // the menu again, from a new call
  EXPECT_EQ(run.rig.tk.MenuChoice, 18);
  EXPECT_EQ(run.rig.book.CurrentFile, 18);
  // No report, no chapter: the title box and the menu are back, the bar on
  // the blank entry (second column, last row).
  EXPECT_EQ(run.Char(27, 9), 201);
  EXPECT_EQ(run.Text(42, 18, 10), std::string(10, ' '));
  EXPECT_EQ(run.AttrOf(41, 18), test::kBarAttr);
  EXPECT_EQ(run.Text(42, 17, 4), "QUIT");
  EXPECT_EQ(test::CountCue(run.rig.backend.Tones(), test::FallCue()), 0);
}

TEST(ChapterMenu, WithOneChapterTheFirstMenuAlsoListsTheThirdTitleLine) {
  BookRun run;
  run.WriteConfig(BookConfig({"The Book", "", "A third line"}, "", "", {"Only"}, {"only.txt"}));
  run.Keys({keys::kDown});
  run.Keys({keys::kDown});
  run.Key(keys::kEnter);  // the title line: nothing opens, a new menu
  run.Key(keys::Ch('x'));  // ends that menu; its repeat lists two entries
  run.RunUntilIdle();
  EXPECT_EQ(run.rig.tk.MenuChoice, 1);  // 3 was outside the two entries
  // The repeated menu: width 4 ("Only", "QUIT") at 38 - 2, two rows.
  EXPECT_EQ(run.Char(36, 9), 201);
  EXPECT_EQ(run.Text(38, 10, 4), "Only");
  EXPECT_EQ(run.Text(38, 11, 4), "QUIT");
  EXPECT_EQ(run.Char(36, 12), 200);
}

TEST(ChapterMenu, WithOneChapterTheTitleLineIsAChoosableEntry) {
  BookRun run;
  run.WriteConfig(BookConfig({"The Book", "", "A third line"}, "", "", {"Only"}, {"only.txt"}));
  run.Keys({keys::kDown});
  run.Keys({keys::kDown});
  run.RunUntilIdle();
  // Width 12 (the padded title line) at 38 - 6: Only, QUIT, the title line.
  EXPECT_EQ(run.Char(32, 9), 201);
  EXPECT_EQ(run.Text(34, 10, 12), "Only        ");
  EXPECT_EQ(run.Text(34, 11, 12), "QUIT        ");
  EXPECT_EQ(run.Text(34, 12, 12), "A third line");
  EXPECT_EQ(run.AttrOf(34, 12), test::kBarAttr);
  EXPECT_EQ(run.Char(32, 13), 200);
}

// Boxes that would start left of the screen start at its edge instead: a
// title line longer than the box holds is cut to 75 characters, and the
// first column of a menu of wide names stays on the screen with its bar.
struct WideCase {
  const char* name;
  int title_length;
  int entries;
  int name_length;
};

void PrintTo(const WideCase& c, std::ostream* os) { *os << c.name; }

class WideBoxes : public ::testing::TestWithParam<WideCase> {};

TEST_P(WideBoxes, StayOnTheScreen) {
  const WideCase& c = GetParam();
  BookRun run;
  std::vector<std::string> names;
  for (int i = 1; i < c.entries; ++i) {
    std::string name = "Name " + std::to_string(i) + " ";
    names.push_back(name + std::string(static_cast<std::size_t>(c.name_length) - name.size(), 'n'));
  }
  const std::string title = std::string(static_cast<std::size_t>(c.title_length) - 1, 't') + "Z";
  run.WriteConfig(BookConfig({title}, "", "", names, test::ChapterFileNames(c.entries - 1)));
  run.RunUntilIdle();

  if (c.title_length > 75) {
    // The title box's frame starts at column 1, its line cut to 75.
    EXPECT_EQ(run.Char(1, 2), 201) << run.Row(2);
    EXPECT_EQ(run.Text(3, 3, 76), title.substr(0, 75) + " ") << run.Row(3);
  }
  // The menu's first entry, under the bar, starts on the screen (the
  // automatic placement of a menu too wide for its place may also move it
  // up over the title box).
  int bar_row = 0;
  for (int row = 1; row <= kScreenRows && bar_row == 0; ++row)
    if (run.Row(row).find("Name 1 ") != std::string::npos) bar_row = row;
  ASSERT_NE(bar_row, 0);
  const int entry_column = static_cast<int>(run.Row(bar_row).find("Name 1 ")) + 1;
  EXPECT_EQ(run.AttrOf(entry_column, bar_row), test::kBarAttr);
  if (c.name_length > 35) {
    EXPECT_EQ(run.Char(1, bar_row), 186) << run.Row(bar_row);  // the frame on column 1
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WideBoxes,
    ::testing::Values(WideCase{"TitleOf76", 76, 3, 10}, WideCase{"TitleOf80", 80, 3, 10},
                      WideCase{"TwoColumnsOf70", 40, 20, 70}, WideCase{"ThreeColumnsOf70", 40, 30, 70}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ph
