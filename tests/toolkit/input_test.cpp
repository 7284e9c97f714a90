// Key and mouse input through the headless console.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/headless.h"
#include "toolkit/toolkit.h"

namespace ph {
namespace {

using keys::Ch;

InputEvent LeftDown() { return InputEvent::Button(false, true); }
InputEvent LeftUp() { return InputEvent::Button(false, false); }
InputEvent RightDown() { return InputEvent::Button(true, true); }

class InputTest : public ::testing::Test {
 protected:
  // The first motion report only gives the reference cell: later reports
  // move the pointer by 8 units per cell from it.
  void SetMouseReference() { hc.backend.TypeAhead({InputEvent::MouseTo(41, 13)}); }

  HeadlessConsole hc;
  Toolkit tk{hc.console};
};

struct MoveCase {
  int column, row;
  std::uint8_t expected;
};

TEST_F(InputTest, MovementOfMoreThanOneCellGivesItsDirection) {
  const std::vector<MoveCase> cases = {
      {43, 13, KeyRight}, {39, 13, KeyLeft}, {41, 15, KeyDown}, {41, 11, KeyUp},
      // Diagonals: the vertical test comes later and wins.
      {43, 11, KeyUp},    {39, 15, KeyDown}, {43, 15, KeyDown}, {39, 11, KeyUp},
      {50, 13, KeyRight}, {41, 25, KeyDown},
  };
  for (const MoveCase& c : cases) {
    HeadlessConsole fresh;
    Toolkit t{fresh.console};
    fresh.backend.TypeAhead({InputEvent::MouseTo(41, 13)});
    fresh.backend.AtNextWait(InputEvent::MouseTo(c.column, c.row));
    EXPECT_EQ(t.ReadKeyOrMouse(), c.expected) << "to " << c.column << "," << c.row;
  }
}

TEST_F(InputTest, MovementOfOneCellIsNotYetAMove) {
  // One cell each way lands on the edge of the dead zone (328 / 312, 108 / 92).
  for (auto [column, row] : std::vector<std::pair<int, int>>{{42, 13}, {40, 13}, {41, 14}, {41, 12}, {42, 14}}) {
    HeadlessConsole fresh;
    Toolkit t{fresh.console};
    fresh.backend.TypeAhead({InputEvent::MouseTo(41, 13)});
    fresh.backend.AtNextWait(InputEvent::MouseTo(column, row));
    fresh.backend.AtNextWait(Ch('k'));
    EXPECT_EQ(t.ReadKeyOrMouse(), 'k') << "to " << column << "," << row;
    EXPECT_TRUE(fresh.backend.ScriptDone());
  }
}

TEST_F(InputTest, SecondCellOfAMovementCompletesIt) {
  SetMouseReference();
  hc.backend.AtNextWait(InputEvent::MouseTo(42, 13));
  hc.backend.AtNextWait(InputEvent::MouseTo(43, 13));
  EXPECT_EQ(tk.ReadKeyOrMouse(), KeyRight);
  EXPECT_EQ(tk.MouseX, 336);
  EXPECT_EQ(tk.MouseY, 100);
}

struct PollCase {
  std::string name;
  InputStep step;
  std::uint8_t expected;
};

TEST_F(InputTest, PrecedenceAtTheEndOfThePoll) {
  const std::vector<PollCase> cases = {
      {"left button", {LeftDown()}, KeyMouseLeft},
      {"right button", {RightDown()}, KeyMouseRight},
      {"both buttons", {LeftDown(), RightDown()}, KeyMouseRight},
      {"button and movement", {InputEvent::MouseTo(45, 13), LeftDown()}, KeyMouseLeft},
      {"key and both buttons", {LeftDown(), RightDown(), Ch('q')}, 'q'},
      {"key and movement", {InputEvent::MouseTo(45, 20), Ch('w')}, 'w'},
      {"extended key and button", {LeftDown(), keys::kDown}, 0},
  };
  for (const PollCase& c : cases) {
    HeadlessConsole fresh;
    Toolkit t{fresh.console};
    fresh.backend.TypeAhead({InputEvent::MouseTo(41, 13)});
    fresh.backend.AtNextWait(c.step);
    EXPECT_EQ(t.ReadKeyOrMouse(), c.expected) << c.name;
  }
}

TEST_F(InputTest, OneClickGivesOneCode) {
  hc.backend.AtNextWait(LeftDown());
  EXPECT_EQ(tk.ReadKeyOrMouse(), KeyMouseLeft);
  // Still held at the next read: that read first waits for the release.
  hc.backend.AtNextWait(InputStep{});
  hc.backend.AtNextWait(LeftUp());
  hc.backend.AtNextWait(Ch('x'));
  EXPECT_EQ(tk.ReadKeyOrMouse(), 'x');
  EXPECT_TRUE(hc.backend.ScriptDone());

  hc.backend.AtNextWait(LeftDown());
  EXPECT_EQ(tk.ReadKeyOrMouse(), KeyMouseLeft);
  hc.backend.AtNextWait(InputStep{});
  hc.backend.AtNextWait(LeftUp());
  hc.backend.AtNextWait(LeftDown());
  EXPECT_EQ(tk.ReadKeyOrMouse(), KeyMouseLeft);
  EXPECT_TRUE(hc.backend.ScriptDone());
}

TEST_F(InputTest, HeldButtonWithoutReleaseNeverGivesASecondCode) {
  hc.backend.AtNextWait(LeftDown());
  EXPECT_EQ(tk.ReadKeyOrMouse(), KeyMouseLeft);
  hc.backend.AtNextWait(InputStep{});
  EXPECT_THROW(tk.ReadKeyOrMouse(), ScriptExhausted);
}

TEST_F(InputTest, KeysTypedBeforeTheCallAreDropped) {
  for (bool mouse : {true, false}) {
    HeadlessConsole fresh;
    fresh.SetMouse(mouse);
    Toolkit t{fresh.console};
    fresh.backend.TypeAhead({Ch('a'), keys::kUp, Ch('b')});
    fresh.backend.AtNextWait(Ch('c'));
    EXPECT_EQ(t.ReadKeyOrMouse(), 'c') << "mouse " << mouse;
    EXPECT_FALSE(fresh.console.KeyWaiting());
  }
}

TEST_F(InputTest, ArrowWithoutMouseLeavesItsSecondCodeForTheNextCallToDrop) {
  hc.SetMouse(false);
  hc.console.Mouse().MovePointer(0, 0);
  hc.backend.AtNextWait(keys::kUp);
  EXPECT_EQ(tk.ReadKeyOrMouse(), 0);
  EXPECT_TRUE(hc.console.KeyWaiting());
  hc.backend.AtNextWait(Ch('z'));
  EXPECT_EQ(tk.ReadKeyOrMouse(), 'z');
  // Without a mouse the driver is never touched.
  EXPECT_EQ(hc.console.Mouse().Read().x, 0);
  EXPECT_EQ(hc.console.Mouse().Read().y, 0);
}

TEST_F(InputTest, ArrowWithMouseLeavesItsSecondCodeWaiting) {
  hc.backend.AtNextWait(keys::kRight);
  EXPECT_EQ(tk.ReadKeyOrMouse(), 0);
  EXPECT_EQ(hc.console.ReadKeyByte(), 77);
}

TEST_F(InputTest, ReadPullsThePointerToTheCentre) {
  hc.console.Mouse().MovePointer(10, 10);
  hc.backend.AtNextWait(Ch('a'));
  EXPECT_EQ(tk.ReadKeyOrMouse(), 'a');
  EXPECT_EQ(tk.MouseX, 320);
  EXPECT_EQ(tk.MouseY, 100);
}

TEST_F(InputTest, WaitButtonsUpMakesNoDriverReadWhenNoButtonIsRecorded) {
  hc.console.Mouse().ReportButton(false, true);
  tk.WaitButtonsUp();
  EXPECT_EQ(tk.MouseLeft, 0);  // the held button was never read
}

TEST_F(InputTest, WaitAnyKeyIgnoresMovementsAndConsumesTheWholeKey) {
  const std::vector<PollCase> endings = {
      {"plain key", {Ch('q')}, 0},
      {"extended key", {keys::F(1)}, 0},
      {"left click", {LeftDown()}, 0},
      {"right click", {RightDown()}, 0},
  };
  for (const PollCase& c : endings) {
    HeadlessConsole fresh;
    Toolkit t{fresh.console};
    t.LastKey = 'a';
    fresh.backend.TypeAhead({InputEvent::MouseTo(41, 13), Ch('t')});
    fresh.backend.AtNextWait(InputEvent::MouseTo(45, 13));  // right
    fresh.backend.AtNextWait(InputEvent::MouseTo(45, 5));   // up
    fresh.backend.AtNextWait(c.step);
    t.WaitAnyKey();
    EXPECT_TRUE(fresh.backend.ScriptDone()) << c.name;
    EXPECT_FALSE(fresh.console.KeyWaiting()) << c.name;
    EXPECT_EQ(t.LastKey, KeyNone) << c.name;
  }
}

// A terminal can lose a release. A key typed while the read waits for the
// buttons to go up ends that wait as if they were up, and is the read's
// answer; the release that never came holds nothing afterwards.
TEST_F(InputTest, AKeyEndsTheWaitForALostRelease) {
  hc.backend.AtNextWait(LeftDown());
  EXPECT_EQ(tk.ReadKeyOrMouse(), KeyMouseLeft);
  hc.backend.AtNextWait(InputStep{});
  hc.backend.AtNextWait(Ch('x'));
  EXPECT_EQ(tk.ReadKeyOrMouse(), 'x');
  EXPECT_EQ(tk.MouseLeft, 0);
  hc.backend.AtNextWait(keys::kDown);
  EXPECT_EQ(tk.ReadKeyOrMouse(), 0);  // the next read waits for a key, not for a release
  EXPECT_EQ(hc.console.ReadKeyByte(), 80);
  // A release that turns up late changes nothing; a new click gives one code.
  hc.backend.AtNextWait(LeftUp());
  hc.backend.AtNextWait(LeftDown());
  EXPECT_EQ(tk.ReadKeyOrMouse(), KeyMouseLeft);
  EXPECT_TRUE(hc.backend.ScriptDone());
}

TEST_F(InputTest, AKeyEndsFlushInputsWaitForALostRelease) {
  hc.backend.AtNextWait(LeftDown());
  EXPECT_EQ(tk.ReadKeyOrMouse(), KeyMouseLeft);
  hc.backend.AtNextWait(Ch('x'));
  tk.FlushInput();
  EXPECT_EQ(tk.MouseLeft, 0);
  EXPECT_FALSE(hc.console.KeyWaiting());  // the key ended the wait and was flushed
  EXPECT_TRUE(hc.backend.ScriptDone());
}

// A press and its release that arrive in one read still make one click.
TEST_F(InputTest, APressAndReleaseInOneReadGiveOneClick) {
  for (bool right : {false, true}) {
    hc.backend.AtNextWait(InputStep{InputEvent::Button(right, true), InputEvent::Button(right, false)});
    EXPECT_EQ(tk.ReadKeyOrMouse(), right ? KeyMouseRight : KeyMouseLeft);
    hc.backend.AtNextWait(Ch('k'));
    EXPECT_EQ(tk.ReadKeyOrMouse(), 'k');  // one code: the next read waits for something new
    EXPECT_EQ(tk.MouseLeft, 0);
    EXPECT_EQ(tk.MouseRight, 0);
  }
  EXPECT_TRUE(hc.backend.ScriptDone());
}

// A click made while nothing read the mouse (on the chapter page, say) is
// earlier input, which a wait drops as it drops keys typed before it: the
// next dialog waits for something new.
TEST_F(InputTest, AClickMadeBeforeTheWaitDoesNotAnswerIt) {
  for (bool right : {false, true}) {
    for (bool flush_first : {false, true}) {
      HeadlessConsole fresh;
      fresh.SetMouse(true);
      Toolkit t{fresh.console};
      fresh.backend.TypeAhead({InputEvent::Button(right, true), InputEvent::Button(right, false)});
      fresh.console.KeyWaiting();  // the viewer's key loop took the reports in
      fresh.backend.AtNextWait(Ch('n'));
      if (flush_first) t.FlushInput();
      EXPECT_EQ(t.ReadKeyOrMouse(), 'n') << (right ? "right" : "left") << (flush_first ? ", flushed" : "");
      EXPECT_TRUE(fresh.backend.ScriptDone());
    }
  }
}

// Only the prompt takes pasted text: every other read drops it whole, and
// none of it is ever read as keys.
TEST_F(InputTest, APasteAnywhereButThePromptIsDroppedWhole) {
  for (bool mouse : {true, false}) {
    for (int read = 0; read < 3; ++read) {
      HeadlessConsole fresh;
      fresh.SetMouse(mouse);
      Toolkit t{fresh.console};
      fresh.backend.AtNextWait(InputEvent::Paste("q\r\x1b"));
      fresh.backend.AtNextWait(Ch('k'));
      const std::uint8_t code = read == 0 ? t.ReadKeyOrMouse() : read == 1 ? t.ReadMenuInput() : (t.WaitAnyKey(), t.LastKey);
      if (read < 2) {
        EXPECT_EQ(code, 'k') << "read " << read << ", mouse " << mouse;
      }
      EXPECT_FALSE(fresh.console.PasteWaiting()) << "read " << read << ", mouse " << mouse;
      EXPECT_FALSE(fresh.console.KeyWaiting()) << "read " << read << ", mouse " << mouse;
      EXPECT_TRUE(fresh.backend.ScriptDone()) << "read " << read << ", mouse " << mouse;
    }
  }
}

TEST_F(InputTest, FlushInputDropsKeysAndWaitsForHeldButtons) {
  hc.backend.AtNextWait(LeftDown());
  EXPECT_EQ(tk.ReadKeyOrMouse(), KeyMouseLeft);
  tk.LastKey = 'a';
  hc.backend.TypeAhead({Ch('a'), keys::kUp});
  hc.backend.AtNextWait(LeftUp());
  tk.FlushInput();
  EXPECT_EQ(tk.LastKey, KeyNone);
  EXPECT_EQ(tk.MouseLeft, 0);
  EXPECT_FALSE(hc.console.KeyWaiting());
  EXPECT_TRUE(hc.backend.ScriptDone());
}

}  // namespace
}  // namespace ph
