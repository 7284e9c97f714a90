// The viewer's key loop: each key's effect, the shared codes of letters and
// extended keys, the Ctrl-K and Ctrl-Q pairs, colour wrapping, the sound
// switch, movement across refills, End, keys typed during refills, the empty
// chapter and leaving.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "viewer/key_loop_rig.h"

namespace ph::test {
namespace {

using Steps = std::vector<InputStep>;

constexpr std::uint8_t kCtrlC = 3, kCtrlE = 5, kCtrlF = 6, kCtrlK = 11, kCtrlQ = 17, kCtrlR = 18,
                       kCtrlX = 24;

InputEvent Ctrl(std::uint8_t code) { return InputEvent::Char(code); }

// Each event arrives at its own wait.
Steps Each(std::initializer_list<InputEvent> events) {
  Steps steps;
  for (const InputEvent& e : events) steps.push_back({e});
  return steps;
}

Steps Repeat(const InputEvent& e, int times) { return Steps(static_cast<std::size_t>(times), InputStep{e}); }

Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kKeyHint = "     Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit.";
const std::string kLoading = "                      Loading file, please wait one moment";

bool StartsWith(const std::string& s, const std::string& prefix) { return s.rfind(prefix, 0) == 0; }

// Runs the viewer on a chapter of `lines` numbered lines with `keys` and then Esc.
void RunNumbered(KeyLoopRig& rig, long lines, const Steps& keys) {
  rig.OpenChapter(NumberedLines(lines));
  rig.Script(keys + Each({keys::kEsc}));
  rig.viewer.ShowChapter();
}

bool HelpWasShown(const KeyLoopRig& rig) {
  for (const ScreenMemory& screen : rig.screens_at_waits)
    if (StartsWith(SavedRowText(screen, 2), "║ PAGEHAVEN")) return true;
  return false;
}

struct MoveCase {
  const char* name;
  long lines;
  Steps keys;
  int current_line;
};

class KeyMovement : public ::testing::TestWithParam<MoveCase> {};

TEST_P(KeyMovement, LeavesCurrentLineWhereTheKeyTableSays) {
  const MoveCase& c = GetParam();
  KeyLoopRig rig;
  RunNumbered(rig, c.lines, c.keys);
  EXPECT_EQ(rig.viewer.CurrentLine, c.current_line);
  EXPECT_TRUE(rig.backend.ScriptDone());
}

const InputEvent kF1 = keys::F(1);

INSTANTIATE_TEST_SUITE_P(
    Keys, KeyMovement,
    ::testing::Values(
        MoveCase{"DownArrow", 1000, Each({keys::kDown}), 25},
        MoveCase{"CtrlX", 1000, Each({Ctrl(kCtrlX)}), 25},
        MoveCase{"UpAtTop", 1000, Each({keys::kUp}), 24},
        MoveCase{"UpArrow", 1000, Each({keys::kDown, keys::kDown, keys::kUp}), 25},
        MoveCase{"LetterH", 1000, Each({keys::kDown, keys::kDown, keys::Ch('H')}), 25},
        MoveCase{"LetterLowerH", 1000, Each({keys::kDown, keys::kDown, keys::Ch('h')}), 25},
        MoveCase{"CtrlE", 1000, Each({keys::kDown, keys::kDown, Ctrl(kCtrlE)}), 25},
        MoveCase{"PageDown", 1000, Each({keys::kPgDn}), 47},
        MoveCase{"PageDownNearEnd", 30, Each({keys::kPgDn}), 30},
        MoveCase{"PageUp", 1000, Each({keys::kPgDn, keys::kPgDn, keys::kPgUp}), 47},
        MoveCase{"PageUpAt47", 1000, Each({keys::kPgDn, keys::kPgUp}), 24},
        MoveCase{"PageUpAt48", 1000, Each({keys::kPgDn, keys::kDown, keys::kPgUp}), 25},
        MoveCase{"LetterI", 1000, Each({keys::kPgDn, keys::kPgDn, keys::Ch('i')}), 47},
        MoveCase{"CtrlR", 1000, Each({keys::kPgDn, keys::kPgDn, Ctrl(kCtrlR)}), 47},
        MoveCase{"Home", 1000, Each({keys::kPgDn, keys::kHome}), 24},
        MoveCase{"LetterG", 1000, Each({keys::kPgDn, keys::Ch('g')}), 24},
        MoveCase{"CtrlQThenR", 1000, Each({keys::kPgDn}) + Steps{{Ctrl(kCtrlQ), keys::Ch('r')}}, 24},
        MoveCase{"CtrlQThenCtrlR", 1000, Each({keys::kPgDn}) + Steps{{Ctrl(kCtrlQ), Ctrl(kCtrlR)}}, 24},
        // 1000 lines: the window ends after three forward refills with the
        // last line in slot 100.
        MoveCase{"End", 1000, Each({keys::kEnd}), 100},
        MoveCase{"LetterO", 1000, Each({keys::Ch('o')}), 100},
        MoveCase{"CtrlQThenC", 1000, Steps{{Ctrl(kCtrlQ), keys::Ch('C')}}, 100},
        MoveCase{"CtrlQThenCtrlC", 1000, Steps{{Ctrl(kCtrlQ), Ctrl(kCtrlC)}}, 100},
        MoveCase{"EndShortChapter", 30, Each({keys::kEnd}), 30},
        MoveCase{"CtrlKThenP", 1000, Steps{{Ctrl(kCtrlK), keys::Ch('p')}}, 25},
        MoveCase{"CtrlKThenQ", 1000, Steps{{Ctrl(kCtrlK), keys::Ch('Q')}}, 47},
        MoveCase{"CtrlKThenS", 1000, Steps{{Ctrl(kCtrlK), keys::Ch('s')}}, 24},
        MoveCase{"LetterK", 1000, Each({keys::Ch('k')}), 24},
        MoveCase{"LetterM", 1000, Each({keys::Ch('m')}), 24},
        MoveCase{"CtrlCAlone", 1000, Each({Ctrl(kCtrlC)}), 24},
        MoveCase{"TenLinesUp", 10, Each({keys::kUp}), 10},
        MoveCase{"TenLinesDown", 10, Each({keys::kDown}), 10},
        MoveCase{"TenLinesPageUp", 10, Each({keys::kPgUp}), 10},
        MoveCase{"TenLinesPageDown", 10, Each({keys::kPgDn}), 10},
        MoveCase{"TenLinesHome", 10, Each({keys::kHome}), 10},
        MoveCase{"TenLinesEnd", 10, Each({keys::kEnd}), 10},
        // A pager's keys, on keys that had no command.
        MoveCase{"SpacePagesDown", 1000, Each({keys::Ch(' ')}), 47},
        MoveCase{"SpaceNearEnd", 30, Each({keys::Ch(' ')}), 30},
        MoveCase{"LetterBPagesUp", 1000, Each({keys::kPgDn, keys::kPgDn, keys::Ch('b')}), 47},
        MoveCase{"LetterCapitalB", 1000, Each({keys::kPgDn, keys::Ch('B')}), 24}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyLoop, TenLineChapterShowsAllItsLinesFromTheTop) {
  KeyLoopRig rig;
  RunNumbered(rig, 10, Each({keys::kPgUp}));
  for (int row = 1; row <= 24; ++row) {
    std::string expected = row <= 10 ? "Line " + std::to_string(row) : "";
    expected.resize(80, ' ');
    EXPECT_EQ(RowText(rig.console, row), expected) << row;
  }
}

struct ColourCase {
  const char* name;
  Steps keys;
  std::int16_t text_fore, text_back, bar_fore, bar_back;
};

class ColourKeys : public ::testing::TestWithParam<ColourCase> {};

TEST_P(ColourKeys, StepAndWrapTheColourSettings) {
  const ColourCase& c = GetParam();
  KeyLoopRig rig;
  RunNumbered(rig, 100, c.keys);
  EXPECT_EQ(rig.tk.TextFore, c.text_fore);
  EXPECT_EQ(rig.tk.TextBack, c.text_back);
  EXPECT_EQ(rig.tk.BarFore, c.bar_fore);
  EXPECT_EQ(rig.tk.BarBack, c.bar_back);
  EXPECT_EQ(rig.viewer.CurrentLine, 24);
  // The page and the status line are drawn in the new colours.
  EXPECT_EQ(AttrAt(rig.console, 1, 1), test::Attr(c.text_fore, c.text_back));
  EXPECT_EQ(AttrAt(rig.console, 1, 25), test::Attr(c.bar_fore, c.bar_back));
}

// Defaults: TextFore 15, TextBack 1, BarFore 0, BarBack 15.
INSTANTIATE_TEST_SUITE_P(
    Keys, ColourKeys,
    ::testing::Values(ColourCase{"F3", Each({keys::F(3)}), 15, 0, 0, 15},
                      ColourCase{"Left", Each({keys::kLeft}), 15, 0, 0, 15},
                      ColourCase{"LeftTwiceWraps", Each({keys::kLeft, keys::kLeft}), 15, 15, 0, 15},
                      ColourCase{"F4", Each({keys::F(4)}), 15, 2, 0, 15},
                      ColourCase{"Right", Each({keys::kRight}), 15, 2, 0, 15},
                      ColourCase{"F5", Each({keys::F(5)}), 14, 1, 0, 15},
                      ColourCase{"F6Wraps", Each({keys::F(6)}), 0, 1, 0, 15},
                      ColourCase{"F7", Each({keys::F(7)}), 15, 1, 0, 14},
                      ColourCase{"F8Wraps", Each({keys::F(8)}), 15, 1, 0, 0},
                      ColourCase{"F9Wraps", Each({keys::F(9)}), 15, 1, 15, 15},
                      ColourCase{"F10", Each({keys::F(10)}), 15, 1, 1, 15},
                      // Only the extended keys change colours.
                      ColourCase{"LetterK", Each({keys::Ch('K')}), 15, 1, 0, 15},
                      ColourCase{"LetterM", Each({keys::Ch('M')}), 15, 1, 0, 15}),
    [](const auto& info) { return std::string(info.param.name); });

// Away from the window's edges no refill redraws the status line, so the
// colours seen at the next key come from the colour key itself.
TEST(KeyLoop, StatusColourKeysRedrawTheStatusLineAtOnce) {
  struct Case {
    InputEvent key;
    std::uint8_t attribute;
  };
  for (const Case& c : {Case{keys::F(8), 0x00}, Case{keys::F(9), 0x7F}}) {
    KeyLoopRig rig;
    RunNumbered(rig, 100, Each({keys::kDown, c.key}));
    ASSERT_EQ(rig.screens_at_waits.size(), 3u);
    const ScreenMemory& after = rig.screens_at_waits[2];
    EXPECT_EQ(SavedAttr(after, 6, 25), c.attribute);
    EXPECT_EQ(SavedRowText(after, 25).substr(0, kKeyHint.size()), kKeyHint);
  }
}

TEST(KeyLoop, TSwitchesTheSoundAfterItsClick) {
  struct Case {
    std::uint8_t sound_before;
    std::uint8_t sound_after;
    long clicks;  // T, then Down and Esc
  };
  for (const Case& c : {Case{1, 0, 1}, Case{0, 1, 2}}) {
    KeyLoopRig rig;
    rig.tk.SoundOn = c.sound_before;
    RunNumbered(rig, 100, Each({keys::Ch('t'), keys::kDown}));
    EXPECT_EQ(rig.tk.SoundOn, c.sound_after);
    EXPECT_EQ(rig.Clicks(), c.clicks);
    EXPECT_EQ(rig.viewer.CurrentLine, 25);
  }
}

TEST(KeyLoop, EntryPlaysTheTripleCueAndEachKeyClicksOnce) {
  KeyLoopRig rig;
  RunNumbered(rig, 100, Each({keys::kDown, keys::kPgDn}) + Steps{{Ctrl(kCtrlK), keys::Ch('p')}});
  const std::vector<ToneStep> triple = test::TripleCue();
  const auto& tones = rig.backend.Tones();
  EXPECT_NE(std::search(tones.begin(), tones.end(), triple.begin(), triple.end()), tones.end());
  EXPECT_EQ(rig.Clicks(), 4);  // the second key of Ctrl-K makes no click of its own
  EXPECT_EQ(rig.viewer.CurrentLine, 49);
}

TEST(KeyLoop, LetterPPrintsAndDownArrowMoves) {
  struct Case {
    InputStep keys;
    int jobs;
    int current_line;
  };
  for (const Case& c : {Case{{keys::Ch('p')}, 1, 24}, Case{{keys::Ch('P')}, 1, 24},
                        Case{{keys::kDown}, 0, 25}}) {
    KeyLoopRig rig;
    rig.OpenChapter(NumberedLines(30));
    rig.Script({c.keys});
    if (c.jobs > 0) rig.Script(Each({keys::Ch('y')}));
    rig.Script(Each({keys::kEsc}));
    rig.viewer.ShowChapter();
    EXPECT_EQ(static_cast<int>(rig.printer.finished.size()), c.jobs);
    EXPECT_EQ(rig.viewer.CurrentLine, c.current_line);
    EXPECT_TRUE(rig.backend.ScriptDone());
  }
}

// Slash asks for a search as S does: the prompt comes up, and the find of
// the text typed there is shown.
TEST(KeyLoop, SlashSearchesAsLetterSDoes) {
  for (char key : {'/', 'S'}) {
    SCOPED_TRACE(key);
    KeyLoopRig rig;
    rig.OpenChapter(NumberedLines(100));
    rig.Script(Each({keys::Ch(key)}));
    bool asked = false;
    rig.backend.on_key_read = [&] {
      for (int row = 1; row <= kScreenRows; ++row)
        asked = asked || RowText(rig.console, row).find("What are you looking for?") != std::string::npos;
    };
    rig.Script(Each({keys::Ch('7'), keys::Ch('7'), keys::kEnter, keys::Ch('x'), keys::kEsc}));
    rig.viewer.ShowChapter();
    EXPECT_TRUE(asked);
    EXPECT_EQ(rig.viewer.CurrentLine, 77 + 13);  // stopped at the find: the page ends 13 lines below it
  }
}

// Every way out: the script holds exactly the keys up to the leaving one, so
// a loop that went on would wait for a key that never comes.
TEST(KeyLoop, LeavingKeysCloseTheChapterAndPlayTheFallingCue) {
  const std::vector<std::pair<const char*, InputStep>> cases = {
      {"Esc", {keys::kEsc}},
      {"Q", {keys::Ch('Q')}},
      {"q", {keys::Ch('q')}},
      {"CtrlK X", {Ctrl(kCtrlK), keys::Ch('X')}},
      {"CtrlK x", {Ctrl(kCtrlK), keys::Ch('x')}},
      {"CtrlK CtrlX", {Ctrl(kCtrlK), Ctrl(kCtrlX)}},
      {"CtrlK Esc", {Ctrl(kCtrlK), keys::kEsc}},
      {"CtrlQ Esc", {Ctrl(kCtrlQ), keys::kEsc}},
  };
  for (const auto& [name, step] : cases) {
    SCOPED_TRACE(name);
    KeyLoopRig rig;
    rig.OpenChapter(NumberedLines(100));
    rig.Script({{keys::kDown}, step});
    ASSERT_NO_THROW(rig.viewer.ShowChapter());
    EXPECT_FALSE(rig.book.ChapterText.IsOpen());
    EXPECT_EQ(rig.viewer.CurrentLine, 25);
    EXPECT_TRUE(test::EndsWithCue(rig.backend.Tones(), test::FallCue()));
    EXPECT_FALSE(rig.backend.ToneSounding());
  }
}

TEST(KeyLoop, PageDownIsNotQuitAndDownArrowIsNotPrint) {
  KeyLoopRig rig;
  RunNumbered(rig, 100, Each({keys::kPgDn, keys::kDown}));
  EXPECT_EQ(rig.viewer.CurrentLine, 48);
  EXPECT_TRUE(rig.printer.finished.empty());
  EXPECT_EQ(rig.printer.jobs, 0);
}

TEST(KeyLoop, HelpKeysShowTheHelpScreen) {
  const std::vector<std::pair<const char*, InputStep>> cases = {
      {"F1", {kF1}}, {"J", {keys::Ch('J')}}, {"j", {keys::Ch('j')}}, {"CtrlQ F1", {Ctrl(kCtrlQ), kF1}}};
  for (const auto& [name, step] : cases) {
    SCOPED_TRACE(name);
    KeyLoopRig rig;
    rig.OpenChapter(NumberedLines(100));
    rig.Script({step, {keys::Ch('x')}, {keys::kEsc}});  // x closes the help page
    rig.viewer.ShowChapter();
    EXPECT_TRUE(HelpWasShown(rig));
    EXPECT_EQ(rig.viewer.CurrentLine, 24);
    EXPECT_TRUE(rig.backend.ScriptDone());
  }
}

TEST(KeyLoop, CtrlQThenFSearches) {
  for (InputEvent second : {keys::Ch('F'), keys::Ch('f'), Ctrl(kCtrlF)}) {
    KeyLoopRig rig;
    rig.OpenChapter(NumberedLines(30));
    // An empty search text finds nothing: the scan runs to the chapter's end.
    rig.Script({{Ctrl(kCtrlQ), second}, {keys::kEnter}, {keys::Ch('x')}, {keys::kEsc}});
    rig.viewer.ShowChapter();
    bool nothing_found = false;
    for (const ScreenMemory& screen : rig.screens_at_waits)
      nothing_found = nothing_found || SavedRowText(screen, 25).find("Nothing found.") != std::string::npos;
    EXPECT_TRUE(nothing_found);
    EXPECT_EQ(rig.viewer.CurrentLine, 30);
    EXPECT_TRUE(rig.backend.ScriptDone());
  }
}

// Page Down from 375 draws the page ending at slot 398 and the forward refill
// then puts CurrentLine on the same file line in the new window.
TEST(KeyLoop, PageDownAcrossTheForwardRefill) {
  KeyLoopRig rig;
  RunNumbered(rig, 1000, Repeat(keys::kPgDn, 15) + Repeat(keys::kDown, 6) + Each({keys::kPgDn}));
  ASSERT_GE(rig.lines_at_reads.size(), 2u);
  EXPECT_EQ(rig.lines_at_reads[rig.lines_at_reads.size() - 2], 375);
  EXPECT_EQ(rig.lines_at_reads.back(), 98);
  EXPECT_EQ(rig.viewer.WindowEndLine, 700);
  EXPECT_EQ(rig.viewer.ChapterLines[98], "Line 398");
  EXPECT_EQ(TopLineNumber(rig.console), 375);
  EXPECT_EQ(RowText(rig.console, 24).substr(0, 8), "Line 398");
}

// Starting from file line 398 (slot 98 of the window holding lines 301 to 700).
const Steps kToLine398 = Repeat(keys::kPgDn, 15) + Repeat(keys::kDown, 6) + Each({keys::kPgDn});

TEST(KeyLoop, PageUpAcrossTheBackwardRefill) {
  KeyLoopRig rig;
  RunNumbered(rig, 1000, kToLine398 + Repeat(keys::kPgUp, 2) + Repeat(keys::kUp, 12) + Each({keys::kPgUp}));
  ASSERT_GE(rig.lines_at_reads.size(), 2u);
  EXPECT_EQ(rig.lines_at_reads[rig.lines_at_reads.size() - 2], 40);
  EXPECT_EQ(rig.lines_at_reads.back(), 324);
  EXPECT_EQ(rig.viewer.WindowEndLine, 400);
  EXPECT_EQ(rig.viewer.MoreBefore, 0);
  EXPECT_EQ(TopLineNumber(rig.console), 301);  // slots 1 to 24 of the old window
}

TEST(KeyLoop, UpAcrossTheBackwardRefill) {
  KeyLoopRig rig;
  RunNumbered(rig, 1000, kToLine398 + Repeat(keys::kPgUp, 3) + Repeat(keys::kUp, 6));
  const std::vector<int> tail(rig.lines_at_reads.end() - 4, rig.lines_at_reads.end());
  EXPECT_EQ(tail, (std::vector<int>{26, 25, 324, 323}));
  EXPECT_EQ(rig.viewer.ChapterLines[323], "Line 323");
}

TEST(KeyLoop, EndInALongChapterRefillsUnderTheLoadingMessage) {
  KeyLoopRig rig;
  std::vector<std::string> status_during_refills;
  rig.backend.on_key_test = [&] { status_during_refills.push_back(RowText(rig.console, 25)); };
  RunNumbered(rig, 5000, Each({keys::kEnd}));
  EXPECT_EQ(rig.viewer.LastLine, rig.viewer.CurrentLine);
  EXPECT_EQ(rig.viewer.MoreAfter, 0);
  EXPECT_EQ(TopLineNumber(rig.console), 4977);
  EXPECT_EQ(RowText(rig.console, 24).substr(0, 9), "Line 5000");
  EXPECT_TRUE(StartsWith(RowText(rig.console, 25), kKeyHint));
  // Lines 401 to 5000 are read under the loading message; the refill that
  // meets the end shows the key hint before it tests for typed-ahead keys.
  ASSERT_FALSE(status_during_refills.empty());
  EXPECT_TRUE(StartsWith(status_during_refills.back(), kKeyHint));
}

// Keys typed while End refills the window are dropped; the last byte read
// decides what follows in the same pass.
TEST(KeyLoop, KeysTypedDuringEndsRefills) {
  struct Case {
    const char* name;
    InputStep end_and_typed;
    Steps after;
    bool help_shown;
    std::size_t autoscroll_waits;  // 30 ms each: speed 5
    long clicks;                   // with sound on
  };
  const std::vector<Case> cases = {
      // x and 5 are dropped; 5, read last, starts autoscroll, which Space ends
      // at its first wait.
      {"DigitLast", {keys::kEnd, keys::Ch('x'), keys::Ch('5')}, Each({keys::Ch(' '), keys::kEsc}), false, 1, 3},
      {"DigitNotLast", {keys::kEnd, keys::Ch('5'), keys::Ch('x')}, Each({keys::kEsc}), false, 0, 2},
      {"CapitalJLast", {keys::kEnd, keys::Ch('J')}, Each({keys::Ch(' '), keys::kEsc}), true, 0, 2},
      // The byte is not upper-cased: a small j shows no help.
      {"SmallJLast", {keys::kEnd, keys::Ch('j')}, Each({keys::kEsc}), false, 0, 2},
      {"EscLast", {keys::kEnd, keys::Ch('x'), keys::kEsc}, {}, false, 0, 1},
      {"EscNotLast", {keys::kEnd, keys::kEsc, keys::Ch('x')}, Each({keys::kEsc}), false, 0, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyLoopRig rig;
    rig.OpenChapter(NumberedLines(1000));
    rig.Script(Steps{c.end_and_typed} + c.after);
    ASSERT_NO_THROW(rig.viewer.ShowChapter());
    EXPECT_EQ(HelpWasShown(rig), c.help_shown);
    ASSERT_EQ(rig.silent_pauses.size(), c.autoscroll_waits);
    for (const SilentPause& p : rig.silent_pauses) EXPECT_EQ(p.ms, 30);
    EXPECT_EQ(rig.Clicks(), c.clicks);
    EXPECT_EQ(rig.viewer.CurrentLine, 100);
    EXPECT_FALSE(rig.book.ChapterText.IsOpen());
  }
}

// With the chapter's end already in the window, End reads nothing and
// discards nothing: the keys typed meanwhile are the next passes' keys.
TEST(KeyLoop, KeysTypedDuringAnEndThatReadsNothingAreKept) {
  struct Case {
    const char* name;
    long lines;
    Steps before;
    int current_line;
  };
  const std::vector<Case> cases = {
      {"whole chapter in the window", 300, {}, 254},
      {"end of a long chapter already read", 1000, Each({keys::kEnd}), 54},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeyLoopRig rig;
    RunNumbered(rig, c.lines, c.before + Steps{{keys::kEnd, keys::kPgUp, keys::kPgUp}});
    EXPECT_EQ(rig.viewer.CurrentLine, c.current_line);
    EXPECT_TRUE(rig.backend.ScriptDone());
  }
}

TEST(KeyLoop, EscTypedDuringAPageDownRefillLeaves) {
  KeyLoopRig rig;
  rig.OpenChapter(NumberedLines(1000));
  rig.Script(Repeat(keys::kPgDn, 15) + Repeat(keys::kDown, 6) + Steps{{keys::kPgDn, keys::kEsc}});
  ASSERT_NO_THROW(rig.viewer.ShowChapter());
  EXPECT_EQ(rig.viewer.CurrentLine, 98);
  EXPECT_FALSE(rig.book.ChapterText.IsOpen());
}

TEST(KeyLoop, KeysTypedDuringHomesReloadAreKept) {
  KeyLoopRig rig;
  RunNumbered(rig, 1000, Each({keys::kPgDn}) + Steps{{keys::kHome, keys::kDown, keys::kDown}});
  EXPECT_EQ(rig.viewer.CurrentLine, 26);
}

// An empty chapter has no line to show or move to: every key leaves the page
// blank and CurrentLine at 0.
TEST(KeyLoop, EveryKeyIsSafeInAnEmptyChapter) {
  KeyLoopRig rig;
  rig.OpenChapter("");
  const Steps keys = Each({keys::kUp, keys::kDown, keys::kPgUp, keys::kPgDn, keys::kHome, keys::kEnd,
                           keys::Ch('h'), keys::Ch('i'), keys::Ch('g'), keys::Ch('o'), Ctrl(kCtrlE),
                           Ctrl(kCtrlX), Ctrl(kCtrlR), keys::kLeft, keys::kRight, keys::F(3), keys::F(4),
                           keys::F(5), keys::F(6), keys::F(7), keys::F(8), keys::F(9), keys::F(10),
                           keys::Ch('t'), keys::Ch('t'), keys::Ch('k'), Ctrl(kCtrlC)}) +
                     Steps{{Ctrl(kCtrlQ), keys::Ch('R')}, {Ctrl(kCtrlQ), keys::Ch('C')}, {Ctrl(kCtrlK), keys::Ch('P')}} +
                     Each({keys::Ch('9'), keys::Ch(' ')}) +        // autoscroll, stopped by Space
                     Each({kF1, keys::Ch(' '), keys::Ch('J'), keys::Ch(' ')}) +  // help, closed
                     Each({keys::Ch('P'), keys::Ch('Y')}) +        // print
                     Each({keys::Ch('S'), keys::kEnter, keys::Ch(' ')}) +  // search for nothing
                     Each({keys::kEsc});
  rig.Script(keys);
  ASSERT_NO_THROW(rig.viewer.ShowChapter());
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_EQ(rig.viewer.CurrentLine, 0);
  EXPECT_EQ(rig.viewer.LastLine, 0);
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(RowText(rig.console, row), std::string(80, ' ')) << row;
  for (int read : rig.lines_at_reads) EXPECT_GE(read, 0);
  for (const std::string& job : rig.printer.finished) EXPECT_EQ(job, "");
}

}  // namespace
}  // namespace ph::test
