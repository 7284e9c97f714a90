// The mouse wheel in a chapter: a notch is three Up or Down arrow keys read
// by the key loop, with every click, redraw and refill of theirs; a burst
// survives the refills that drop typed-ahead keys; a notch ends autoscroll;
// and the chapter's dialogs ignore it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "viewer/key_loop_rig.h"

namespace ph::test {
namespace {

using Steps = std::vector<InputStep>;

const InputEvent kNotchUp = InputEvent::WheelUp();
const InputEvent kNotchDown = InputEvent::WheelDown();

Steps Repeat(const InputEvent& e, int times) { return Steps(static_cast<std::size_t>(times), InputStep{e}); }
Steps Each(std::initializer_list<InputEvent> events) {
  Steps steps;
  for (const InputEvent& e : events) steps.push_back({e});
  return steps;
}
Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Outcome {
  int current_line;
  std::int64_t window_end;
  ScreenMemory screen;
  std::vector<ToneStep> tones;
  std::vector<ScreenMemory> screens_at_waits;
};

// The viewer on a numbered chapter with a mouse, `keys` and then Esc.
Outcome ViewWith(long lines, const Steps& keys) {
  KeyLoopRig rig(true);
  rig.OpenChapter(NumberedLines(lines));
  rig.Script(keys + Each({keys::kEsc}));
  rig.viewer.ShowChapter();
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_FALSE(rig.console.Mouse().WheelPending());
  return {rig.viewer.CurrentLine, rig.viewer.WindowEndLine, rig.console.Memory(), rig.backend.Tones(),
          rig.screens_at_waits};
}

void ExpectSame(const Outcome& wheel, const Outcome& keys) {
  EXPECT_EQ(wheel.current_line, keys.current_line);
  EXPECT_EQ(wheel.window_end, keys.window_end);
  EXPECT_TRUE(wheel.screen == keys.screen) << "the screens differ";
  EXPECT_EQ(wheel.tones, keys.tones);
}

const Steps kToLine374 = Repeat(keys::kPgDn, 15) + Repeat(keys::kDown, 5);  // CurrentLine 374

// Each notch against the arrow keys it stands for, typed as they would reach
// the same passes: together where no refill comes between them, one per wait
// where a refill would drop the ones typed ahead.
TEST(WheelInAChapter, ANotchIsThreeArrowKeys) {
  struct Case {
    const char* name;
    long lines;
    Steps before;
    InputEvent notch;
    Steps arrows;
    int current_line;
  };
  const InputStep down3{keys::kDown, keys::kDown, keys::kDown};
  const InputStep up3{keys::kUp, keys::kUp, keys::kUp};
  const std::vector<Case> cases = {
      {"down", 1000, Repeat(keys::kPgDn, 2), kNotchDown, {down3}, 73},
      {"up", 1000, Repeat(keys::kPgDn, 2), kNotchUp, {up3}, 67},
      {"up on the first page", 1000, {}, kNotchUp, {up3}, 24},
      {"down at the end of a short chapter", 30, {}, kNotchDown, {down3}, 27},
      {"down at the last line", 30, Each({keys::kEnd}), kNotchDown, {down3}, 30},
      {"down across the forward refill", 1000, kToLine374, kNotchDown, Repeat(keys::kDown, 3), 77},
      {"up across the backward refill", 1000,
       kToLine374 + Each({keys::kPgDn}) + Repeat(keys::kPgUp, 3) + Repeat(keys::kUp, 2), kNotchUp,
       Repeat(keys::kUp, 3), 323},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome wheel = ViewWith(c.lines, c.before + Steps{{c.notch}});
    const Outcome keys = ViewWith(c.lines, c.before + c.arrows);
    EXPECT_EQ(wheel.current_line, c.current_line);
    ExpectSame(wheel, keys);
  }
}

// Five notches in one report, the first step of which passes slot 375: the
// refill drops typed-ahead keys but not the notches still to come.
TEST(WheelInAChapter, ABurstScrollsByAllItsNotchesAcrossARefill) {
  const Outcome burst = ViewWith(1000, kToLine374 + Steps{InputStep(5, kNotchDown)});
  EXPECT_EQ(burst.current_line, 374 + 15 - 300);
  EXPECT_EQ(burst.window_end, 700);
  ExpectSame(burst, ViewWith(1000, kToLine374 + Repeat(keys::kDown, 15)));

  // The same burst typed as keys would lose all but the first.
  const Outcome typed = ViewWith(1000, kToLine374 + Steps{InputStep(15, keys::kDown)});
  EXPECT_EQ(typed.current_line, 76);
}

// Keys that are waiting go before notches; the notches wait for them.
TEST(WheelInAChapter, WaitingKeysGoBeforeNotches) {
  const Outcome mixed = ViewWith(1000, Each({keys::kPgDn, keys::kPgDn}) + Steps{{kNotchDown, keys::kPgUp, keys::kDown}});
  EXPECT_EQ(mixed.current_line, 70 - 23 + 1 + 3);
  ExpectSame(mixed, ViewWith(1000, Each({keys::kPgDn, keys::kPgDn}) + Steps{{keys::kPgUp, keys::kDown}} +
                              Steps{{keys::kDown, keys::kDown, keys::kDown}}));
}

// A notch ends autoscroll like a key: it is used up, and the page does not
// move three more lines.
TEST(WheelInAChapter, ANotchEndsAutoscrollAndIsUsedUp) {
  const Outcome wheel = ViewWith(1000, Each({keys::Ch('5'), kNotchDown}));
  const Outcome key = ViewWith(1000, Each({keys::Ch('5'), keys::Ch(' ')}));
  EXPECT_EQ(wheel.current_line, 25);  // one line up before the first wait
  ExpectSame(wheel, key);
}

// The help screen, the print question, the search prompt, a find and
// "Nothing found." neither close on a notch nor leave it for the chapter.
TEST(WheelInAChapter, TheChaptersDialogsIgnoreIt) {
  struct Case {
    const char* name;
    Steps with_wheel;
  };
  const InputStep notches{kNotchDown, kNotchUp, kNotchDown};
  const std::vector<Case> cases = {
      {"help screen", Each({keys::F(1)}) + Steps{notches, {keys::Ch('x')}}},
      {"print question", Each({keys::Ch('p')}) + Steps{notches, {keys::Ch('n')}}},
      {"search prompt and a find",
       Each({keys::Ch('s')}) + Steps{notches, {keys::Ch('9')}, notches, {keys::kEnter}, notches, {keys::Ch('x')}}},
      {"nothing found", Each({keys::Ch('s')}) + Steps{{keys::Ch('#')}, {keys::kEnter}, notches, {keys::Ch('x')}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Steps without;
    for (const InputStep& s : c.with_wheel)
      if (s != notches) without.push_back(s);
    const Outcome wheel = ViewWith(1000, Each({keys::kPgDn}) + c.with_wheel);
    const Outcome keys = ViewWith(1000, Each({keys::kPgDn}) + without);
    ExpectSame(wheel, keys);
    // Each report of notches woke the wait, which went on waiting.
    EXPECT_EQ(wheel.screens_at_waits.size(), keys.screens_at_waits.size() + (c.with_wheel.size() - without.size()));
  }
}

}  // namespace
}  // namespace ph::test
