// Autoscroll on the virtual clock: the waits of each speed, speed changes on
// the fly, the keys that end it, the refill inside it and the chapter's end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/key_loop_rig.h"

namespace ph::test {
namespace {

// Consecutive waits on the same line at the same length, as one run.
struct WaitRun {
  int line;
  int ms;
  int count;
  bool operator==(const WaitRun&) const = default;
};

std::ostream& operator<<(std::ostream& os, const WaitRun& r) {
  return os << "{line " << r.line << ", " << r.ms << " ms x" << r.count << "}";
}

std::vector<WaitRun> Runs(const std::vector<SilentPause>& pauses) {
  std::vector<WaitRun> runs;
  for (const SilentPause& p : pauses) {
    if (!runs.empty() && runs.back().line == p.current_line && runs.back().ms == p.ms)
      ++runs.back().count;
    else
      runs.push_back({p.current_line, p.ms, 1});
  }
  return runs;
}

// A chapter loaded and shown at its first page, sound off so that only the
// autoscroll waits take time.
struct ScrollRig : KeyLoopRig {
  explicit ScrollRig(long lines) {
    tk.SoundOn = 0;
    OpenChapter(NumberedLines(lines));
    Load();
  }
  void Scroll(std::uint8_t digit) {
    tk.LastKey = digit;
    viewer.AutoScroll();
  }
};

// Speed 9 from line 370 of a 1000-line chapter until a key at 150 ms: ten
// 2 ms waits per line, the forward refill after line 375 going on at the same
// file line in slot 76 of the new window, and the key after five waits of
// line 378.
std::vector<WaitRun> RunAcrossTheRefill() {
  return {{371, 2, 10}, {372, 2, 10}, {373, 2, 10}, {374, 2, 10}, {375, 2, 10},
          {76, 2, 10},  {77, 2, 10},  {78, 2, 5}};
}

struct SpeedCase {
  char digit;
  int delay_ms;
};

class AutoScrollSpeed : public ::testing::TestWithParam<SpeedCase> {};

// A key arriving just after the second line's waits ends autoscroll in the
// third line's first wait.
TEST_P(AutoScrollSpeed, MovesOneLinePerTenWaits) {
  const SpeedCase& c = GetParam();
  ScrollRig rig(1000);
  rig.backend.AtTime(static_cast<std::uint64_t>(20 * c.delay_ms + 1), {keys::Ch(' ')});
  rig.Scroll(static_cast<std::uint8_t>(c.digit));
  EXPECT_EQ(Runs(rig.silent_pauses),
            (std::vector<WaitRun>{{25, c.delay_ms, 10}, {26, c.delay_ms, 10}, {27, c.delay_ms, 1}}));
  EXPECT_EQ(rig.backend.Now(), static_cast<std::uint64_t>(21 * c.delay_ms));
  EXPECT_EQ(rig.viewer.CurrentLine, 27);
  EXPECT_EQ(rig.viewer.ScrollDelay, c.delay_ms);
  EXPECT_EQ(rig.tk.LastKey, KeyNone);
  EXPECT_FALSE(rig.console.KeyWaiting());  // the Space was used up
}

INSTANTIATE_TEST_SUITE_P(Digits, AutoScrollSpeed,
                         ::testing::Values(SpeedCase{'1', 500}, SpeedCase{'2', 250}, SpeedCase{'3', 120},
                                           SpeedCase{'4', 60}, SpeedCase{'5', 30}, SpeedCase{'6', 15},
                                           SpeedCase{'7', 8}, SpeedCase{'8', 4}, SpeedCase{'9', 2}),
                         [](const auto& info) { return std::string(1, info.param.digit); });

TEST(AutoScroll, EachLineClicksWhileSoundIsOn) {
  ScrollRig rig(1000);
  rig.tk.SoundOn = 1;
  // Lines at 0, 5010 and 10020 ms (each click takes 10 ms); the key is seen
  // in the third line's waits.
  rig.backend.AtTime(12345, {keys::Ch(' ')});
  rig.Scroll('1');
  EXPECT_EQ(rig.viewer.CurrentLine, 27);
  EXPECT_EQ(rig.Clicks(), 3);
  EXPECT_EQ(rig.backend.Now(), 12530u);
}

// A new speed takes effect from the line after the current one; no line is
// skipped or repeated.
TEST(AutoScroll, ADigitChangesTheSpeedOnTheFly) {
  struct Case {
    InputEvent key;
    int new_delay;
    std::vector<WaitRun> runs;
  };
  const std::vector<Case> cases = {
      {keys::Ch('5'), 30, {{25, 500, 10}, {26, 500, 4}, {27, 30, 10}, {28, 30, 10}, {29, 30, 10}, {30, 30, 4}}},
      // Alt+M: an extended key whose second code is the digit 2.
      {InputEvent::Scan('2'), 250, {{25, 500, 10}, {26, 500, 4}, {27, 250, 4}}},
  };
  for (const Case& c : cases) {
    ScrollRig rig(1000);
    rig.backend.AtTime(7000, {c.key});
    rig.backend.AtTime(8000, {keys::Ch(' ')});
    rig.Scroll('1');
    EXPECT_EQ(Runs(rig.silent_pauses), c.runs);
    EXPECT_EQ(rig.viewer.ScrollDelay, c.new_delay);
    EXPECT_EQ(rig.tk.LastKey, KeyNone);
  }
}

// The key that ends autoscroll is used up whole and does nothing else; the
// key loop then waits for a new key (the Esc after it).
TEST(AutoScroll, AnyOtherKeyEndsItAndIsDropped) {
  const std::vector<std::pair<const char*, InputEvent>> cases = {
      {"Space", keys::Ch(' ')},
      {"Esc", keys::kEsc},
      {"LetterQ", keys::Ch('q')},
      {"DownArrow", keys::kDown},  // a second code 80 left over would print
      {"F1", keys::F(1)},
  };
  for (const auto& [name, key] : cases) {
    SCOPED_TRACE(name);
    KeyLoopRig rig;
    rig.tk.SoundOn = 0;
    rig.OpenChapter(NumberedLines(1000));
    rig.Script({{keys::Ch('1')}});
    rig.backend.AtTime(5001, {key});
    rig.backend.AtTime(6000, {keys::kEsc});
    ASSERT_NO_THROW(rig.viewer.ShowChapter());
    EXPECT_EQ(rig.viewer.CurrentLine, 26);
    EXPECT_EQ(rig.console.QueuedKeys(), 0u);
    EXPECT_FALSE(rig.console.KeyWaiting());
    EXPECT_EQ(rig.printer.jobs, 0);
    EXPECT_TRUE(rig.backend.ScriptDone());
    EXPECT_EQ(rig.lines_at_reads, (std::vector<int>{24, 26}));  // the '1' and the Esc
  }
}

TEST(AutoScroll, AltNInTheKeyLoopStartsSpeedOne) {
  KeyLoopRig rig;
  rig.tk.SoundOn = 0;
  rig.OpenChapter(NumberedLines(100));
  rig.Script({{InputEvent::Scan('1')}});
  rig.backend.AtTime(100, {keys::Ch(' '), keys::kEsc});
  rig.viewer.ShowChapter();
  EXPECT_EQ(Runs(rig.silent_pauses), (std::vector<WaitRun>{{25, 500, 1}}));
}

TEST(AutoScroll, AKeyAlreadyPendingEndsItBeforeAnyLineMoves) {
  KeyLoopRig rig;
  rig.OpenChapter(NumberedLines(100));
  rig.Script({{keys::Ch('3'), keys::Ch('x')}, {keys::kEsc}});
  rig.viewer.ShowChapter();
  EXPECT_TRUE(rig.silent_pauses.empty());
  EXPECT_EQ(rig.viewer.CurrentLine, 24);
}

// The forward refill runs inside autoscroll, which goes on at once on the
// same file line in the new window.
TEST(AutoScroll, RefillsTheWindowPastSlot375) {
  ScrollRig rig(1000);
  rig.viewer.CurrentLine = 370;
  rig.backend.AtTime(150, {keys::Ch(' ')});  // speed 9: a line every 20 ms
  rig.Scroll('9');
  EXPECT_EQ(Runs(rig.silent_pauses), RunAcrossTheRefill());
  EXPECT_EQ(rig.viewer.WindowEndLine, 700);
  EXPECT_EQ(rig.viewer.ChapterLines[76], "Line 376");
  EXPECT_EQ(TopLineNumber(rig.console), 355);
  EXPECT_EQ(RowText(rig.console, 24).substr(0, 8), "Line 378");
}

// A key typed while the refill inside autoscroll reads the file is dropped
// by the refill, byte by byte, and its last byte stays in LastKey: autoscroll
// goes on at its speed. When a later key comes during a wait, that byte
// decides: a digit sets the speed and the later key is read and used up; any
// other byte ends autoscroll with the later key unread, for the key loop.
TEST(AutoScroll, AKeyTypedDuringItsRefillDecidesWhatTheNextKeyDoes) {
  struct Case {
    const char* name;
    InputStep typed;
    int delay_after;
    bool later_key_left;
  };
  const std::vector<Case> cases = {
      {"nothing", {}, 2, false},
      {"a letter", {keys::Ch('x')}, 2, true},
      {"a digit", {keys::Ch('5')}, 30, false},
      {"a digit, then a letter", {keys::Ch('5'), keys::Ch('x')}, 2, true},
      {"an arrow: its second code", {keys::kDown}, 2, true},
      {"Alt+M: its second code is a digit", {InputEvent::Scan('2')}, 250, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScrollRig rig(1000);
    rig.viewer.CurrentLine = 370;
    bool typed = c.typed.empty();
    rig.backend.on_key_test = [&] {
      if (typed || RowText(rig.console, 25).find("Loading file") == std::string::npos) return;
      rig.backend.TypeAhead(c.typed);
      typed = true;
    };
    rig.backend.AtTime(150, {keys::kPgDn});  // speed 9: a line every 20 ms
    rig.Scroll('9');
    EXPECT_TRUE(typed);
    EXPECT_EQ(Runs(rig.silent_pauses), RunAcrossTheRefill());
    EXPECT_EQ(rig.viewer.ScrollDelay, c.delay_after);
    EXPECT_EQ(rig.tk.LastKey, KeyNone);
    ASSERT_EQ(rig.console.KeyWaiting(), c.later_key_left);
    if (c.later_key_left) {
      EXPECT_EQ(rig.console.ReadKeyByte(), 0);
      EXPECT_EQ(rig.console.ReadKeyByte(), 81);
    }
  }
}

// At the end of a chapter each line step goes one past LastLine and the page
// drawing brings it back: the last page stays, redrawn with a click.
TEST(AutoScroll, TheLastPageStaysInPlaceWithAClickPerStep) {
  ScrollRig rig(30);
  rig.tk.SoundOn = 1;
  rig.backend.AtTime(295, {keys::Ch(' ')});  // a step every 30 ms: 10 ms click, 20 ms of waits
  rig.Scroll('9');
  EXPECT_EQ(Runs(rig.silent_pauses),
            (std::vector<WaitRun>{{25, 2, 10}, {26, 2, 10}, {27, 2, 10}, {28, 2, 10}, {29, 2, 10},
                                  {30, 2, 10 + 10 + 10 + 10 + 8}}));
  EXPECT_EQ(rig.Clicks(), 10);
  EXPECT_EQ(rig.viewer.CurrentLine, 30);
  EXPECT_EQ(TopLineNumber(rig.console), 7);
  EXPECT_EQ(RowText(rig.console, 24).substr(0, 7), "Line 30");
}

}  // namespace
}  // namespace ph::test
