// The help screen: its framed text in the current colours, its cues, the keys
// and clicks that close it, and the page state it leaves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/key_loop_rig.h"

namespace ph::test {
namespace {

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

std::string PaddedTo(std::string s, std::size_t width) {
  s.resize(width, ' ');
  return s;
}

// The 22 rows inside the frame.
std::vector<std::string> HelpArea() {
  return {" PAGEHAVEN",
          " " + Repeated("_", 31) + " HELP SCREEN " + Repeated("_", 31),
          " The Following keys do:",
          "",
          " [Pg Up], [Pg Dn], [Home], [End], & arrow keys : Scrolling",
          "",
          " [Esc] : To Exit chapter or Exit to DOS",
          "",
          " [F1] : Help, This screen",
          "",
          " [S] : Search for a particular word or phrase",
          "",
          " [P] : Print file to paper",
          "",
          " [F3] through [F10] or Left & Right Arrows : Change colors",
          "",
          " [1] through [9]  Autoscroll at various speeds. (Try it!) Any key to stop",
          "",
          " [T] : Turn off/on sound",
          "",
          "",
          std::string(48, ' ') + "Press any key to continue"};
}

std::vector<std::string> ExpectedHelpScreen() {
  std::vector<std::string> rows;
  rows.push_back("╔" + Repeated("═", 78) + "╗");
  for (const std::string& text : HelpArea()) rows.push_back("║" + PaddedTo(text, 78) + "║");
  rows.push_back("╚" + Repeated("═", 78) + "╝");
  rows.push_back(std::string(80, ' '));
  return rows;
}

struct HelpRig : KeyLoopRig {
  explicit HelpRig(bool mouse = false) : KeyLoopRig(mouse) {
    OpenChapter(NumberedLines(100));
    Load();
  }
};

TEST(HelpScreen, ShowsTheFramedHelpPageInTheTextColours) {
  struct Case {
    std::int16_t fore, back;
  };
  for (const Case& c : {Case{15, 1}, Case{14, 4}, Case{0, 7}}) {
    HelpRig rig;
    rig.tk.TextFore = c.fore;
    rig.tk.TextBack = c.back;
    rig.Script({{keys::Ch('x')}});
    rig.viewer.HelpScreen();
    ASSERT_EQ(rig.screens_at_waits.size(), 1u);
    const ScreenMemory& shown = rig.screens_at_waits[0];
    const std::vector<std::string> expected = ExpectedHelpScreen();
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(SavedRowText(shown, row), expected[row - 1]) << row;
    const std::uint8_t page = test::Attr(c.fore, c.back);
    for (int row = 1; row <= 24; ++row)
      for (int column = 1; column <= 80; ++column) ASSERT_EQ(SavedAttr(shown, column, row), page) << column << "," << row;
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(SavedAttr(shown, column, 25), c.fore) << column;  // black
  }
}

TEST(HelpScreen, FollowsTheColoursChangedInTheViewer) {
  KeyLoopRig rig;
  rig.OpenChapter(NumberedLines(100));
  rig.Script({{keys::F(3)}, {keys::F(5)}, {keys::F(1)}, {keys::Ch('x')}, {keys::kEsc}});
  rig.viewer.ShowChapter();
  ASSERT_EQ(rig.screens_at_waits.size(), 5u);
  const ScreenMemory& help = rig.screens_at_waits[3];
  EXPECT_EQ(SavedRowText(help, 2), ExpectedHelpScreen()[1]);
  EXPECT_EQ(SavedAttr(help, 1, 1), 14);  // TextFore 14 on TextBack 0
  EXPECT_EQ(SavedAttr(help, 3, 2), 14);
}

TEST(HelpScreen, RisingCueOnOpeningAndFallingCueOnClosing) {
  for (std::uint8_t sound : {1, 0}) {
    HelpRig rig;
    rig.tk.SoundOn = sound;
    rig.backend.ClearTones();
    rig.Script({{keys::Ch('x')}});
    rig.viewer.HelpScreen();
    const auto& tones = rig.backend.Tones();
    if (sound == 0) {
      EXPECT_TRUE(tones.empty());
      continue;
    }
    std::vector<ToneStep> rise_then_fall = test::RiseCue();
    for (const ToneStep& step : test::FallCue()) rise_then_fall.push_back(step);
    EXPECT_EQ(tones, rise_then_fall);
  }
}

// Any key or click closes the help page; a mouse movement does not. Each
// script ends with the closing action, so a page that stayed open would wait
// for more, and one closed too early would leave script steps unused.
TEST(HelpScreen, ClosedByAKeyOrAClickButNotByAMovement) {
  struct Case {
    const char* name;
    std::vector<InputStep> steps;
  };
  const std::vector<Case> cases = {
      {"Letter", {{keys::Ch('x')}}},
      {"Esc", {{keys::kEsc}}},
      {"DownArrow", {{keys::kDown}}},
      {"F1", {{keys::F(1)}}},
      {"LeftClick", {{InputEvent::Button(false, true)}}},
      {"RightClick", {{InputEvent::Button(true, true)}}},
      {"MovementThenKey", {{InputEvent::MouseTo(50, 13)}, {keys::Ch('x')}}},
      {"MovementThenClick", {{InputEvent::MouseTo(41, 3)}, {InputEvent::Button(false, true)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HelpRig rig(/*mouse=*/true);
    rig.Script(c.steps);
    ASSERT_NO_THROW(rig.viewer.HelpScreen());
    EXPECT_TRUE(rig.backend.ScriptDone());
    EXPECT_FALSE(rig.console.KeyWaiting());  // an extended key is used up whole
    EXPECT_EQ(rig.tk.LastKey, KeyNone);
  }
}

TEST(HelpScreen, LeavesTheViewerPageState) {
  HelpRig rig;
  rig.viewer.CurrentLine = 60;
  rig.tk.TextFore = 14;
  rig.tk.TextBack = 4;
  rig.tk.LastKey = 'J';
  rig.Script({{keys::Ch('x')}});
  rig.viewer.HelpScreen();
  EXPECT_EQ(rig.viewer.CurrentLine, 60);
  EXPECT_EQ(rig.viewer.ChapterLines[60], "Line 60");
  EXPECT_EQ(rig.tk.LastKey, KeyNone);
  EXPECT_FALSE(rig.console.CursorVisible());
  EXPECT_EQ(rig.console.TextAttribute(), 0x4E);
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(RowText(rig.console, row), std::string(80, ' ')) << row;
    EXPECT_EQ(AttrAt(rig.console, 80, row), 0x4E) << row;
  }
  EXPECT_EQ(RowText(rig.console, 25).substr(0, 75),
            "     Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit. ");
  // The text window is the page: rows 1 to 24 of the whole width.
  rig.console.MoveCursor(80, 24);
  EXPECT_EQ(rig.console.CursorScreenColumn(), 80);
  EXPECT_EQ(rig.console.CursorScreenRow(), 24);
  rig.console.MoveCursor(1, 25);
  EXPECT_EQ(rig.console.CursorScreenRow(), 24);
  rig.console.MoveCursor(1, 1);
  EXPECT_EQ(rig.console.CursorScreenRow(), 1);
}

// In the key loop: the closing key does nothing else, Esc does not leave the
// viewer, and keys typed before the page appeared do not close it.
TEST(HelpScreen, TheClosingKeyIsUsedUpInTheViewer) {
  struct Case {
    const char* name;
    std::vector<InputStep> steps;
    int current_line;
  };
  const std::vector<Case> cases = {
      // A second code 80 left waiting would be read as P and ask to print.
      {"ClosedByDownArrow", {{keys::F(1)}, {keys::kDown}, {keys::kEsc}}, 24},
      {"ClosedByEsc", {{keys::F(1)}, {keys::kEsc}, {keys::kDown}, {keys::kEsc}}, 25},
      {"TypedAheadIsDropped", {{keys::F(1), keys::Ch('x')}, {keys::kDown}, {keys::kEsc}}, 24},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyLoopRig rig;
    rig.OpenChapter(NumberedLines(100));
    rig.Script(c.steps);
    ASSERT_NO_THROW(rig.viewer.ShowChapter());
    EXPECT_TRUE(rig.backend.ScriptDone());
    EXPECT_EQ(rig.viewer.CurrentLine, c.current_line);
    EXPECT_EQ(rig.printer.jobs, 0);
    // The page is back after the help page closed.
    EXPECT_EQ(TopLineNumber(rig.console), c.current_line - 23);
  }
}

}  // namespace
}  // namespace ph::test
