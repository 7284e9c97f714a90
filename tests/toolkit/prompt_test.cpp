// The prompt line editor: AskLine's box and field, the typed text and the
// ending key, and EditLine's drawing and editing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless.h"
#include "toolkit/toolkit.h"

namespace ph {
namespace {

// A headless backend that also notes the screen and the cursor each time
// the program waits for input, so the prompt can be seen while it is up.
struct WatchingBackend : HeadlessBackend {
  // What a user would see at one wait: the screen as text, its rows divided by line breaks, and
  // the cursor's place on the screen.
  struct Sight {
    std::string screen;
    int cursor_column, cursor_row;
  };
  std::vector<Sight> sights;
  void Pump(Console& console, int timeout_ms) override {
    // A timeout of 0 is a mere poll and is not noted. The note is made before the base Pump
    // delivers the next event, so sights[i] shows the prompt after i events have been handled,
    // provided each event has its own wait.
    if (timeout_ms != 0)
      sights.push_back({ScreenText(console), console.CursorScreenColumn(), console.CursorScreenRow()});
    HeadlessBackend::Pump(console, timeout_ms);
  }
};

// The parts of a prompt run, with the watching backend in place of the plain one. Each is built on
// the one before it, so backend, console and tk must keep this order.
struct PromptRig {
  WatchingBackend backend;
  Console console{backend};
  Toolkit tk{console};
  explicit PromptRig(bool mouse = true) {
    // Set before InitToolkit, so the toolkit starts with the mouse state the test asks for.
    console.Mouse().SetPresent(mouse);
    tk.InitToolkit();
  }
  // Each event arrives at a wait of its own: keys typed ahead are dropped.
  void Type(const InputStep& events) {
    for (const InputEvent& e : events) backend.AtNextWait(e);
  }
  // One row, counted from 1, of the screen at the last wait. That wait is the one the ending key
  // answers, so the field holds the finished text while the box is still up. There must have been
  // at least one wait, as back() needs a non-empty list.
  std::string Row(int row) const {
    std::string screen = backend.sights.back().screen;
    std::size_t at = 0;
    for (int r = 1; r < row; ++r) at = screen.find('\n', at) + 1;
    return screen.substr(at, screen.find('\n', at) - at);
  }
};

InputStep Text(std::string_view s) {
  InputStep step;
  for (char c : s) step.push_back(keys::Ch(c));
  return step;
}

// Strings typed text and special keys together into one list of events, in the order given.
InputStep Join(std::initializer_list<InputStep> parts) {
  InputStep all;
  for (const InputStep& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const InputEvent kLeftDown = InputEvent::Button(false, true);
const InputEvent kRightDown = InputEvent::Button(true, true);

TEST(AskLine, ReturnsTheTypedTextAndTheEndingKey) {
  struct Case {
    const char* name;
    InputStep input;
    std::string text;
    std::uint8_t last_key;
  };
  // The first event gives the mouse a place and the second moves it three columns to the right,
  // which would be a sideways move in a menu.
  const InputStep mouse_right = {InputEvent::MouseTo(40, 12), InputEvent::MouseTo(43, 12)};
  // Codes 32 to 128 count as text, with both limits tried; 1, 9, 129, 170 and 255 are dropped
  // without ending the line. Both ending keys keep what was typed, so a caller has to look at
  // LastKey to tell Esc from Enter.
  const Case cases[] = {
      {"Enter at once", {keys::kEnter}, "", 13},
      {"Backspace in the middle", Join({Text("ab"), {keys::kBackspace}, Text("c"), {keys::kEnter}}), "ac", 13},
      {"Backspace on an empty field", {keys::kBackspace, keys::kBackspace, keys::Ch('q'), keys::kEnter}, "q", 13},
      {"Esc keeps the text", Join({Text("word"), {keys::kEsc}}), "word", 27},
      {"left click is Enter", Join({Text("word"), {kLeftDown}}), "word", 13},
      {"right click is Esc", Join({Text("word"), {kRightDown}}), "word", 27},
      {"arrow key does nothing", Join({Text("a"), {keys::kLeft}, Text("b"), {keys::kEnter}}), "ab", 13},
      {"Delete and F1 do nothing", Join({Text("a"), {keys::kDel, keys::F(1)}, Text("b"), {keys::kEnter}}),
       "ab", 13},
      {"mouse movement does nothing", Join({Text("a"), {mouse_right}, Text("b"), {keys::kEnter}}), "ab", 13},
      {"control characters and high codes are ignored",
       {keys::Ch('x'), InputEvent::Char(9), InputEvent::Char(1), InputEvent::Char(129), InputEvent::Char(170),
        InputEvent::Char(255), keys::kEnter},
       "x", 13},
      {"codes 32, 127 and 128 are typed",
       {InputEvent::Char(32), InputEvent::Char(127), InputEvent::Char(128), keys::kEnter}, "\x20\x7f\x80", 13},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PromptRig r;
    // This line is 11 characters long, which gives a field of 11 cells, more than any case types.
    r.tk.BoxLines[1] = "Search for:";
    r.Type(c.input);
    // Cleared so that the key seen afterwards must have been set by this call.
    r.tk.LastKey = KeyNone;

    r.tk.AskLine(-1, 1);

    EXPECT_EQ(r.tk.PromptText.Str(), c.text);
    EXPECT_EQ(r.tk.LastKey, c.last_key);
    EXPECT_TRUE(r.backend.ScriptDone());
  }
}

TEST(AskLine, TheTypedCallAsksItsQuestionAndReturnsTheText) {
  PromptRig r;
  r.Type(Join({Text("word"), {keys::kEnter}}));
  // The question goes in as an argument, so the caller does not fill BoxLines. The text comes back
  // as the result and also stays in PromptText.
  EXPECT_EQ(r.tk.AskLine("Search for:").Str(), "word");
  EXPECT_EQ(r.tk.PromptText.Str(), "word");
  EXPECT_EQ(r.tk.LastKey, 13);
  EXPECT_TRUE(r.tk.BoxLines[1].Empty());
}

TEST(AskLine, RestoresTheScreenAndEmptiesBoxLines) {
  PromptRig r;
  r.console.MoveCursor(4, 5);
  r.console.WriteText("under the box");
  const ScreenMemory before = r.console.Memory();
  r.tk.BoxLines[1] = "Search for:";
  r.Type(Join({Text("abc"), {keys::kEnter}}));

  r.tk.AskLine(-1, 1);

  EXPECT_EQ(r.console.Memory(), before);
  EXPECT_EQ(r.tk.ScreenDepth, 0);
  // The loop covers the slot used for the typing line as well as the caller's own.
  for (int i = 1; i <= kBoxLineSlots; ++i) EXPECT_TRUE(r.tk.BoxLines[i].Empty()) << i;
}

TEST(AskLine, TheSearchPromptTakesAtMostFortyFiveCharacters) {
  PromptRig r;
  // The widest caller line sets the length of the field, so 45 dashes allow 45 characters.
  const std::string caller(45, '-');
  r.tk.BoxLines[1] = BoxLine(caller);
  // After 44 letters the y takes the last cell and the z is dropped; the Enter still ends the
  // line.
  r.Type(Join({Text(std::string(44, 'a')), Text("yz"), {keys::kEnter}}));

  r.tk.AskLine(-1, 1);

  EXPECT_EQ(r.tk.PromptText.Str(), std::string(44, 'a') + "y");
  EXPECT_EQ(r.tk.BoxLeft, 16);
  EXPECT_EQ(r.tk.BoxTop, 10);
  EXPECT_EQ(r.tk.BoxWidth, 45);
  EXPECT_EQ(r.tk.BoxLineCount, 2);
  // While typing: the caller's line on the first text row, the field on the
  // second, starting at the text column, the cursor after the typed text.
  const auto& first = r.backend.sights.front();
  // Before the first key the cursor is on the field's first cell: BoxLeft 16 + 2 = 18, on the
  // second text row, 10 + 2 = 12.
  EXPECT_EQ(first.cursor_column, 18);
  EXPECT_EQ(first.cursor_row, 12);
  const std::string field_row = "║ " + std::string(44, 'a') + "y ║";
  EXPECT_NE(r.Row(12).find(field_row), std::string::npos) << r.Row(12);
  EXPECT_NE(r.Row(11).find("║ " + caller + " ║"), std::string::npos) << r.Row(11);
  // With a full field, cells 18 to 62, the cursor stands just past it at 63.
  EXPECT_EQ(r.backend.sights.back().cursor_column, 18 + 45);
}

TEST(AskLine, CentredCallerLinesKeepTheFieldAtTheTextColumn) {
  PromptRig r;
  r.tk.CentreLines = 1;
  r.tk.BoxLines[1] = "abc";
  r.tk.BoxLines[2] = "abcdefg";
  // Eight characters for a field of seven, the width of "abcdefg": the 8 does not fit.
  r.Type(Join({Text("12345678"), {keys::kEnter}}));

  r.tk.AskLine(-1, -1);

  EXPECT_EQ(r.tk.PromptText.Str(), "1234567");
  EXPECT_EQ(r.tk.BoxWidth, 7);
  EXPECT_EQ(r.tk.BoxLineCount, 3);
  const int field_row = r.tk.BoxTop + 3;
  // "abc" gets two blanks on either side to fill 7 cells, next to the blank that the frame keeps
  // on each side.
  EXPECT_NE(r.Row(r.tk.BoxTop + 1).find("║   abc   ║"), std::string::npos) << r.Row(r.tk.BoxTop + 1);
  EXPECT_NE(r.Row(field_row).find("║ 1234567 ║"), std::string::npos) << r.Row(field_row);
  // Taken while the field is still empty: centring the blank typing line would have moved its
  // start.
  EXPECT_EQ(r.backend.sights.front().cursor_column, r.tk.BoxLeft + 2);
  EXPECT_EQ(r.backend.sights.front().cursor_row, field_row);
}

TEST(AskLine, WithoutCallerLinesTheFieldIsOneCellWide) {
  PromptRig r;
  r.Type(Join({Text("ab"), {keys::kEnter}}));

  r.tk.AskLine(-1, -1);

  EXPECT_EQ(r.tk.PromptText.Str(), "a");
  EXPECT_EQ(r.tk.BoxWidth, 1);
  // An empty first line and the typing line. With no text to measure the width is 1, so the b
  // finds no room.
  EXPECT_EQ(r.tk.BoxLineCount, 2);
  EXPECT_NE(r.Row(r.tk.BoxTop + 1).find("║   ║"), std::string::npos) << r.Row(r.tk.BoxTop + 1);
  EXPECT_NE(r.Row(r.tk.BoxTop + 2).find("║ a ║"), std::string::npos) << r.Row(r.tk.BoxTop + 2);
}

TEST(AskLine, WithEveryEntryTakenTheTypingLineReplacesTheLast) {
  PromptRig r;
  // No slot is free for the typing line, so it takes over the last one and the count stays at
  // kBoxLineSlots.
  for (int i = 1; i <= kBoxLineSlots; ++i) r.tk.BoxLines[i] = "x";
  r.Type(Join({Text("k"), {keys::kEnter}}));

  r.tk.AskLine(1, 1);

  EXPECT_EQ(r.tk.PromptText.Str(), "k");
  EXPECT_EQ(r.tk.BoxLineCount, kBoxLineSlots);
  EXPECT_EQ(r.tk.ScreenDepth, 0);
}

TEST(EditLine, WritesAtItsPlaceInTheCurrentColoursAndBlanksTheFieldOnBackspace) {
  PromptRig r;
  r.console.SetForeground(14);
  r.console.SetBackground(4);
  r.console.MoveCursor(10, 5);
  // Twelve marks for a field of 6, so a write beyond the field's end would show.
  r.console.WriteText(std::string(12, '#'));
  r.Type(Join({Text("abcd"), {keys::kBackspace, keys::kEnter}}));

  const PString<255> line = r.tk.EditLine(10, 5, 6);

  EXPECT_EQ(line.Str(), "abc");
  EXPECT_EQ(r.tk.LastKey, 13);
  // The three typed letters, three cells of the field blanked, and the six marks after it
  // untouched. The d removed by Backspace must not stay on the screen.
  const std::string expected = "abc   ######";
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(CharAt(r.console, 10 + i, 5), static_cast<std::uint8_t>(expected[static_cast<std::size_t>(i)])) << i;
    // Foreground 14 on background 4: 4 * 16 + 14 = 0x4E.
    EXPECT_EQ(AttrAt(r.console, 10 + i, 5), 0x4E) << i;
  }
  // The cursor showed where the next character would go.
  const std::vector<int> columns = {10, 11, 12, 13, 14, 13};
  // Six events mean six waits. The cursor is at 14 after the d and back at 13 after the Backspace.
  // Asserted because the loop below indexes sights by this count.
  ASSERT_EQ(r.backend.sights.size(), columns.size());
  for (std::size_t i = 0; i < columns.size(); ++i) EXPECT_EQ(r.backend.sights[i].cursor_column, columns[i]) << i;
}

TEST(EditLine, WorksFromTheKeyboardAloneWithoutAMouse) {
  PromptRig r(false);
  // The rig's argument covers the console; the backend keeps a setting of its own, and both must
  // say there is no mouse.
  r.backend.SetMouse(false);
  r.Type(Join({Text("ok"), {keys::kUp}, Text("!"), {keys::kEsc}}));

  const PString<255> line = r.tk.EditLine(1, 1, 10);

  EXPECT_EQ(line.Str(), "ok!");
  EXPECT_EQ(r.tk.LastKey, 27);
}

// Pasted text goes into the line as if typed, up to the field's length,
// without its control characters; a paste made before the line was asked
// for is not taken.
TEST(EditLine, TakesPastedTextAsTyped) {
  struct Case {
    const char* name;
    InputStep ahead;  // there before the line is asked for
    InputStep typed;  // each at a wait of its own
    std::string line;
  };
  // A paste is a single event but goes in character by character: the carriage return, line feed,
  // tab and escape codes are dropped and the rest is kept, so the "[A" after an escape stays as
  // text. The limit counts typed and pasted text together: after 44 letters "bcd" adds just its b.
  const Case cases[] = {
      {"phrase", {}, {InputEvent::Paste("the white whale"), keys::kEnter}, "the white whale"},
      {"controls_dropped", {}, {InputEvent::Paste("two\r\nlines\tand\x1b[Aa tab"), keys::kEnter}, "twolinesand[Aa tab"},
      {"cut_at_the_limit", {}, {InputEvent::Paste(std::string(60, 'p')), keys::kEnter}, std::string(45, 'p')},
      {"between_typed_keys", {}, {keys::Ch('x'), InputEvent::Paste("yz"), keys::Ch('w'), keys::kEnter}, "xyzw"},
      {"then_backspace", {}, {InputEvent::Paste("abc"), keys::kBackspace, keys::kEnter}, "ab"},
      {"typed_up_to_the_limit_first", {}, {InputEvent::Paste(std::string(44, 'a')), InputEvent::Paste("bcd"), keys::kEnter},
       std::string(44, 'a') + "b"},
      {"pasted_before_the_prompt", {InputEvent::Paste("stale")}, {keys::Ch('k'), keys::kEnter}, "k"},
  };
  for (bool mouse : {true, false}) {
    for (const Case& c : cases) {
      PromptRig r(mouse);
      r.backend.SetMouse(mouse);
      // Put in before the line is asked for, unlike the typed events, which wait for the editor.
      r.backend.TypeAhead(c.ahead);
      // Called for its effect, not its answer: it makes the console fetch the early paste, so
      // EditLine has something stale to discard.
      r.console.KeyWaiting();  // the paste before the prompt reached the console
      r.Type(c.typed);
      const PString<255> line = r.tk.EditLine(1, 1, 45);
      EXPECT_EQ(line.Str(), c.line) << c.name << (mouse ? "" : ", no mouse");
      EXPECT_EQ(r.tk.LastKey, kEnter) << c.name;
      EXPECT_TRUE(r.backend.ScriptDone()) << c.name;
    }
  }
}

}  // namespace
}  // namespace ph
