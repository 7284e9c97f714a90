// The list box: where it stands, what moves its bar, how it ends, and the
// rows' marked parts.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/test_support.h"
#include "toolkit/list_box.h"

namespace ph {
namespace {

// Cells in a row's text and in the foot line. The foot checked further down fills it exactly:
// "Foot", 10 blanks and "2 of 2" make 4 + 10 + 6 = 20.
constexpr int kWidth = 20;

// A console and a toolkit for one run of the box. The toolkit is built on the console, so hc must
// stay declared before tk: members are built in declaration order.
struct ListRun {
  HeadlessConsole hc;
  Toolkit tk{hc.console};
  ListRun() { tk.InitToolkit(); }

  // Runs a box of `rows` rows "Row 1", ... (at most 5 in sight) from `chosen`.
  std::uint8_t Run(int rows, int& chosen) {
    // Five is a limit, not a fixed height: a shorter list gives a shorter box, as the two-row box
    // further down shows.
    ListBox::Layout layout{{"Header"}, "Keys", kWidth, 5};
    // Row numbers start at 1. The 0 and 3 mark the word "Row": the mark starts at text offset 0
    // and is 3 cells long.
    ListBox box(tk, layout, rows, [](int row) { return ListRow{"Row " + std::to_string(row), 0, 3}; });
    return box.Run(chosen);
  }
};

struct MoveCase {
  const char* name;
  int rows;
  int chosen;
  // Each event of the step gets a wait of its own when the case is run.
  InputStep input;  // before the Enter that ends the box
  int expected;
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }

// With 5 rows in sight a page is a step of 4, so one row stays in view: 1 + 4 = 5 and 9 - 4 = 5,
// while 8 + 4 = 12 is held at 10. Unlike the column menus, the bar stops at both ends and does not
// wrap.
const MoveCase kMoveCases[] = {
    {"down", 10, 1, {keys::kDown}, 2},
    {"up at the top stays", 10, 1, {keys::kUp}, 1},
    {"down at the end stays", 10, 10, {keys::kDown}, 10},
    {"page down keeps a row of the page in sight", 10, 1, {keys::kPgDn}, 5},
    {"page down near the end stops at the end", 10, 8, {keys::kPgDn}, 10},
    {"page up", 10, 9, {keys::kPgUp}, 5},
    {"end", 10, 2, {keys::kEnd}, 10},
    {"home", 10, 7, {keys::kHome}, 1},
    {"wheel down", 10, 3, {InputEvent::WheelDown()}, 4},
    {"wheel up", 10, 3, {InputEvent::WheelUp()}, 2},
    {"letters move nothing (H is Up's code)", 10, 3, {keys::Ch('h'), keys::Ch('P')}, 3},
    {"a chosen row past the end is the last", 4, 9, {}, 4},
};

class ListBoxMoves : public ::testing::TestWithParam<MoveCase> {};

TEST_P(ListBoxMoves, MoveTheBarWithinTheRows) {
  const MoveCase& c = GetParam();
  ListRun run;
  run.hc.SetMouse(true);
  for (const InputEvent& e : c.input) run.hc.backend.AtNextWait(e);
  run.hc.backend.AtNextWait(keys::kEnter);
  int chosen = c.chosen;
  EXPECT_EQ(run.Run(c.rows, chosen), kEnter);
  EXPECT_EQ(chosen, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Keys, ListBoxMoves, ::testing::ValuesIn(kMoveCases));

TEST(ListBox, EscOrTheRightButtonLeavesAndTheScreenIsRestored) {
  // The right button is pressed and released within one step, so both events reach the box at the
  // same wait.
  for (const InputStep& leave : {InputStep{keys::kEsc}, InputStep{InputEvent::Button(true, true), InputEvent::Button(true, false)}}) {
    ListRun run;
    run.hc.SetMouse(true);
    // A copy, not a reference, because the box draws into the same memory.
    const ScreenMemory before = run.hc.console.Memory();
    run.hc.backend.AtNextWait(leave);
    int chosen = 2;
    EXPECT_EQ(run.Run(3, chosen), kEsc);
    // Leaving hands back the row the caller passed in.
    EXPECT_EQ(chosen, 2);
    EXPECT_TRUE(run.hc.console.Memory() == before);
  }
}

TEST(ListBox, WithNoRowsAnyKeyEndsIt) {
  ListRun run;
  run.hc.backend.AtNextWait(keys::Ch('x'));
  int chosen = 1;
  EXPECT_EQ(run.Run(0, chosen), kEsc);
  // The x was taken from the script, so the empty box did wait for a key before it ended.
  EXPECT_TRUE(run.hc.backend.ScriptDone());
}

TEST(ListBox, ShowsTheRowsAroundTheBar) {
  ListRun run;
  run.hc.backend.AtNextWait(keys::kEnd);
  run.hc.backend.AtNextWait(keys::kEnter);
  std::vector<int> drawn;
  // The callback records the rows it is asked for, which shows the part of the list drawn at each
  // step and not just the final choice.
  ListBox box(run.tk, {{"Header"}, "Keys", kWidth, 5}, 8, [&](int row) {
    drawn.push_back(row);
    return ListRow{"Row " + std::to_string(row)};
  });
  int chosen = 1;
  box.Run(chosen);
  EXPECT_EQ(chosen, 8);
  // Rows 1 to 5 first, then the last five with the last under the bar.
  EXPECT_EQ(drawn, (std::vector<int>{1, 2, 3, 4, 5, 4, 5, 6, 7, 8}));
}

std::string TextAt(const Console& console, int column, int row, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c) text += static_cast<char>(CharAt(console, c, row));
  return text;
}

TEST(ListBox, DrawsRowsInTheBoxColoursAndTheBarWithMarksSwapped) {
  ListRun run;
  // No key follows the Down, so the next wait throws and the box is still on screen for the
  // checks.
  run.hc.backend.AtNextWait(keys::kDown);
  int chosen = 1;
  ListBox::Layout layout{{"Head"}, "Foot", kWidth, 5};
  ListBox box(run.tk, layout, 2, [](int row) { return ListRow{"ab" + std::string(1, '\a') + "Row" + std::to_string(row), 2, 4}; });
  EXPECT_THROW(box.Run(chosen), ScriptExhausted);  // seen while it waits for the next key
  // Row text starts two columns in from the box's left edge, past the frame and one blank cell.
  const int left = run.tk.BoxLeft + 2, top = run.tk.BoxTop;
  EXPECT_EQ(TextAt(run.hc.console, left, top + 1, 4), "Head");
  // Row 1 in the box colours, its mark (the bell's glyph and "Row") swapped.
  EXPECT_EQ(AttrAt(run.hc.console, left, top + 2), test::Attr(15, 2));
  // The bell code must land in a cell as a character like the others; it takes one cell of the
  // mark.
  EXPECT_EQ(CharAt(run.hc.console, left + 2, top + 2), 7);
  EXPECT_EQ(AttrAt(run.hc.console, left + 2, top + 2), test::Attr(2, 15));
  // The mark covers offsets 2 to 5, so offset 6 is the first cell after it.
  EXPECT_EQ(AttrAt(run.hc.console, left + 6, top + 2), test::Attr(15, 2));
  // Row 2 under the bar; its mark in the bar's colours swapped.
  EXPECT_EQ(AttrAt(run.hc.console, left, top + 3), test::Attr(0, 15));
  EXPECT_EQ(AttrAt(run.hc.console, left + 3, top + 3), test::Attr(15, 0));
  EXPECT_EQ(TextAt(run.hc.console, left, top + 4, kWidth), "Foot          2 of 2");
}

// 999 and 1000 stand on either side of the first comma; the minus sign does not count towards a
// group.
TEST(GroupedNumber, PutsACommaBetweenGroupsOfThree) {
  EXPECT_EQ(GroupedNumber(0), "0");
  EXPECT_EQ(GroupedNumber(999), "999");
  EXPECT_EQ(GroupedNumber(1000), "1,000");
  EXPECT_EQ(GroupedNumber(1234567), "1,234,567");
  EXPECT_EQ(GroupedNumber(-12345), "-12,345");
}

}  // namespace
}  // namespace ph
