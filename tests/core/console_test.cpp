// The console's screen rules (windows, cursor, colours, control bytes, wrap
// and scroll), its keyboard bytes, tones and Ctrl-Break, over the headless
// backend; and how the headless script delivers its steps.
#include "core/console.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "support/headless.h"

namespace ph {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  HeadlessConsole hc;
  Console& con = hc.console;
  HeadlessBackend& backend = hc.backend;

  std::string Row(int row) { return RowText(con, row); }
};

TEST_F(ConsoleTest, InvalidWindowsAreIgnored) {
  struct Case {
    int l, t, r, b;
  };
  con.SetTextWindow(10, 5, 20, 8);
  for (Case c : {Case{0, 1, 80, 25}, Case{1, 0, 80, 25}, Case{1, 1, 81, 25}, Case{1, 1, 80, 26},
                 Case{20, 5, 19, 8}, Case{10, 8, 20, 7}}) {
    con.SetTextWindow(c.l, c.t, c.r, c.b);
    con.MoveCursor(11, 4);  // valid only in the 11 x 4 window
    EXPECT_EQ(con.CursorColumn(), 11);
    EXPECT_EQ(con.CursorRow(), 4);
  }
  // The following clear blanks the window still in force.
  con.SetForeground(15);
  con.SetBackground(1);
  con.SetTextWindow(1, 1, 81, 25);
  con.ClearWindow();
  EXPECT_EQ(AttrAt(con, 10, 5), 0x1F);
  EXPECT_EQ(AttrAt(con, 20, 8), 0x1F);
  EXPECT_EQ(AttrAt(con, 9, 5), 0x07);
  EXPECT_EQ(AttrAt(con, 10, 9), 0x07);
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(con.CursorRow(), 1);
}

TEST_F(ConsoleTest, MoveCursorOutsideTheWindowIsIgnored) {
  con.SetTextWindow(2, 2, 79, 23);
  con.MoveCursor(5, 6);
  for (auto [c, r] : {std::pair{0, 1}, {1, 0}, {79, 1}, {1, 23}}) {
    con.MoveCursor(c, r);
    EXPECT_EQ(con.CursorColumn(), 5);
    EXPECT_EQ(con.CursorRow(), 6);
  }
  con.MoveCursor(78, 22);
  EXPECT_EQ(con.CursorScreenColumn(), 79);
  EXPECT_EQ(con.CursorScreenRow(), 23);
}

TEST_F(ConsoleTest, ColoursAndBlink) {
  struct Case {
    int fore, back;
    std::uint8_t attribute;
  };
  for (Case c : {Case{15, 1, 0x1F}, Case{0, 15, 0x70}, Case{14, 2, 0x2E}, Case{16 + 0, 15, 0xF0},
                 Case{128 + 0, 7, 0xF0}, Case{31, 9, 0x9F}, Case{7, 8, 0x07}}) {
    con.SetForeground(c.fore);
    con.SetBackground(c.back);
    EXPECT_EQ(con.TextAttribute(), c.attribute) << c.fore << "/" << c.back;
  }
}

TEST_F(ConsoleTest, ControlBytesAndGlyphs) {
  con.WriteText("abc\bX");  // backspace steps left: X over c
  EXPECT_EQ(Row(1).substr(0, 3), "abX");
  con.WriteText("\rZ");  // CR to the left edge
  EXPECT_EQ(Row(1).substr(0, 3), "ZbX");
  con.WriteText("\nQ");  // LF down a row, same column
  EXPECT_EQ(CharAt(con, 2, 2), 'Q');
  con.MoveCursor(1, 3);
  con.WriteText("\b");  // not past the left edge
  EXPECT_EQ(con.CursorColumn(), 1);
  con.WriteText("\a");
  EXPECT_EQ(backend.Bells(), 1);
  EXPECT_EQ(con.CursorColumn(), 1);
  std::string glyphs = {9, 12, 26, 27, 0, 127};
  con.WriteText(glyphs);
  EXPECT_EQ(Row(3).substr(0, 16), "○♀→←" " ⌂");  // tab, form feed, 26, 27, NUL, 127
  EXPECT_EQ(CharAt(con, 1, 3), 9);
  EXPECT_EQ(con.CursorColumn(), 7);
}

TEST_F(ConsoleTest, FullRowWrapsAtOnceAndLineEndAddsAnEmptyRow) {
  con.WriteText(std::string(80, 'x'));
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(con.CursorRow(), 2);
  con.WriteLineEnd();
  EXPECT_EQ(con.CursorRow(), 3);
  EXPECT_EQ(Row(2), std::string(80, ' '));
}

TEST_F(ConsoleTest, BottomRowScrollsTheWindowOnly) {
  con.SetTextWindow(1, 1, 80, 24);
  con.SetBackground(1);
  for (int i = 1; i <= 24; ++i) {
    con.WriteText("line" + std::to_string(i));
    if (i < 24) con.WriteLineEnd();
  }
  con.MoveCursor(1, 25 - 1);
  con.SetTextWindow(1, 25, 80, 25);
  con.WriteText("status");
  con.SetTextWindow(1, 1, 80, 24);
  con.MoveCursor(1, 24);
  con.WriteLineEnd();  // from the bottom row: the window scrolls up
  EXPECT_EQ(Row(1).substr(0, 5), "line2");
  EXPECT_EQ(Row(23).substr(0, 6), "line24");
  EXPECT_EQ(Row(24), std::string(80, ' '));
  EXPECT_EQ(AttrAt(con, 1, 24) & 0x70, 0x10);  // the new row in the current colours
  EXPECT_EQ(Row(25).substr(0, 6), "status");   // outside the window: untouched
}

TEST_F(ConsoleTest, ANarrowWindowWrapsAndScrollsWithinItsColumns) {
  for (int row = 1; row <= 24; ++row) {  // each full row wraps to the next
    con.MoveCursor(1, row);
    con.WriteText(std::string(80, static_cast<char>('a' + row % 26)));
  }
  std::string above = Row(4), below = Row(9);
  con.SetTextWindow(31, 5, 35, 8);  // 5 columns, 4 rows
  con.SetBackground(4);
  con.ClearWindow();
  con.WriteText("12345678");  // wraps to the window's left edge
  EXPECT_EQ(con.CursorColumn(), 4);
  EXPECT_EQ(con.CursorRow(), 2);
  con.WriteText("\rAB\n\n\nC");  // CR to the left edge; the third LF scrolls
  EXPECT_EQ(Row(5).substr(30, 5), "AB8  ");
  EXPECT_EQ(Row(6).substr(30, 5), "     ");
  EXPECT_EQ(Row(7).substr(30, 5), "     ");
  EXPECT_EQ(Row(8).substr(30, 5), "  C  ");
  EXPECT_EQ(AttrAt(con, 33, 8), 0x47);
  for (int row = 5; row <= 8; ++row) {
    EXPECT_EQ(Row(row).substr(0, 30), std::string(30, static_cast<char>('a' + row % 26))) << row;
    EXPECT_EQ(Row(row).substr(35), std::string(45, static_cast<char>('a' + row % 26))) << row;
    EXPECT_EQ(AttrAt(con, 30, row), 0x07) << row;
    EXPECT_EQ(AttrAt(con, 36, row), 0x07) << row;
  }
  EXPECT_EQ(Row(4), above);
  EXPECT_EQ(Row(9), below);
}

TEST_F(ConsoleTest, CharacterInTheBottomRightCellScrollsAtOnce) {
  con.WriteText("top");
  con.MoveCursor(80, 25);
  con.WriteChar('Z');
  EXPECT_EQ(CharAt(con, 80, 24), 'Z');
  EXPECT_EQ(Row(25), std::string(80, ' '));
  EXPECT_EQ(con.CursorColumn(), 1);
  EXPECT_EQ(con.CursorRow(), 25);
  EXPECT_NE(Row(1).substr(0, 3), "top");
}

TEST_F(ConsoleTest, WriteCharInPlaceNeitherWrapsNorScrolls) {
  con.MoveCursor(80, 25);
  con.WriteCharInPlace('Z');
  EXPECT_EQ(CharAt(con, 80, 25), 'Z');
  EXPECT_EQ(con.CursorColumn(), 80);
  EXPECT_EQ(con.CursorRow(), 25);
}

TEST_F(ConsoleTest, ParkedCursorReportsBelowTheScreen) {
  con.SetHardwareCursor(25, 1);
  EXPECT_EQ(con.CursorColumn(), 2);
  EXPECT_EQ(con.CursorRow(), 26);
  EXPECT_FALSE(con.CursorVisible());
  con.SetTextWindow(1, 1, 80, 24);
  con.SetHardwareCursor(25, 1);
  EXPECT_EQ(con.CursorRow(), 26);
}

TEST_F(ConsoleTest, AWriteFromAParkedCursorStaysInsideTheWindow) {
  con.SetTextWindow(10, 5, 20, 8);
  con.SetHardwareCursor(25, 1);  // parked: column 2, row 26 of the screen
  con.WriteChar('Z');
  EXPECT_EQ(CharAt(con, 10, 8), 'Z');
  EXPECT_EQ(CharAt(con, 2, 8), ' ');
}

TEST_F(ConsoleTest, ExtendedKeysReadAsZeroThenScanCode) {
  backend.TypeAhead({keys::kUp, keys::Ch('a')});
  EXPECT_TRUE(con.KeyWaiting());
  EXPECT_EQ(con.ReadKeyByte(), 0);
  EXPECT_TRUE(con.KeyWaiting());  // the held scan code counts as waiting
  EXPECT_EQ(con.ReadKeyByte(), 72);
  EXPECT_EQ(con.ReadKeyByte(), 'a');
  EXPECT_FALSE(con.KeyWaiting());
}

TEST_F(ConsoleTest, TonesBelowNineteenHertzAreIgnoredAndPausesKeepTime) {
  con.ToneOn(18);
  con.PauseMs(5);
  con.ToneOn(19);
  con.PauseMs(7);
  con.ToneOff();
  con.PauseMs(0);
  EXPECT_EQ(backend.Tones(), (std::vector<ToneStep>{{19, 7}}));
  EXPECT_EQ(backend.Now(), 12u);
}

TEST_F(ConsoleTest, BreakEndsWithCaretCAndExitCode255) {
  backend.TypeAhead({keys::Ch('x')});
  backend.RequestBreak();
  try {
    con.ReadKeyByte();
    FAIL() << "no exit";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.code, 255);
    EXPECT_EQ(e.message, "^C\n");
  }
  EXPECT_THROW(con.WriteChar('a'), ProgramExit);
}

// WriteText takes runs of ordinary characters at once; it must leave the
// screen and the cursor exactly as writing the characters one at a time
// does, whatever the window, the cursor (parked outside it included), the
// control bytes and the wrapping and scrolling.
TEST(ConsoleWriteText, AgreesWithOneCharacterAtATime) {
  std::mt19937 random(20261220);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  const std::string plain = "abc \xB3\xDB\x01\x0C\x0E";
  const std::string control = std::string() + char(kBell) + char(kBackStep) + char(kLineFeed) + char(kCarriageReturn);
  // From text thick with control bytes to runs longer than any row.
  const int control_percent[] = {40, 5, 1, 0};
  for (int round = 0; round < 400; ++round) {
    HeadlessConsole by_text;
    HeadlessConsole by_char;
    const int left = pick(1, 80), right = pick(left, 80), top = pick(1, 25), bottom = pick(top, 25);
    const bool parked = pick(0, 3) == 0;
    const int column = pick(1, right - left + 1), row = pick(1, bottom - top + 1);
    std::string text(static_cast<std::size_t>(pick(0, 400)), ' ');
    const int percent = control_percent[round % 4];
    for (char& c : text) {
      const std::string& from = pick(0, 99) < percent ? control : plain;
      c = from[static_cast<std::size_t>(pick(0, static_cast<int>(from.size()) - 1))];
    }
    for (Console* con : {&by_text.console, &by_char.console}) {
      con->SetForeground(round % 16);
      con->SetTextWindow(left, top, right, bottom);
      if (parked)
        con->SetHardwareCursor(25, 0);
      else
        con->MoveCursor(column, row);
    }
    by_text.console.WriteText(text);
    for (char c : text) by_char.console.WriteChar(static_cast<std::uint8_t>(c));
    ASSERT_EQ(by_text.console.Memory(), by_char.console.Memory()) << "round " << round;
    ASSERT_EQ(by_text.console.CursorScreenColumn(), by_char.console.CursorScreenColumn()) << "round " << round;
    ASSERT_EQ(by_text.console.CursorScreenRow(), by_char.console.CursorScreenRow()) << "round " << round;
    ASSERT_EQ(by_text.backend.Bells(), by_char.backend.Bells()) << "round " << round;
  }
}

TEST(ConsoleClearWindow, BlanksTheWindowAndNothingElse) {
  std::mt19937 random(20261221);
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int round = 0; round < 200; ++round) {
    HeadlessConsole hc;
    Console& con = hc.console;
    for (int row = 1; row <= 25; ++row) {
      con.MoveCursor(1, row);
      con.WriteText(std::string(79, static_cast<char>('a' + row % 26)));
    }
    const ScreenMemory before = con.Memory();
    const int left = pick(1, 80), right = pick(left, 80), top = pick(1, 25), bottom = pick(top, 25);
    con.SetBackground(round % 8);
    con.SetTextWindow(left, top, right, bottom);
    con.ClearWindow();
    for (int y = 1; y <= 25; ++y)
      for (int x = 1; x <= 80; ++x) {
        const std::size_t at = static_cast<std::size_t>((y - 1) * 80 + (x - 1)) * 2;
        const bool inside = x >= left && x <= right && y >= top && y <= bottom;
        ASSERT_EQ(con.Memory()[at], inside ? ' ' : before[at]) << round << " " << x << "," << y;
        ASSERT_EQ(con.Memory()[at + 1], inside ? con.TextAttribute() : before[at + 1]) << round << " " << x << "," << y;
      }
  }
}

TEST(HeadlessScript, StepsArriveAtWaitsNotAtKeyTests) {
  HeadlessConsole hc;
  hc.backend.AtNextWait(keys::Ch('a'));
  EXPECT_FALSE(hc.console.KeyWaiting());  // a key test is not a wait
  EXPECT_EQ(hc.console.ReadKeyByte(), 'a');  // a blocking read is
  hc.backend.AtNextWait(keys::Ch('b'));
  hc.console.ToneOn(200);
  hc.console.PauseMs(10);  // a cue playing: nothing arrives
  EXPECT_FALSE(hc.console.KeyWaiting());
  hc.console.ToneOff();
  hc.console.PauseMs(10);  // a silent wait
  EXPECT_TRUE(hc.console.KeyWaiting());
  hc.backend.AtTime(5000, {keys::Ch('c')});
  hc.console.ReadKeyByte();
  EXPECT_EQ(hc.console.ReadKeyByte(), 'c');  // the clock runs on to the timed step
  EXPECT_EQ(hc.backend.Now(), 5000u);
  EXPECT_THROW(hc.console.ReadKeyByte(), ScriptExhausted);
}

}  // namespace
}  // namespace ph
