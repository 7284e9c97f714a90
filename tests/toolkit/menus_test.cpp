// Column menus through the headless console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/test_support.h"
#include "toolkit/toolkit.h"

namespace ph {
namespace {

using keys::Ch;

constexpr std::uint8_t kFrameAttr = test::Attr(14, 2);  // FrameFore on BoxBack
constexpr std::uint8_t kEntryAttr = test::Attr(15, 2);  // BoxFore on BoxBack
constexpr std::uint8_t kBarAttr = test::Attr(0, 15);    // BarFore 0 on BarBack 15 (shows as 7)

// Numbered from 1, so "Entry 3" is the text for MenuChoice 3.
std::vector<std::string> Entries(int count, const std::string& prefix = "Entry ") {
  std::vector<std::string> out;
  for (int i = 1; i <= count; ++i) out.push_back(prefix + std::to_string(i));
  return out;
}

// BoxLines counts from 1, so entries[0] goes to slot 1. Slots past the list are left as they are;
// callers rely on these being empty, since the menu takes its number of entries from the filled
// slots.
void Fill(Toolkit& t, const std::vector<std::string>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) t.BoxLines[i + 1].Assign(entries[i]);
}

// The menu of one, two or three columns.
void RunColumnMenu(Toolkit& t, int columns, int left, int top) {
  switch (columns) {
    case 1:
      t.Menu1Column(left, top);
      break;
    case 2:
      t.Menu2Columns(left, top);
      break;
    default:
      t.Menu3Columns(left, top);
      break;
  }
}

// The fixture paints the screen, and RunMenu copies it before the menu draws. The later checks
// compare against that copy, so ExpectCleanEnd and ExpectColumnsUnchanged mean something only
// after RunMenu or ShowMenuAtFirstWait. Tests that loop over cases build a fresh console and
// toolkit for each, so no choice, script or click count carries over.
class MenuTest : public ::testing::Test {
 protected:
  MenuTest() {
    tk.InitToolkit();
    PaintBackground();
  }

  // A screen where every cell differs from its neighbours, so a restore that
  // misses anything shows.
  void PaintBackground() {
    ScreenMemory& m = hc.console.Memory();
    // A cell is a character byte followed by its attribute byte. Characters repeat after 64 cells
    // and attributes after 128, so a cell also differs from the one 80 cells on, directly below
    // it: 80 % 64 = 16.
    for (std::size_t cell = 0; cell < kScreenBytes / 2; ++cell) {
      m[cell * 2] = static_cast<std::uint8_t>('0' + cell % 64);
      m[cell * 2 + 1] = static_cast<std::uint8_t>(cell % 128);
    }
  }

  void SetEntries(const std::vector<std::string>& entries) { Fill(tk, entries); }

  void RunMenu(int columns, int left, int top) {
    // Must come before the menu runs. When the run ends in an exception the copy is already made,
    // and ExpectColumnsUnchanged can still use it.
    before_ = hc.console.Memory();
    RunColumnMenu(tk, columns, left, top);
  }

  // Draws the menu and stops at its first wait for input, with the bar on
  // the start entry and the menu's box still on screen.
  void ShowMenuAtFirstWait(int columns, int left, int top) {
    // With nothing left in the script, the menu's wait throws ScriptExhausted. A test that wants
    // the menu in a later state would have to script its moves first; here MenuChoice alone sets
    // the bar.
    EXPECT_THROW(RunMenu(columns, left, top), ScriptExhausted);
  }

  // What a finished menu must leave behind: the old screen, empty BoxLines, both column modes off,
  // no saved screen still on the stack and no scripted input unused.
  void ExpectCleanEnd(const std::string& label = "") {
    EXPECT_TRUE(hc.console.Memory() == before_) << label << ": screen not restored";
    EXPECT_TRUE(std::all_of(tk.BoxLines.begin(), tk.BoxLines.end(), [](const BoxLine& l) { return l.Empty(); }))
        << label;
    EXPECT_EQ(tk.TwoColumnMode, 0) << label;
    EXPECT_EQ(tk.ThreeColumnMode, 0) << label;
    EXPECT_EQ(tk.ScreenDepth, 0) << label;
    EXPECT_TRUE(hc.backend.ScriptDone()) << label;
  }

  // Every cell of the columns, on every row, as before the menu.
  void ExpectColumnsUnchanged(int first, int last) const {
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = first; column <= last; ++column) {
        // CellOffset gives the place of the character byte; the attribute is the byte after it.
        const std::size_t at = CellOffset(column, row);
        // ASSERT leaves this helper at the first wrong cell, so one misplaced box does not report
        // hundreds of cells. The calling test carries on.
        ASSERT_EQ(CharAt(hc.console, column, row), before_[at]) << column << "," << row;
        ASSERT_EQ(AttrAt(hc.console, column, row), before_[at + 1]) << column << "," << row;
      }
    }
  }

  long Clicks() const { return test::Clicks(hc.backend); }

  // The character bytes of `length` cells from a screen place.
  std::string TextAt(int column, int row, std::size_t length) const {
    std::string out;
    for (std::size_t i = 0; i < length; ++i)
      out += static_cast<char>(CharAt(hc.console, column + static_cast<int>(i), row));
    return out;
  }

  // Declared before tk, which is built on its console.
  HeadlessConsole hc;
  Toolkit tk{hc.console};
  ScreenMemory before_{};
};

// Two columns at (10, 9), widest entry 20, 10 entries: R = 5.
TEST_F(MenuTest, TwoColumnGeometry) {
  std::vector<std::string> entries = Entries(10);
  // The longest entry sets W for both columns, here 20.
  entries[0] = "Twenty characters!!!";
  SetEntries(entries);
  // Entry 3 is in the first column, on row 9 + 3 = 12.
  tk.MenuChoice = 3;
  ShowMenuAtFirstWait(2, 10, 9);
  const Console& c = hc.console;
  // These two are asserted because each position below is worked out from them.
  ASSERT_EQ(tk.BoxWidth, 20);
  ASSERT_EQ(tk.ColumnRows, 5);

  struct Cell {
    int column, row;
    std::uint8_t ch;
  };
  // With L = 10, W = 20 and R = 5 the separator stands at L + W + 3 = 33, the right frame at L +
  // 2W + 6 = 56 and the bottom row at 9 + R + 1 = 15. Where the separator meets the top and bottom
  // rows the character differs from its neighbours at 32 and 34.
  const std::vector<Cell> frame = {{10, 9, 201}, {56, 9, 187}, {10, 15, 200}, {56, 15, 188}, {33, 9, 209},
                                   {33, 10, 179}, {33, 14, 179}, {33, 15, 207}, {32, 9, 205}, {34, 15, 205}};
  for (const Cell& cell : frame) {
    EXPECT_EQ(CharAt(c, cell.column, cell.row), cell.ch) << cell.column << "," << cell.row;
    EXPECT_EQ(AttrAt(c, cell.column, cell.row), kFrameAttr) << cell.column << "," << cell.row;
  }
  // Text starts at L + 2 = 12 in the first column and at L + W + 5 = 35 in the second. Entries run
  // down a column before the next one starts, so entry 6 stands beside entry 1.
  EXPECT_EQ(TextAt(12, 10, 20), entries[0]);
  EXPECT_EQ(TextAt(12, 14, 7), "Entry 5");
  EXPECT_EQ(TextAt(35, 10, 7), "Entry 6");
  EXPECT_EQ(TextAt(35, 14, 8), "Entry 10");
  EXPECT_EQ(AttrAt(c, 35, 10), kEntryAttr);

  // The bar on entry 3 covers columns 11 to 32 of row 12, and only those.
  for (int column = 11; column <= 32; ++column) EXPECT_EQ(AttrAt(c, column, 12), kBarAttr) << column;
  EXPECT_EQ(AttrAt(c, 10, 12), kFrameAttr);
  EXPECT_EQ(AttrAt(c, 33, 12), kFrameAttr);
  // The bar has one blank cell on either side of the text field, which makes it W + 2 = 22 cells
  // wide.
  EXPECT_EQ(TextAt(11, 12, 9), " Entry 3 ");
  EXPECT_EQ(AttrAt(c, 11, 11), kEntryAttr);
  EXPECT_EQ(tk.TwoColumnMode, 1);
}

TEST_F(MenuTest, BarInTheSecondColumn) {
  SetEntries(Entries(10));
  // Keeps W at 20, so the positions are those of the geometry test above.
  tk.BoxLines[1] = "Twenty characters!!!";
  // Entry 7 is the second of its column: (7 - 1) / 5 = 1 and (7 - 1) % 5 = 1, which puts it on row
  // 9 + 1 + 1 = 11. Its bar runs from 34 to 55, between the separator and the right frame.
  tk.MenuChoice = 7;
  ShowMenuAtFirstWait(2, 10, 9);
  for (int column = 34; column <= 55; ++column) EXPECT_EQ(AttrAt(hc.console, column, 11), kBarAttr) << column;
  EXPECT_EQ(AttrAt(hc.console, 33, 11), kFrameAttr);
  EXPECT_EQ(AttrAt(hc.console, 56, 11), kFrameAttr);
  EXPECT_EQ(TextAt(35, 11, 7), "Entry 7");
}

TEST_F(MenuTest, ThreeColumnGeometry) {
  SetEntries(Entries(7, "Item "));  // W = 6, padded to 9 entries, R = 3
  tk.MenuChoice = 1;
  ShowMenuAtFirstWait(3, 5, 4);
  const Console& c = hc.console;
  EXPECT_EQ(tk.BoxLineCount, 9);
  EXPECT_EQ(tk.ColumnRows, 3);
  // A padding entry is one space and not an empty line.
  EXPECT_EQ(tk.BoxLines[8], " ");
  EXPECT_EQ(tk.BoxLines[9], " ");
  EXPECT_EQ(tk.ThreeColumnMode, 1);
  // Separators at L+W+3 and L+2W+6, right frame at L+3W+9.
  for (int column : {14, 23}) {
    EXPECT_EQ(CharAt(c, column, 4), 209);
    EXPECT_EQ(CharAt(c, column, 5), 179);
    EXPECT_EQ(CharAt(c, column, 7), 179);
    EXPECT_EQ(CharAt(c, column, 8), 207);
    EXPECT_EQ(AttrAt(c, column, 6), kFrameAttr);
  }
  EXPECT_EQ(CharAt(c, 32, 4), 187);
  EXPECT_EQ(TextAt(7, 5, 6), "Item 1");
  EXPECT_EQ(TextAt(16, 5, 6), "Item 4");
  EXPECT_EQ(TextAt(25, 5, 6), "Item 7");
  EXPECT_EQ(AttrAt(c, 6, 5), kBarAttr);
  EXPECT_EQ(AttrAt(c, 13, 5), kBarAttr);
  // Column 15 is the blank cell before the second column's text. It keeps the entry colours
  // because the bar ends at 13, before the separator at 14.
  EXPECT_EQ(AttrAt(c, 15, 5), kEntryAttr);
}

// With CentreLines on, the entries are centred within the widest entry before
// the blank entries are added; the blank entries stay single spaces and the
// width is not measured again, so an all-empty list keeps its width of 0.
TEST_F(MenuTest, CentredEntriesAreCentredBeforeTheColumnsArePadded) {
  struct Case {
    const char* name;
    int columns;
    std::vector<std::string> entries;
    int width;
    std::vector<std::string> stored;  // entries 1 upwards while the menu runs
  };
  // An odd spare cell goes to the right: "D" in 4 cells becomes one blank, D, two blanks. In the
  // last case the menu starts from one empty entry and adds one space to make two; that space does
  // not widen the columns, which stay 0 wide.
  const Case cases[] = {
      {"two columns", 2, {"A", "BBBBB", "CCC"}, 5, {"  A  ", "BBBBB", " CCC ", " "}},
      {"three columns", 3, {"AB", "CCCC", "D", "EEEE"}, 4, {" AB ", "CCCC", " D  ", "EEEE", " ", " "}},
      {"two columns, all empty", 2, {}, 0, {"", " "}},
  };
  const int left = 10, top = 5;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessConsole fresh;
    Toolkit t{fresh.console};
    t.InitToolkit();
    t.CentreLines = 1;
    Fill(t, c.entries);
    t.MenuChoice = 1;
    EXPECT_THROW(RunColumnMenu(t, c.columns, left, top), ScriptExhausted);

    // Asserted, since a wrong width or count would make the positions computed below meaningless.
    ASSERT_EQ(t.BoxWidth, c.width);
    ASSERT_EQ(t.BoxLineCount, static_cast<int>(c.stored.size()));
    const int rows = t.ColumnRows;
    for (std::size_t i = 0; i < c.stored.size(); ++i) {
      EXPECT_EQ(t.BoxLines[i + 1].Str(), c.stored[i]) << "entry " << i + 1;
      const int column_index = static_cast<int>(i) / rows;
      // Columns are W + 3 apart. For the three-column case, i = 4 with 2 rows is column index 2,
      // so its text starts at 10 + 2 + 2 * 7 = 26 on row 5 + 1 + 0 = 6.
      const int text_column = left + 2 + column_index * (c.width + 3);
      const int row = top + 1 + static_cast<int>(i) % rows;
      for (std::size_t j = 0; j < c.stored[i].size(); ++j)
        EXPECT_EQ(CharAt(fresh.console, text_column + static_cast<int>(j), row),
                  static_cast<std::uint8_t>(c.stored[i][j]))
            << "entry " << i + 1 << ", cell " << j;
    }
    // This comes to L + 2W + 6 for two columns and L + 3W + 9 for three. With W = 0 the two-column
    // frame still ends at 10 + 6 = 16, with the separator at 13.
    const int right_frame = left + c.columns * c.width + 3 * (c.columns - 1) + 3;
    EXPECT_EQ(CharAt(fresh.console, right_frame, top), 187);
    EXPECT_EQ(CharAt(fresh.console, left + c.width + 3, top), 209);
  }
}

TEST_F(MenuTest, TwoColumnsPadAnOddCountWithAChoosableBlankEntry) {
  SetEntries(Entries(5));
  tk.MenuChoice = 1;
  // Up from entry 1 wraps to the last entry, which is the blank sixth one added to the five.
  hc.backend.AtNextWait(keys::kUp);
  hc.backend.AtNextWait(keys::kEnter);
  RunMenu(2, 10, 5);
  EXPECT_EQ(tk.ColumnRows, 3);
  EXPECT_EQ(tk.MenuChoice, 6);
  EXPECT_EQ(tk.LastKey, 13);
  ExpectCleanEnd();
}

// One path through a menu: the moves arrive one per wait, then an Enter, and expected is the
// MenuChoice left behind.
struct MoveCase {
  int columns;
  int entries;
  int start;
  std::vector<InputEvent> moves;
  int expected;
};

TEST_F(MenuTest, MovementAndColumnJumps) {
  using namespace keys;
  const InputEvent R = kRight, L = kLeft, U = kUp, D = kDown;
  // Right and Left shift by R entries and stop at the outer columns: with 9 entries in three
  // columns, 2 goes to 5, then 8, and a third Right stays on 8. Down and Up run through the list
  // across columns and wrap at its ends: 3 goes to 4, 9 to 1. In one column the sideways keys
  // leave the bar where it is.
  const std::vector<MoveCase> cases = {
      {2, 6, 2, {R}, 5},          {2, 6, 2, {R, R}, 5},       {2, 6, 2, {R, R, L}, 2},
      {2, 6, 2, {R, R, L, L}, 2}, {2, 6, 3, {D}, 4},          {2, 6, 6, {D}, 1},
      {2, 6, 1, {U}, 6},          {2, 6, 4, {U, U, U}, 1},    {3, 9, 2, {R}, 5},
      {3, 9, 2, {R, R}, 8},       {3, 9, 2, {R, R, R}, 8},    {3, 9, 8, {L}, 5},
      {3, 9, 8, {L, L}, 2},       {3, 9, 8, {L, L, L}, 2},    {3, 9, 9, {D}, 1},
      {3, 9, 3, {D}, 4},          {1, 4, 2, {D, D}, 4},       {1, 4, 4, {D}, 1},
      {1, 4, 1, {U}, 4},          {1, 4, 2, {R, L, R}, 2},
  };
  for (const MoveCase& m : cases) {
    HeadlessConsole fresh;
    Toolkit t{fresh.console};
    t.InitToolkit();
    Fill(t, Entries(m.entries, "E"));
    t.MenuChoice = static_cast<std::int16_t>(m.start);
    for (const InputEvent& e : m.moves) fresh.backend.AtNextWait(e);
    fresh.backend.AtNextWait(keys::kEnter);
    // Copied before the menu draws; this console is not the fixture's, so before_ does not apply.
    const ScreenMemory before = fresh.console.Memory();
    RunColumnMenu(t, m.columns, 10, 5);
    const std::string label = std::to_string(m.columns) + " columns, " + std::to_string(m.entries) +
                              " entries, from " + std::to_string(m.start) + ", " +
                              std::to_string(m.moves.size()) + " moves";
    EXPECT_EQ(t.MenuChoice, m.expected) << label;
    EXPECT_EQ(t.LastKey, 13) << label;
    EXPECT_TRUE(fresh.console.Memory() == before) << label;
    EXPECT_TRUE(fresh.backend.ScriptDone()) << label;
  }
}

TEST_F(MenuTest, ChoiceOutsideTheEntriesStartsOnTheFirst) {
  // The values lie just outside both ends of the six entries and well outside them.
  for (int start : {0, -3, 7, 300}) {
    HeadlessConsole fresh;
    Toolkit t{fresh.console};
    t.InitToolkit();
    Fill(t, Entries(6, "E"));
    t.MenuChoice = static_cast<std::int16_t>(start);
    // One Down tells where the bar began: ending on 2 means it started on 1.
    fresh.backend.AtNextWait(keys::kDown);
    fresh.backend.AtNextWait(keys::kEnter);
    t.Menu2Columns(10, 5);
    EXPECT_EQ(t.MenuChoice, 2) << "from " << start;
  }
}

// One way to leave a menu. The step is delivered at a single wait, so a case with two events tests
// them arriving together.
struct EndCase {
  std::string name;
  InputStep step;
  std::uint8_t last_key;
};

TEST_F(MenuTest, EveryOtherCodeEndsTheMenuWithoutMoving) {
  // Letters are reported in upper case, while the brace, the code right after z, is unchanged. The
  // codes of P and H, 80 and 72, are also those of the Down and Up keys, so the menu must tell a
  // typed letter from an arrow. When both buttons arrive together the right one decides, giving
  // 27.
  const std::vector<EndCase> cases = {
      {"Enter", {keys::kEnter}, 13},
      {"Esc", {keys::kEsc}, 27},
      {"left click", {InputEvent::Button(false, true)}, 13},
      {"right click", {InputEvent::Button(true, true)}, 27},
      {"both buttons", {InputEvent::Button(false, true), InputEvent::Button(true, true)}, 27},
      {"p", {Ch('p')}, 80},
      {"P", {Ch('P')}, 80},
      {"h", {Ch('h')}, 72},
      {"z", {Ch('z')}, 'Z'},
      {"brace", {Ch('{')}, '{'},
      {"F1", {keys::F(1)}, 59},
      {"PgDn", {keys::kPgDn}, 81},
  };
  for (int columns : {1, 2, 3}) {
    for (const EndCase& e : cases) {
      HeadlessConsole fresh;
      Toolkit t{fresh.console};
      t.InitToolkit();
      Fill(t, Entries(6, "E"));
      // Entry 2 has an entry above and one below, so a letter wrongly taken for an arrow would
      // change the choice.
      t.MenuChoice = 2;
      fresh.backend.AtNextWait(e.step);
      RunColumnMenu(t, columns, 10, 5);
      EXPECT_EQ(t.LastKey, e.last_key) << e.name << ", " << columns << " columns";
      EXPECT_EQ(t.MenuChoice, 2) << e.name << ", " << columns << " columns";
      // The menu must use up its step; with both buttons pressed, nothing may be left to answer
      // whatever asks next.
      EXPECT_FALSE(fresh.console.KeyWaiting()) << e.name << ", " << columns << " columns";
    }
  }
}

TEST_F(MenuTest, OneColumnMouseSidewaysNeitherMovesNorClicks) {
  SetEntries(Entries(4));
  tk.MenuChoice = 2;
  // Typed ahead so that the mouse already has a position when the menu waits. The later events
  // then count as movement from column 41.
  hc.backend.TypeAhead({InputEvent::MouseTo(41, 13)});
  hc.backend.AtNextWait(InputEvent::MouseTo(44, 13));  // right
  hc.backend.AtNextWait(InputEvent::MouseTo(41, 13));  // left
  hc.backend.AtNextWait(keys::kEnter);
  RunMenu(1, 30, 5);
  EXPECT_EQ(tk.MenuChoice, 2);
  EXPECT_EQ(Clicks(), 1);  // the Enter only
  ExpectCleanEnd();
}

TEST_F(MenuTest, OneColumnArrowsSidewaysClickWithoutMoving) {
  SetEntries(Entries(4));
  tk.MenuChoice = 2;
  hc.backend.AtNextWait(keys::kRight);
  hc.backend.AtNextWait(keys::kLeft);
  hc.backend.AtNextWait(keys::kEnter);
  RunMenu(1, 30, 5);
  EXPECT_EQ(tk.MenuChoice, 2);
  // One click for each sideways key and one for the Enter, although the bar stays put. Sideways
  // mouse movement in one column makes no click.
  EXPECT_EQ(Clicks(), 3);
  ExpectCleanEnd();
}

// The bar goes 2, 3, 4, 3. With two columns of 2 entries the first step down already crosses into
// the second column. Three moves and the button make 4 clicks.
TEST_F(MenuTest, MouseUpAndDownMoveTheBarAndClick) {
  for (int columns : {1, 2}) {
    HeadlessConsole fresh;
    Toolkit t{fresh.console};
    t.InitToolkit();
    Fill(t, Entries(4, "E"));
    t.MenuChoice = 2;
    fresh.backend.TypeAhead({InputEvent::MouseTo(41, 13)});
    fresh.backend.AtNextWait(InputEvent::MouseTo(41, 15));  // down
    fresh.backend.AtNextWait(InputEvent::MouseTo(41, 17));  // down
    fresh.backend.AtNextWait(InputEvent::MouseTo(41, 15));  // up
    fresh.backend.AtNextWait(InputEvent::Button(false, true));
    RunColumnMenu(t, columns, 30, 5);
    EXPECT_EQ(t.MenuChoice, 3) << columns;
    EXPECT_EQ(t.LastKey, 13) << columns;
    EXPECT_EQ(test::Clicks(fresh.backend), 4) << columns;
  }
}

TEST_F(MenuTest, TwoColumnMouseSidewaysJumpsAndClicks) {
  SetEntries(Entries(6));
  tk.MenuChoice = 2;
  hc.backend.TypeAhead({InputEvent::MouseTo(41, 13)});
  hc.backend.AtNextWait(InputEvent::MouseTo(44, 13));  // right
  hc.backend.AtNextWait(keys::kEnter);
  RunMenu(2, 10, 5);
  // Six entries give R = 3, so a move to the right takes entry 2 to 2 + 3 = 5.
  EXPECT_EQ(tk.MenuChoice, 5);
  EXPECT_EQ(Clicks(), 2);
  ExpectCleanEnd();
}

TEST_F(MenuTest, NoClickWhenSoundIsOff) {
  SetEntries(Entries(4));
  tk.SoundOn = 0;
  hc.backend.AtNextWait(keys::kDown);
  hc.backend.AtNextWait(keys::kEnter);
  RunMenu(3, 10, 5);
  EXPECT_EQ(Clicks(), 0);
  // This also shows that both keys were taken, so the silence is not due to unused input.
  ExpectCleanEnd();
}

TEST_F(MenuTest, MenusNestOverABoxAndLeaveItInPlace) {
  tk.BoxLines[1] = "A title";
  tk.ShowLinesBox(30, 2);
  const ScreenMemory with_title = hc.console.Memory();
  SetEntries(Entries(5));
  hc.backend.AtNextWait(keys::kEsc);
  // Called directly and not through RunMenu, because the screen to return to is the one with the
  // title box.
  tk.Menu2Columns(10, 8);
  EXPECT_EQ(tk.LastKey, 27);
  // The title box still holds its saved screen; the menu must take off just its own. That is why
  // ExpectCleanEnd, which wants a depth of 0, does not fit here.
  EXPECT_EQ(tk.ScreenDepth, 1);
  EXPECT_TRUE(hc.console.Memory() == with_title);
}

TEST_F(MenuTest, TwoColumnModePlacesTheBoxByItsRule) {
  SetEntries(Entries(6));  // W = 7
  // Zeros ask for the automatic place.
  ShowMenuAtFirstWait(2, 0, 0);
  EXPECT_EQ(tk.BoxLeft, 35 - 7);
  // The top depends on the number of entries, not on the rows per column: 11 - 3 = 8.
  EXPECT_EQ(tk.BoxTop, 11 - 6 / 2);
}

// Forty-six entries in three columns need two padding entries beyond the
// list's 46; the menu still shows and offers them.
TEST_F(MenuTest, FortySixEntriesInThreeColumnsReachTheLastRow) {
  SetEntries(Entries(46, "C"));  // W = 3
  tk.MenuChoice = 1;
  hc.backend.AtNextWait(keys::kUp);
  hc.backend.AtNextWait(keys::kEnter);
  RunMenu(3, 30, 8);
  // 46 is padded to 48, the next multiple of 3, and 48 / 3 = 16 rows. With the top at row 8 the
  // bottom frame falls on 8 + 16 + 1 = 25, the last row of the screen.
  EXPECT_EQ(tk.ColumnRows, 16);
  EXPECT_EQ(tk.MenuChoice, 48);
  ExpectCleanEnd();

  // The first run emptied BoxLines, so the entries have to be set again.
  SetEntries(Entries(46, "C"));
  tk.MenuChoice = 48;
  ShowMenuAtFirstWait(3, 30, 8);
  const Console& c = hc.console;
  // Separators at 36 and 42 end on row 25 with the frame.
  EXPECT_EQ(CharAt(c, 36, 25), 207);
  EXPECT_EQ(CharAt(c, 42, 25), 207);
  EXPECT_EQ(CharAt(c, 36, 24), 179);
  // The third column starts with entry 2 * 16 + 1 = 33 at column 30 + 2 + 2 * 6 = 44. Entry 46 is
  // 13 rows further down, and the bar on the blank entry 48 lies two rows below that.
  EXPECT_EQ(TextAt(44, 9, 3), "C33");
  EXPECT_EQ(TextAt(44, 22, 3), "C46");
  for (int column = 43; column <= 47; ++column) EXPECT_EQ(AttrAt(c, column, 24), kBarAttr) << column;
}

// A three-column menu too wide for the screen, placed automatically, lies
// partly left of the screen: only its visible part is drawn, in place.
// The automatic place of a wide three-column menu, 39 - (3W + 10) = -31,
// would start it off the screen: it starts at column 1 instead.
TEST_F(MenuTest, MenuLeftOfTheScreenStartsAtItsEdge) {
  std::vector<std::string> entries = Entries(6, "Twenty chars long #");  // W = 20, R = 2
  SetEntries(entries);
  tk.MenuChoice = 1;
  // The -1 asks for the automatic left edge, while the top stays at the given row 8.
  ShowMenuAtFirstWait(3, -1, 8);
  ASSERT_EQ(tk.BoxLeft, 1);
  const Console& c = hc.console;
  // Column k's text starts at L + 2 + k(W + 3); the separators stand between.
  EXPECT_EQ(TextAt(3, 9, 20), entries[0]);
  EXPECT_EQ(TextAt(26, 9, 20), entries[2]);
  EXPECT_EQ(TextAt(49, 10, 20), entries[5]);
  EXPECT_EQ(CharAt(c, 24, 8), 209);
  EXPECT_EQ(CharAt(c, 24, 9), 179);
  EXPECT_EQ(CharAt(c, 24, 11), 207);
  // Nothing of the menu beyond its shadow at column L + 3W + 10 = 71.
  ExpectColumnsUnchanged(72, kScreenColumns);
}


// A menu running off the right edge: its entries are cut at column 80 and
// never wrap onto the next row.
TEST_F(MenuTest, MenuRightOfTheScreenIsClipped) {
  std::vector<std::string> entries = Entries(4, "Twenty chars long #");  // W = 20, R = 2
  SetEntries(entries);
  tk.MenuChoice = 4;
  ShowMenuAtFirstWait(2, 45, 3);
  const Console& c = hc.console;
  // The second column's text starts at 45 + 2 + 23 = 70, so 11 of its 20 characters fit up to
  // column 80.
  EXPECT_EQ(TextAt(70, 4, 11), entries[2].substr(0, 11));
  EXPECT_EQ(TextAt(70, 5, 11), entries[3].substr(0, 11));
  EXPECT_EQ(CharAt(c, 68, 3), 209);
  EXPECT_EQ(CharAt(c, 68, 6), 207);
  // The bar for entry 4 would reach column 90; the part on the screen is drawn in full.
  for (int column = 69; column <= kScreenColumns; ++column) EXPECT_EQ(AttrAt(c, column, 5), kBarAttr) << column;
  // Text or bar that wrapped would show up at the left of the screen, in these columns.
  ExpectColumnsUnchanged(1, 44);
}

}  // namespace
}  // namespace ph
