// The mouse wheel in the toolkit: in a menu a notch moves the bar one entry
// as Up or Down does; every other read ignores it and leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/headless.h"
#include "toolkit/toolkit.h"

namespace ph {
namespace {

const InputEvent kNotchUp = InputEvent::WheelUp();
const InputEvent kNotchDown = InputEvent::WheelDown();
constexpr int kClickHz = 200;

long Clicks(const HeadlessBackend& backend) {
  const auto& tones = backend.Tones();
  return std::count_if(tones.begin(), tones.end(), [](const ToneStep& t) { return t.hz == kClickHz; });
}

struct MenuRun {
  HeadlessConsole hc;
  Toolkit tk{hc.console};

  MenuRun(int entries, int start) {
    tk.InitToolkit();
    for (int i = 1; i <= entries; ++i) tk.BoxLines[static_cast<std::size_t>(i)].Assign("E" + std::to_string(i));
    tk.MenuChoice = static_cast<std::int16_t>(start);
  }
  void Run(int columns) {
    if (columns == 1) tk.Menu1Column(10, 5);
    if (columns == 2) tk.Menu2Columns(10, 5);
  }
};

TEST(WheelInMenus, ANotchMovesTheBarOneEntryAndClicksAsAnArrowDoes) {
  struct Case {
    const char* name;
    int columns, entries, start;
    std::vector<InputStep> steps;  // each at its own wait; Enter follows
    int expected;
  };
  const std::vector<Case> cases = {
      {"down", 1, 5, 2, {{kNotchDown}}, 3},
      {"up", 1, 5, 2, {{kNotchUp}}, 1},
      {"up from the first wraps", 1, 5, 1, {{kNotchUp}}, 5},
      {"down from the last wraps", 1, 5, 5, {{kNotchDown}}, 1},
      {"down runs on into the next column", 2, 6, 3, {{kNotchDown}}, 4},
      {"a burst of three in one read", 1, 6, 1, {{kNotchDown, kNotchDown, kNotchDown}}, 4},
      {"a burst in both directions", 2, 6, 2, {{kNotchDown, kNotchDown, kNotchUp}}, 3},
      {"notches between keys", 1, 6, 1, {{kNotchDown}, {keys::kDown}, {kNotchDown}, {keys::kUp}}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuRun run(c.entries, c.start);
    for (const InputStep& s : c.steps) run.hc.backend.AtNextWait(s);
    run.hc.backend.AtNextWait(keys::kEnter);
    run.Run(c.columns);
    EXPECT_EQ(run.tk.MenuChoice, c.expected);
    EXPECT_EQ(run.tk.LastKey, 13);
    long moves = 0;
    for (const InputStep& s : c.steps) moves += static_cast<long>(s.size());
    EXPECT_EQ(Clicks(run.hc.backend), moves + 1);  // the Enter clicks too
    EXPECT_TRUE(run.hc.backend.ScriptDone());
    EXPECT_FALSE(run.hc.console.Mouse().WheelPending());
  }
}

// A key, a click or a movement in the same read goes first; the notch then
// moves the bar at the next read.
TEST(WheelInMenus, ANotchWaitsBehindWhatCameWithIt) {
  MenuRun run(6, 2);
  run.hc.backend.TypeAhead({InputEvent::MouseTo(41, 13)});
  run.hc.backend.AtNextWait({kNotchDown, InputEvent::MouseTo(41, 11)});  // up, with a notch down
  run.hc.backend.AtNextWait(keys::kEnter);
  run.Run(1);
  EXPECT_EQ(run.tk.MenuChoice, 2);  // up, then down
  EXPECT_EQ(Clicks(run.hc.backend), 3);

  MenuRun key(6, 2);
  key.hc.backend.AtNextWait({kNotchDown, keys::kEnter});
  key.hc.backend.AtNextWait(keys::kEnter);
  key.Run(1);
  EXPECT_EQ(key.tk.MenuChoice, 2);  // Enter ended the menu on entry 2
  EXPECT_TRUE(key.hc.console.Mouse().WheelPending());
}

// Message boxes, the prompt and the waits for any key: a notch neither ends
// nor answers them and is gone when they return, whether it came before the
// wait or during it.
TEST(WheelElsewhere, IsIgnoredAndNotKeptForLater) {
  struct Case {
    const char* name;
    std::function<std::uint8_t(Toolkit&)> run;  // the code that ended the wait
  };
  const std::vector<Case> cases = {
      {"ReadKeyOrMouse", [](Toolkit& t) { return t.ReadKeyOrMouse(); }},
      {"ShowMessage",
       [](Toolkit& t) {
         t.BoxLines[1] = "A message";
         t.ShowMessage(-1, 1);
         return t.LastKey;
       }},
      {"WaitAnyKey",
       [](Toolkit& t) {
         t.WaitAnyKey();
         return static_cast<std::uint8_t>('x');  // it keeps no code
       }},
      {"AskLine",
       [](Toolkit& t) {
         t.BoxLines[1] = "What are you looking for?";
         t.AskLine(-1, 1);
         EXPECT_EQ(t.PromptText, "x");
         return t.LastKey;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeadlessConsole hc;
    Toolkit tk{hc.console};
    tk.InitToolkit();
    const bool prompt = c.name == std::string("AskLine");
    hc.backend.TypeAhead({kNotchDown});
    hc.backend.AtNextWait(kNotchUp);
    hc.backend.AtNextWait({kNotchDown, kNotchDown});
    hc.backend.AtNextWait(keys::Ch('x'));
    if (prompt) hc.backend.AtNextWait(keys::kEnter);
    const std::uint8_t code = c.run(tk);
    EXPECT_EQ(code, prompt ? 13 : 'x');
    EXPECT_TRUE(hc.backend.ScriptDone());
    EXPECT_FALSE(hc.console.Mouse().WheelPending());
  }
}

TEST(WheelElsewhere, FlushInputDropsWaitingNotches) {
  HeadlessConsole hc;
  Toolkit tk{hc.console};
  hc.backend.TypeAhead({kNotchDown, keys::Ch('a'), kNotchUp});
  tk.FlushInput();
  EXPECT_FALSE(hc.console.Mouse().WheelPending());
  EXPECT_FALSE(hc.console.KeyWaiting());
  EXPECT_EQ(tk.LastKey, KeyNone);
}

}  // namespace
}  // namespace ph
