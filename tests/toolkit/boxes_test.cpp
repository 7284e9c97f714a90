// Framed boxes: measuring and centring BoxLines, placing a box, every cell of
// the drawn box with its shadow and clipping, and ShowMessage's ending key.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless.h"
#include "support/test_support.h"
#include "toolkit/toolkit.h"

namespace ph {
namespace {

// A toolkit with its defaults over a screen with a distinct pattern on every
// row, so that any cell drawn at a wrong place shows.
struct BoxRig {
  // Members are initialised in the order they are declared, so the console exists before the
  // reference to it and before the toolkit that draws on it.
  HeadlessConsole hc;
  Console& console = hc.console;
  Toolkit tk{hc.console};
  BoxRig() {
    // The pattern goes on after this call, so it replaces whatever the start-up leaves on the
    // screen.
    tk.InitToolkit();
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int col = 1; col <= kScreenColumns; ++col) {
        console.MoveCursor(col, row);
        // Row 1 starts with 'C' and row 2 with 'D': each row is the one above shifted by one
        // letter, so a scroll by a single row would change every cell.
        console.WriteCharInPlace(static_cast<std::uint8_t>('A' + (row + col) % 26));
      }
    }
  }
  void SetLines(const std::vector<std::string>& lines) {
    // BoxLines counts from 1, so lines[0] goes to entry 1. Entries past the last given line keep
    // what they held.
    for (std::size_t i = 0; i < lines.size(); ++i) tk.BoxLines[i + 1] = BoxLine(lines[i]);
  }
};

// The screen a box of inner width w and height h at (l, t) leaves, drawn by
// the geometry's rules cell by cell over `before`, keeping only cells that
// lie on the screen. `fore` is the foreground in force when the box starts.
ScreenMemory ExpectedBox(const ScreenMemory& before, const Toolkit& tk, int l, int t, int w, int h,
                         const std::vector<std::string>& lines, int fore) {
  // The layers go on in the order shadow, fill, frame, text, and each overwrites part of the one
  // before. Changing the order would leave blanks over the frame or the text.
  ScreenMemory m = before;
  // Columns and rows count from 1. Cells off the screen are dropped here, so the loops below can
  // run over the whole box without checking its edges.
  auto put = [&m](int col, int row, std::uint8_t c, std::uint8_t a) {
    if (col < 1 || col > kScreenColumns || row < 1 || row > kScreenRows) return;
    std::size_t at = CellOffset(col, row);
    m[at] = c;
    m[at + 1] = a;
  };
  // The shadow is as large as the box but one column right and one row down. For w 50 and h 4 at
  // (13, 9) it covers columns 14 to 67 and rows 10 to 15; after the fill, only column 67 and row
  // 15 of it remain.
  for (int row = t + 1; row <= t + h + 2; ++row)
    for (int col = l + 1; col <= l + w + 4; ++col) put(col, row, ' ', test::Attr(fore, tk.ShadowBack));
  // The outer size is w + 4 by h + 2: a frame column and a blank column on each side of the text,
  // and a frame row above and below. These blanks carry `fore`, not BoxFore.
  for (int row = t; row <= t + h + 1; ++row)
    for (int col = l; col <= l + w + 3; ++col) put(col, row, ' ', test::Attr(fore, tk.BoxBack));
  const std::uint8_t frame = test::Attr(tk.FrameFore, tk.BoxBack);
  // The top and bottom edges stop short of the corners, which get their own characters below.
  for (int col = l + 1; col <= l + w + 2; ++col) put(col, t, 205, frame), put(col, t + h + 1, 205, frame);
  for (int row = t + 1; row <= t + h; ++row) put(l, row, 186, frame), put(l + w + 3, row, 186, frame);
  put(l, t, 201, frame);
  put(l + w + 3, t, 187, frame);
  put(l, t + h + 1, 200, frame);
  put(l + w + 3, t + h + 1, 188, frame);
  // Text starts two columns in and one row down. Only the characters of a line take BoxFore; the
  // cells after a short line keep the colour of the fill.
  for (std::size_t i = 0; i < lines.size(); ++i)
    for (std::size_t j = 0; j < lines[i].size(); ++j)
      put(l + 2 + static_cast<int>(j), t + 1 + static_cast<int>(i), static_cast<std::uint8_t>(lines[i][j]),
          test::Attr(tk.BoxFore, tk.BoxBack));
  return m;
}

// The first wrong cell ends the comparison, so a misplaced box gives one message instead of
// thousands. ASSERT leaves only this function; the calling test goes on.
void ExpectScreen(const Console& console, const ScreenMemory& expected) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenColumns; ++col) {
      std::size_t at = CellOffset(col, row);
      ASSERT_EQ(console.Memory()[at], expected[at]) << "char at column " << col << ", row " << row;
      ASSERT_EQ(console.Memory()[at + 1], expected[at + 1]) << "attribute at column " << col << ", row " << row;
    }
}

// Shows `lines` as a box asked for at (left, top) on the rig's patterned
// screen, and checks that it lands at (box_left, box_top) and that every cell
// of the screen is as the box geometry says.
void ShowAndExpectBox(BoxRig& r, const std::vector<std::string>& lines, int left, int top, int box_left,
                      int box_top) {
  r.SetLines(lines);
  // Taken before the box is drawn, because the expected screen is built on top of it.
  const ScreenMemory before = r.console.Memory();

  r.tk.ShowLinesBox(left, top);

  // A wrong place stops here, before the cell comparison could report it less clearly.
  ASSERT_EQ(r.tk.BoxLeft, box_left);
  ASSERT_EQ(r.tk.BoxTop, box_top);
  // Width and height come from the toolkit's own measurement, so a caller that cares about them
  // has to check them separately. The lines are passed unpadded, which expects them left-aligned.
  ExpectScreen(r.console, ExpectedBox(before, r.tk, box_left, box_top, r.tk.BoxWidth, r.tk.BoxLineCount, lines, 15));
}

// An empty entry before the last filled one still counts: entries 1 and 3 give a count of 3. With
// nothing filled the count is 1, not 0, and the width is 0.
TEST(MeasureBoxLines, CountsToTheLastNonEmptyEntryAndFindsTheWidest) {
  struct Case {
    std::vector<std::pair<int, std::string>> entries;
    int count, width;
  };
  const Case cases[] = {
      {{}, 1, 0},
      {{{1, "abc"}}, 1, 3},
      {{{1, "abc"}, {3, "hello"}}, 3, 5},
      {{{2, "xy"}}, 2, 2},
      {{{46, "last"}}, 46, 4},
      {{{1, std::string(76, 'w')}, {2, "a"}}, 2, 76},
  };
  for (const Case& c : cases) {
    HeadlessConsole hc;
    Toolkit tk(hc.console);
    for (const auto& [index, text] : c.entries) tk.BoxLines[static_cast<std::size_t>(index)] = BoxLine(text);
    tk.MeasureBoxLines();
    EXPECT_EQ(tk.BoxLineCount, c.count) << c.entries.size();
    EXPECT_EQ(tk.BoxWidth, c.width) << c.entries.size();
  }
}

// Short lines are padded to the widest, with the odd blank on the right: "abc" in a width of 8 has
// 5 to spare, 2 before it and 3 after. An empty line becomes all blanks. Values other than 1, such
// as 2, leave the lines alone.
TEST(MeasureBoxLines, CentresOnlyWhenCentreLinesIsOne) {
  struct Case {
    std::uint8_t centre;
    std::vector<std::string> lines, expected;
  };
  const Case cases[] = {
      {1, {"abcde", "ab", "", "abcd"}, {"abcde", " ab  ", "     ", "abcd "}},
      {1, {"abcdefgh", "abc"}, {"abcdefgh", "  abc   "}},
      {0, {"abcde", "ab"}, {"abcde", "ab"}},
      {2, {"abcde", "ab"}, {"abcde", "ab"}},
  };
  for (const Case& c : cases) {
    HeadlessConsole hc;
    Toolkit tk(hc.console);
    tk.CentreLines = c.centre;
    for (std::size_t i = 0; i < c.lines.size(); ++i) tk.BoxLines[i + 1] = BoxLine(c.lines[i]);
    tk.MeasureBoxLines();
    // Padded lines already have the full width, so nothing is left to share out.
    tk.MeasureBoxLines();  // a second run changes nothing
    for (std::size_t i = 0; i < c.expected.size(); ++i)
      EXPECT_EQ(tk.BoxLines[i + 1].Str(), c.expected[i]) << c.lines[i] << " centre " << int(c.centre);
  }
}

// In the plain mode the left column is 38 - width / 2, with two columns 35 - width, with three 29
// - 3 * width. The top is 11 - count / 2, rounding the half down, except with three columns, where
// the given top stays. Results may be off the screen: 45 lines give 11 - 22 = -11.
TEST(PlaceBox, ChoosesThePlaceByTheColumnMode) {
  struct Case {
    std::uint8_t two, three;
    int width, count, given_top;
    int left, top;
  };
  const Case cases[] = {
      {0, 0, 50, 4, 0, 13, 9},
      {0, 0, 51, 5, 0, 13, 9},
      {0, 0, 0, 1, 0, 38, 11},
      {1, 0, 20, 10, 0, 15, 6},
      {1, 0, 7, 45, -3, 28, -11},
      {0, 1, 10, 48, 8, -1, 8},
      {0, 1, 3, 9, 0, 20, 0},
  };
  for (const Case& c : cases) {
    HeadlessConsole hc;
    Toolkit tk(hc.console);
    tk.TwoColumnMode = c.two;
    tk.ThreeColumnMode = c.three;
    tk.BoxWidth = static_cast<std::int16_t>(c.width);
    tk.BoxLineCount = static_cast<std::int16_t>(c.count);
    tk.BoxTop = static_cast<std::int16_t>(c.given_top);
    tk.PlaceBox();
    EXPECT_EQ(tk.BoxLeft, c.left) << c.width << "x" << c.count;
    EXPECT_EQ(tk.BoxTop, c.top) << c.width << "x" << c.count;
  }
}

TEST(ShowLinesBox, FourLinesLongestFiftyAutomaticallyPlaced) {
  BoxRig r;
  const std::vector<std::string> lines = {"first", std::string(50, 'x'), "third line", "4"};
  r.SetLines(lines);
  const ScreenMemory before = r.console.Memory();

  // One coordinate below 1 is enough to have both chosen automatically, so the given row 1 is
  // ignored and the box goes to row 9.
  r.tk.ShowLinesBox(-1, 1);

  EXPECT_EQ(r.tk.BoxLeft, 13);
  EXPECT_EQ(r.tk.BoxTop, 9);
  EXPECT_EQ(r.tk.BoxWidth, 50);
  EXPECT_EQ(r.tk.BoxLineCount, 4);
  ExpectScreen(r.console, ExpectedBox(before, r.tk, 13, 9, 50, 4, lines, 15));
  // The places the geometry names, spelled out.
  const std::uint8_t frame = test::Attr(14, 2), text = test::Attr(15, 2), shadow = test::Attr(15, 0);
  struct Cell {
    int col, row;
    std::uint8_t c, attr;
  };
  // Written as literal numbers, so that an error shared by ExpectedBox and the toolkit would still
  // show. The right frame is at 13 + 50 + 3 = 66 and the bottom one at 9 + 4 + 1 = 14.
  const Cell cells[] = {
      {13, 9, 201, frame},  {66, 9, 187, frame},  {13, 14, 200, frame}, {66, 14, 188, frame},
      {14, 9, 205, frame},  {13, 12, 186, frame}, {66, 12, 186, frame}, {14, 10, ' ', text},
      {15, 10, 'f', text},  {15, 11, 'x', text},  {64, 11, 'x', text},  {65, 11, ' ', text},
      {15, 13, '4', text},  {67, 10, ' ', shadow}, {67, 15, ' ', shadow}, {14, 15, ' ', shadow},
  };
  for (const Cell& c : cells) {
    EXPECT_EQ(CharAt(r.console, c.col, c.row), c.c) << c.col << "," << c.row;
    EXPECT_EQ(AttrAt(r.console, c.col, c.row), c.attr) << c.col << "," << c.row;
  }
  EXPECT_EQ(CharAt(r.console, 67, 9), before[CellOffset(67, 9)]) << "no shadow beside the top edge";
  EXPECT_EQ(CharAt(r.console, 13, 15), before[CellOffset(13, 15)]) << "no shadow below the left edge";
  // One saved screen is outstanding, the one that RestoreScreen would bring back.
  EXPECT_EQ(r.tk.ScreenDepth, 1);
  // The cursor is left one row below the last screen row.
  EXPECT_EQ(r.console.CursorColumn(), 2);
  EXPECT_EQ(r.console.CursorRow(), 26);
}

TEST(ShowLinesBox, DrawsEachShapeAtItsPlace) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;  // entries 1 upwards
    int left, top;                   // given
    int box_left, box_top, width, height;
  };
  // Where either coordinate is 0, both are computed: "abc" asked for at (0, 4) lands at (37, 11).
  // In the last case the shadow ends at column 65 + 11 + 4 = 80 and row 21 + 2 + 2 = 25, so
  // nothing is cut off.
  const Case cases[] = {
      {"all entries empty", {}, 0, 0, 38, 11, 0, 1},
      {"blank middle line", {"one", "", "three"}, 5, 3, 5, 3, 5, 3},
      {"column given, row automatic", {"0123456789"}, 10, 0, 33, 11, 10, 1},
      {"row given, column automatic", {"abc"}, 0, 4, 37, 11, 3, 1},
      {"at the last place that fits", {"wide enough", "x"}, 65, 21, 65, 21, 11, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxRig r;
    ShowAndExpectBox(r, c.lines, c.left, c.top, c.box_left, c.box_top);
    EXPECT_EQ(r.tk.BoxWidth, c.width);
    EXPECT_EQ(r.tk.BoxLineCount, c.height);
  }
}

TEST(ShowLinesBox, UsesTheColourSchemeAndLeavesTheBoxColoursSet) {
  BoxRig r;
  r.tk.BoxFore = 1;
  r.tk.BoxBack = 3;
  r.tk.FrameFore = 12;
  r.tk.ShadowBack = 5;
  // Differs from BoxFore and FrameFore, so the cells that keep the caller's foreground, the shadow
  // and the blank fill, can be told from the others.
  r.console.SetForeground(6);
  r.SetLines({"colours"});
  const ScreenMemory before = r.console.Memory();

  r.tk.ShowLinesBox(20, 5);

  ExpectScreen(r.console, ExpectedBox(before, r.tk, 20, 5, 7, 1, {"colours"}, 6));
  // Text written after the call therefore comes out in the box's own colours.
  EXPECT_EQ(r.console.TextAttribute(), test::Attr(1, 3));
}

// Boxes that do not fit show only their cells on the screen, at their own
// places; the screen never scrolls and nothing lands elsewhere.
// Clipped on the right and at the bottom; one that would start left of the
// screen or above it starts at its edge.
TEST(ShowLinesBox, ABoxThatDoesNotFitIsClippedToTheScreen) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int left, top;
    int box_left, box_top;
  };
  const std::string widest(76, 'm');
  const std::vector<std::string> six = {"r1", "r2", "r3", "r4", "r5", "0123456789"};
  // For the 76-character line the computed column 38 - 38 = 0 becomes 1, and the right frame then
  // falls on column 80. Thirty lines give row 11 - 15 = -4, which becomes 1; the given column 3 is
  // ignored because the row is 0.
  const Case cases[] = {
      {"bottom-right corner", six, 70, 20, 70, 20},
      {"frame on the last row", {"a", "b", "c"}, 30, 21, 30, 21},
      {"right frame in the last column", {"0123456789"}, 67, 3, 67, 3},
      {"a 76-character line", {widest}, 0, 0, 1, 11},
      {"taller than the screen", std::vector<std::string>(30, "tall"), 3, 0, 36, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxRig r;
    ShowAndExpectBox(r, c.lines, c.left, c.top, c.box_left, c.box_top);
  }
}

TEST(DrawBox, TheLargestThreeColumnMenuShowsItsFrameOnTheLastRow) {
  // 46 entries of up to 10 characters: three columns of 16 rows at row 8.
  BoxRig r;
  const ScreenMemory before = r.console.Memory();
  // The inner width is 36 and the left column 20. The bottom frame falls on 8 + 16 + 1 = 25, so
  // only the shadow's bottom row is lost.
  const int width = 3 * 10 + 6, rows = 16, left = 35 - (3 * 10) / 2;

  r.tk.DrawBox(left, 8, width, rows);

  // DrawBox draws no text, hence the empty list of lines.
  ExpectScreen(r.console, ExpectedBox(before, r.tk, left, 8, width, rows, {}, 15));
  EXPECT_EQ(CharAt(r.console, left, 25), 200);
  EXPECT_EQ(CharAt(r.console, left + width + 3, 25), 188);
  EXPECT_EQ(AttrAt(r.console, left + width + 4, 25), 0x0F) << "shadow column down to the last row";
  EXPECT_EQ(r.console.Memory()[0], before[0]) << "the screen did not scroll";
}

TEST(DrawBox, AutomaticThreeColumnPlacementOffTheScreenStartsAtItsEdge) {
  BoxRig r;
  r.tk.ThreeColumnMode = 1;
  // BoxWidth is the width of one menu column here, while DrawBox is given the inner width of the
  // whole box, 42.
  r.tk.BoxWidth = 12;
  const ScreenMemory before = r.console.Memory();

  r.tk.DrawBox(0, 8, 3 * 12 + 6, 16);

  EXPECT_EQ(r.tk.BoxLeft, 1);  // 39 - 46 would start it off the screen
  EXPECT_EQ(r.tk.BoxTop, 8);
  ExpectScreen(r.console, ExpectedBox(before, r.tk, 1, 8, 42, 16, {}, 15));
}

TEST(ShowLinesBox, BoxDrawnAndRemovedLeavesTheScreenAsBefore) {
  BoxRig r;
  // Drawing moves the cursor, so a known position beforehand shows that RestoreScreen puts it back
  // too.
  r.console.MoveCursor(7, 3);
  const ScreenMemory before = r.console.Memory();
  r.SetLines({"a box", "to remove"});

  r.tk.ShowLinesBox(-1, -1);
  r.tk.RestoreScreen();

  EXPECT_EQ(r.console.Memory(), before);
  EXPECT_EQ(r.console.CursorColumn(), 7);
  EXPECT_EQ(r.console.CursorRow(), 3);
  EXPECT_TRUE(r.tk.BoxLines[1].Empty());
}

TEST(ShowMessage, EndsOnTheFirstKeyOrMouseActionAndRemovesTheBox) {
  struct Case {
    const char* name;
    InputStep input;
    std::uint8_t last_key;
  };
  // The first mouse report only sets the reference cell; the second, two cells away, is what
  // counts as a movement.
  const Case cases[] = {
      {"plain key, not upper-cased", {keys::Ch('y')}, 'y'},
      {"Enter", {keys::kEnter}, 13},
      {"mouse right", {InputEvent::MouseTo(40, 12), InputEvent::MouseTo(42, 12)}, KeyRight},
      {"mouse left", {InputEvent::MouseTo(40, 12), InputEvent::MouseTo(38, 12)}, KeyLeft},
      {"mouse down", {InputEvent::MouseTo(40, 12), InputEvent::MouseTo(40, 14)}, KeyDown},
      {"mouse up", {InputEvent::MouseTo(40, 12), InputEvent::MouseTo(40, 10)}, KeyUp},
      {"left button", {InputEvent::Button(false, true)}, KeyMouseLeft},
      {"right button", {InputEvent::Button(true, true)}, KeyMouseRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BoxRig r;
    r.hc.backend.TypeAhead({keys::Ch('z')});  // typed before the box: dropped
    r.hc.backend.AtNextWait(c.input);
    const ScreenMemory before = r.console.Memory();
    r.SetLines({"CANNOT READ FILE: X"});

    r.tk.ShowMessage(-1, 1);

    EXPECT_EQ(r.tk.LastKey, c.last_key);
    EXPECT_EQ(r.console.Memory(), before);
    EXPECT_EQ(r.tk.ScreenDepth, 0);
    EXPECT_TRUE(r.tk.BoxLines[1].Empty());
    EXPECT_TRUE(r.hc.backend.ScriptDone());
  }
}

// The typed call draws what filling BoxLines and the plain call draw, and
// lines left over from an earlier dialog are not shown.
TEST(ShowMessage, TheTypedCallShowsItsLinesAsThePlainCallDoes) {
  BoxRig plain;
  plain.SetLines({"first line", "second"});
  plain.tk.ShowLinesBox(-1, -1);

  BoxRig typed;
  // If this entry survived SetBoxLines, the count would be 3 and the box one row taller than the
  // plain one.
  typed.tk.BoxLines[3] = BoxLine("left over");
  const std::string_view lines[] = {"first line", "second"};
  typed.tk.SetBoxLines(lines);
  typed.tk.ShowLinesBox(-1, -1);
  // Both rigs start from the same pattern, so the whole screens can be compared.
  EXPECT_EQ(typed.console.Memory(), plain.console.Memory());

  BoxRig r;
  r.hc.backend.AtNextWait(keys::Ch('y'));
  const ScreenMemory before = r.console.Memory();
  r.tk.ShowMessage({"first line", "second"});
  EXPECT_EQ(r.tk.LastKey, 'y');
  EXPECT_EQ(r.console.Memory(), before);
  EXPECT_TRUE(r.tk.BoxLines[1].Empty());
}

// An extended key arrives as two bytes, a zero and then its code. ShowMessage takes only the zero,
// so the caller still has to read or drop the second, 59 for F1.
TEST(ShowMessage, AnExtendedKeyEndsItWithZeroAndLeavesItsSecondCode) {
  for (bool mouse : {true, false}) {
    SCOPED_TRACE(mouse ? "with mouse" : "without mouse");
    BoxRig r;
    r.hc.SetMouse(mouse);
    r.hc.backend.AtNextWait({keys::F(1)});
    r.SetLines({"message"});

    r.tk.ShowMessage(1, -1);

    EXPECT_EQ(r.tk.LastKey, 0);
    ASSERT_TRUE(r.console.KeyWaiting());
    EXPECT_EQ(r.console.ReadKeyByte(), 59);
  }
}

TEST(ShowMessage, TheBoxIsOnTheScreenWhileItWaits) {
  HeadlessConsole hc;
  std::string seen;
  // Passes input and sound on to the headless backend and copies a screen row at the first real
  // wait, which is the only moment the box can be seen, since ShowMessage removes it before
  // returning.
  struct Spy : ConsoleBackend {
    HeadlessBackend& inner;
    std::string& seen;
    Spy(HeadlessBackend& i, std::string& s) : inner(i), seen(s) {}
    void Pump(Console& console, int timeout_ms) override {
      // A timeout of 0 is a mere poll and is skipped. The copy comes before the inner call, which
      // may deliver the key that ends the message. A one-line box has its top at row 11, so its
      // text is on row 12.
      if (timeout_ms != 0 && seen.empty()) seen = RowText(console, 12);
      inner.Pump(console, timeout_ms);
    }
    void Pause(Console& console, int ms) override { inner.Pause(console, ms); }
    void ToneOn(int hz) override { inner.ToneOn(hz); }
    void ToneOff() override { inner.ToneOff(); }
    void Bell() override { inner.Bell(); }
    bool BreakRequested() override { return false; }
    bool Monochrome() const override { return false; }
  };
  Spy spy(hc.backend, seen);
  // A second console over the spy; the script still belongs to hc.backend, which the spy forwards
  // to.
  Console console(spy);
  Toolkit tk(console);
  tk.InitToolkit();
  tk.BoxLines[1] = "wait";
  hc.backend.AtNextWait({keys::kEnter});

  tk.ShowMessage(-1, -1);

  EXPECT_NE(seen.find("║ wait ║"), std::string::npos) << seen;
  EXPECT_EQ(tk.LastKey, 13);
}

}  // namespace
}  // namespace ph
