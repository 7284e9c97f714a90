// The toolkit's state: its defaults, clearing the screen, the parked cursor,
// the video segment and the shutdown screen.
#include <gtest/gtest.h>

#include "support/headless.h"
#include "toolkit/toolkit.h"

namespace ph {
namespace {

// Every cell of the screen holds a blank in `attribute`.
void ExpectBlankScreen(const Console& console, std::uint8_t attribute) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int col = 1; col <= kScreenColumns; ++col) {
      // ASSERT_ in a void helper returns from the helper alone, so the first wrong cell is
      // reported instead of up to 2000, and the calling test still runs its remaining checks.
      ASSERT_EQ(CharAt(console, col, row), ' ') << col << "," << row;
      ASSERT_EQ(AttrAt(console, col, row), attribute) << col << "," << row;
    }
}

// Leaves text on the screen, the cursor away from column 1, row 1 and the attribute at 0x64
// (background 6, foreground 4), so a clear that skips any of these shows up in the checks that
// follow.
void Scribble(Console& console) {
  console.SetForeground(4);
  console.SetBackground(6);
  console.MoveCursor(10, 5);
  console.WriteText("scribble");
}

TEST(InitToolkit, GivesEveryDefaultAndClearsWhiteOnBlue) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  Scribble(hc.console);
  // Each value set here and below differs from the default expected later (no colour defaults to
  // 7), so a setting that InitToolkit leaves alone fails its row in the table.
  tk.TextFore = tk.TextBack = tk.BoxFore = tk.BoxBack = 7;
  tk.BarFore = tk.BarBack = tk.FrameFore = tk.ShadowBack = 7;
  tk.SoundOn = 0;
  tk.CentreLines = tk.TwoColumnMode = tk.ThreeColumnMode = 1;
  tk.ScreenDepth = 3;
  for (int i = 1; i <= kBoxLineSlots; ++i) tk.BoxLines[i] = "entry";

  tk.InitToolkit();

  struct Setting {
    const char* name;
    int value;
    int expected;
  };
  // The table copies the values as it is built, so it has to come after InitToolkit.
  const Setting settings[] = {
      {"TextFore", tk.TextFore, 15},       {"TextBack", tk.TextBack, 1},
      {"BoxFore", tk.BoxFore, 15},         {"BoxBack", tk.BoxBack, 2},
      {"BarFore", tk.BarFore, 0},          {"BarBack", tk.BarBack, 15},
      {"FrameFore", tk.FrameFore, 14},     {"ShadowBack", tk.ShadowBack, 0},
      {"SoundOn", tk.SoundOn, 1},          {"CentreLines", tk.CentreLines, 0},
      {"TwoColumnMode", tk.TwoColumnMode, 0}, {"ThreeColumnMode", tk.ThreeColumnMode, 0},
      {"ScreenDepth", tk.ScreenDepth, 0},
  };
  for (const Setting& s : settings) EXPECT_EQ(s.value, s.expected) << s.name;
  for (int i = 1; i <= kBoxLineSlots; ++i) EXPECT_TRUE(tk.BoxLines[i].Empty()) << i;
  // The background is in the high four bits and the foreground in the low four: 1 * 16 + 15 =
  // 0x1F.
  EXPECT_EQ(hc.console.TextAttribute(), 0x1F);
  ExpectBlankScreen(hc.console, 0x1F);
  EXPECT_EQ(hc.console.CursorColumn(), 1);
  EXPECT_EQ(hc.console.CursorRow(), 1);
}

TEST(InitToolkit, HidesThePointerOnlyWhenAMouseIsThere) {
  for (bool mouse : {true, false}) {
    HeadlessConsole hc;
    hc.SetMouse(mouse);
    Toolkit tk(hc.console);
    tk.InitToolkit();
    EXPECT_EQ(hc.console.Mouse().PointerHidden(), mouse) << "mouse " << mouse;
    ExpectBlankScreen(hc.console, 0x1F);
  }
}

TEST(ClearAll, ClearsTheWholeScreenInTheCurrentTextColours) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  tk.InitToolkit();
  Scribble(hc.console);
  // With a small window current, a clear confined to it would leave cells such as column 1, row 1
  // at 0x1F instead of 0x4E (4 * 16 + 14).
  hc.console.SetTextWindow(5, 5, 20, 10);
  tk.TextFore = 14;
  tk.TextBack = 4;

  tk.ClearAll();

  ExpectBlankScreen(hc.console, 0x4E);
  // Screen coordinates are needed here: window coordinates would also read 1, 1 at the corner of
  // the old window, which is screen column 5, row 5.
  EXPECT_EQ(hc.console.CursorScreenColumn(), 1);
  EXPECT_EQ(hc.console.CursorScreenRow(), 1);
  // The window is the whole screen again: the bottom-right cell is reachable.
  hc.console.MoveCursor(80, 25);
  EXPECT_EQ(hc.console.CursorScreenColumn(), 80);
  EXPECT_EQ(hc.console.CursorScreenRow(), 25);
}

TEST(ParkCursor, ReportsThePlaceBelowTheScreenAndKeepsWindowAndColours) {
  struct Case {
    int bottom;  // the window runs from column 1, row 1 to column 80, this row
  };
  // Row 26 is expected for both heights, so the parked row is not the window's bottom plus one,
  // which would be 25 for the shorter window.
  for (Case c : {Case{25}, Case{24}}) {
    HeadlessConsole hc;
    Toolkit tk(hc.console);
    hc.console.SetTextWindow(1, 1, 80, c.bottom);
    hc.console.SetForeground(3);
    hc.console.SetBackground(5);
    hc.console.MoveCursor(7, 7);
    const std::uint8_t attribute = hc.console.TextAttribute();

    tk.ParkCursor();

    EXPECT_EQ(hc.console.CursorColumn(), 2) << c.bottom;
    EXPECT_EQ(hc.console.CursorRow(), 26) << c.bottom;
    EXPECT_FALSE(hc.console.CursorVisible()) << c.bottom;
    EXPECT_EQ(hc.console.TextAttribute(), attribute) << c.bottom;
    hc.console.MoveCursor(80, c.bottom);
    EXPECT_EQ(hc.console.CursorScreenRow(), c.bottom) << "window kept";
  }
}

TEST(ShutDown, LeavesABlankWhiteOnBlackScreenAndExitsWithZero) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  tk.InitToolkit();
  // Neither these colours nor Scribble's give 0x0F, so ShutDown has to choose white on black
  // itself.
  tk.TextFore = 2;
  tk.TextBack = 6;
  Scribble(hc.console);
  hc.console.SetTextWindow(3, 3, 30, 12);

  try {
    tk.ShutDown();
    // Reached only if ShutDown returns; it normally leaves by throwing ProgramExit, and catching
    // that lets the final screen be checked below.
    FAIL() << "ShutDown returned";
  } catch (const ProgramExit& exit) {
    EXPECT_EQ(exit.code, 0);
    EXPECT_EQ(exit.message, "");
  }
  ExpectBlankScreen(hc.console, 0x0F);
}

}  // namespace
}  // namespace ph
