// Raw byte sequences a terminal sends, decoded whatever its description
// says: which key each gives, how much of the input it takes, and what is
// dropped whole.
#include "devices/terminal/terminal_input_decoder.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "core/keys.h"

namespace ph::terminal_input {
namespace {

using Kind = Decoded::Kind;

// One input and the decision expected for it. The same input may stand in two rows that differ in
// more_may_come: a lone Esc gives kNeedMore while more may come, and kEscape with one character
// used once nothing more will.
struct Case {
  const char* name;
  // Characters, not bytes, so a non-ASCII letter counts as one in `used`.
  std::u32string input;  // begins with Esc
  bool more_may_come;
  Kind kind;
  // Compared for kKey rows alone; the others leave it empty.
  KeyEvent key;
  // Counts the Esc too: ESC [ 1 ; 5 A uses 6. For kNeedMore the 0 is a filler that is not
  // compared.
  std::size_t used;
};

// A key without a character, given by its PC scan code: 72 is cursor up, 59 is F1.
KeyEvent Scan(std::uint8_t s) { return KeyEvent::Scan(s); }
// The cast keeps a char above 127 from becoming a negative number where char is signed.
KeyEvent Char(char c) { return KeyEvent::Char(static_cast<std::uint8_t>(c)); }

const Case kCases[] = {
    // Cursor and paging keys, xterm and VT220 forms.
    {"csi_up", U"\033[A", true, Kind::kKey, Scan(72), 3},
    {"csi_down", U"\033[B", true, Kind::kKey, Scan(80), 3},
    {"csi_right", U"\033[C", true, Kind::kKey, Scan(77), 3},
    {"csi_left", U"\033[D", true, Kind::kKey, Scan(75), 3},
    {"csi_home", U"\033[H", true, Kind::kKey, Scan(71), 3},
    {"csi_end", U"\033[F", true, Kind::kKey, Scan(79), 3},
    {"ss3_up", U"\033OA", true, Kind::kKey, Scan(72), 3},
    {"ss3_home", U"\033OH", true, Kind::kKey, Scan(71), 3},
    {"ss3_end", U"\033OF", true, Kind::kKey, Scan(79), 3},
    {"vt220_home", U"\033[1~", true, Kind::kKey, Scan(71), 4},
    {"vt220_insert", U"\033[2~", true, Kind::kKey, Scan(82), 4},
    {"vt220_delete", U"\033[3~", true, Kind::kKey, Scan(83), 4},
    {"vt220_end", U"\033[4~", true, Kind::kKey, Scan(79), 4},
    {"page_up", U"\033[5~", true, Kind::kKey, Scan(73), 4},
    {"page_down", U"\033[6~", true, Kind::kKey, Scan(81), 4},
    {"rxvt_home", U"\033[7~", true, Kind::kKey, Scan(71), 4},
    {"rxvt_end", U"\033[8~", true, Kind::kKey, Scan(79), 4},
    // Function keys.
    {"ss3_f1", U"\033OP", true, Kind::kKey, Scan(59), 3},
    {"ss3_f4", U"\033OS", true, Kind::kKey, Scan(62), 3},
    {"csi_f1", U"\033[P", true, Kind::kKey, Scan(59), 3},
    {"vt220_f1", U"\033[11~", true, Kind::kKey, Scan(59), 5},
    {"f5", U"\033[15~", true, Kind::kKey, Scan(63), 5},
    {"f6", U"\033[17~", true, Kind::kKey, Scan(64), 5},
    {"f10", U"\033[21~", true, Kind::kKey, Scan(68), 5},
    {"f11", U"\033[23~", true, Kind::kKey, Scan(133), 5},
    {"f12", U"\033[24~", true, Kind::kKey, Scan(134), 5},
    {"linux_f1", U"\033[[A", true, Kind::kKey, Scan(59), 4},
    {"linux_f5", U"\033[[E", true, Kind::kKey, Scan(63), 4},
    // With modifiers: the same PC key.
    {"ctrl_up", U"\033[1;5A", true, Kind::kKey, Scan(72), 6},
    {"shift_end", U"\033[1;2F", true, Kind::kKey, Scan(79), 6},
    {"ctrl_page_down", U"\033[6;5~", true, Kind::kKey, Scan(81), 6},
    {"shift_f5", U"\033[15;2~", true, Kind::kKey, Scan(63), 7},
    {"ctrl_f1", U"\033[1;5P", true, Kind::kKey, Scan(59), 6},
    {"old_xterm_ss3_ctrl_up", U"\033O5A", true, Kind::kKey, Scan(72), 4},
    {"rxvt_ctrl_page_up", U"\033[5^", true, Kind::kKey, Scan(73), 4},
    {"rxvt_shift_page_down", U"\033[6$", true, Kind::kKey, Scan(81), 4},
    {"rxvt_ctrl_shift_home", U"\033[7@", true, Kind::kKey, Scan(71), 4},
    // Keypad in application mode.
    {"keypad_0", U"\033Op", true, Kind::kKey, Char('0'), 3},
    {"keypad_9", U"\033Oy", true, Kind::kKey, Char('9'), 3},
    {"keypad_enter", U"\033OM", true, Kind::kKey, Char('\r'), 3},
    {"keypad_plus", U"\033Ok", true, Kind::kKey, Char('+'), 3},
    // Only the sequence is taken: what follows is left for the next read.
    {"key_then_text", U"\033[6~abc", true, Kind::kKey, Scan(81), 4},
    {"ss3_then_text", U"\033OAx", true, Kind::kKey, Scan(72), 3},
    // Other complete sequences are dropped whole.
    {"shift_tab", U"\033[Z", true, Kind::kDrop, {}, 3},
    {"keypad_begin", U"\033[E", true, Kind::kDrop, {}, 3},
    {"unknown_tilde", U"\033[99~", true, Kind::kDrop, {}, 5},
    {"bracketed_paste", U"\033[200~x", true, Kind::kDrop, {}, 6},
    {"cursor_report", U"\033[12;40R", true, Kind::kDrop, {}, 8},
    {"sgr_mouse_press", U"\033[<0;10;5M", true, Kind::kDrop, {}, 10},
    {"sgr_mouse_release", U"\033[<0;10;5mq", true, Kind::kDrop, {}, 10},
    {"x10_mouse", U"\033[M #%q", true, Kind::kDrop, {}, 6},
    {"private_reply", U"\033[?1;2c", true, Kind::kDrop, {}, 7},
    {"with_intermediate", U"\033[1 q", true, Kind::kDrop, {}, 5},
    {"three_numbers", U"\033[1;2;3A", true, Kind::kDrop, {}, 8},
    {"ss3_unknown", U"\033OZ", true, Kind::kDrop, {}, 3},
    {"huge_number", U"\033[99999999~", true, Kind::kDrop, {}, 11},
    // Unfinished: wait while more may come, then decide.
    {"esc_alone_waits", U"\033", true, Kind::kNeedMore, {}, 0},
    {"csi_waits", U"\033[", true, Kind::kNeedMore, {}, 0},
    {"csi_numbers_wait", U"\033[1;5", true, Kind::kNeedMore, {}, 0},
    {"ss3_waits", U"\033O", true, Kind::kNeedMore, {}, 0},
    {"x10_waits", U"\033[M #", true, Kind::kNeedMore, {}, 0},
    {"linux_waits", U"\033[[", true, Kind::kNeedMore, {}, 0},
    {"esc_alone", U"\033", false, Kind::kEscape, {}, 1},
    {"alt_bracket_alone", U"\033[", false, Kind::kKey, Scan(kScanAltOther), 2},
    {"alt_o_alone", U"\033O", false, Kind::kKey, Scan(24), 2},
    {"unfinished_csi_dropped", U"\033[1;5", false, Kind::kDrop, {}, 5},
    {"unfinished_x10_dropped", U"\033[M #", false, Kind::kDrop, {}, 5},
    {"too_long", U"\033[" + std::u32string(30, U'1'), true, Kind::kDrop, {}, 32},
    // Esc and a key: Alt+key, or the Esc key and then the key.
    {"alt_n", U"\033n", true, Kind::kKey, Scan(49), 2},
    {"alt_q_upper", U"\033Q", true, Kind::kKey, Scan(16), 2},
    {"alt_1", U"\0331", true, Kind::kKey, Scan(120), 2},
    {"esc_esc", U"\033\033", true, Kind::kEscape, {}, 1},
    {"alt_enter", U"\033\r", true, Kind::kKey, Scan(kScanAltOther), 2},
    {"alt_bracket_then_enter", U"\033[\r", true, Kind::kKey, Scan(kScanAltOther), 2},
    {"alt_non_ascii", U"\033\u00e9", true, Kind::kKey, Scan(kScanAltOther), 2},
    // Alt and a key that is no letter or digit: one code that no command uses.
    {"alt_comma", U"\033,", true, Kind::kKey, Scan(kScanAltOther), 2},
    {"alt_period", U"\033.", true, Kind::kKey, Scan(kScanAltOther), 2},
    {"alt_space", U"\033 ", true, Kind::kKey, Scan(kScanAltOther), 2},
    {"alt_tab", U"\033\t", true, Kind::kKey, Scan(kScanAltOther), 2},
    {"alt_backspace", U"\033\x7f", true, Kind::kKey, Scan(kScanAltOther), 2},
    {"alt_ctrl_h", U"\033\b", true, Kind::kKey, Scan(kScanAltOther), 2},
    {"alt_right_bracket", U"\033]", true, Kind::kKey, Scan(kScanAltOther), 2},
    {"csi_cut_by_control", U"\033[1\r", true, Kind::kDrop, {}, 3},
};

// GoogleTest finds this by the type's namespace, so it must stay beside Case; a failure then shows
// the row's name instead of the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// Each row of kCases becomes a test of its own, so one wrong row does not hide the others.
class DecodeEscapeTable : public ::testing::TestWithParam<Case> {};

TEST_P(DecodeEscapeTable, DecodesAsATerminalMeansIt) {
  const Case& c = GetParam();
  Decoded d = DecodeEscape(c.input, c.more_may_come);
  EXPECT_EQ(d.kind, c.kind);
  if (c.kind == Kind::kKey) {
    EXPECT_EQ(d.key, c.key);
  }
  // An unfinished sequence takes nothing yet: the caller keeps the input and tries again with
  // more, so there is no length to compare.
  if (c.kind != Kind::kNeedMore) {
    EXPECT_EQ(d.used, c.used);
  }
}

// The row's name becomes the last part of the test's name, so it has to be unique in the table and
// made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Sequences, DecodeEscapeTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever the input, a decision takes at least one character and never
// more than there are, and an unfinished sequence is always decided once no
// more may come.
TEST(DecodeEscape, AlwaysTakesSomethingAndNeverTooMuch) {
  // Mostly characters that open, continue or end a sequence, so that the strings come close to
  // real ones; the space, Enter, letter and non-ASCII character are there to break them off.
  const std::u32string alphabet = U"\033[O;0159~$^@ACPZM<?\r a\u00e9";
  std::uint32_t state = 12345;
  for (int run = 0; run < 20000; ++run) {
    std::u32string input(1, U'\033');
    std::size_t length = state % 12;
    for (std::size_t i = 0; i < length; ++i) {
      state = state * 1103515245u + 12345u;
      // The high bits choose the character, because the low bits of a generator of this kind
      // repeat after a few steps.
      input += alphabet[(state >> 16) % alphabet.size()];
    }
    // The same input is decided both ways, as it would be before and after the escape delay.
    for (bool more : {true, false}) {
      Decoded d = DecodeEscape(input, more);
      if (d.kind == Kind::kNeedMore) {
        // Asking for more when none can come would leave the input waiting for good.
        EXPECT_TRUE(more);
        continue;
      }
      // With nothing taken, a loop that reads on from `used` would meet the same Esc again and
      // again.
      ASSERT_GE(d.used, 1u);
      // A larger count would make the caller remove characters that are not there.
      ASSERT_LE(d.used, input.size());
    }
  }
}

// A sequence that runs on past what is looked at is dropped that far, and
// says how its tail goes on: the tail takes the bytes that may continue it
// and its final byte, and stops before anything else.
TEST(DecodeEscape, ATooLongSequenceLeavesItsTailToBeDropped) {
  const std::pair<std::u32string, Tail> heads[] = {
      {U"\033[" + std::u32string(30, U';'), Tail::kParameters},
      {U"\033[;" + std::u32string(29, U'-'), Tail::kIntermediates},
      {U"\033O" + std::u32string(30, U'1'), Tail::kSs3Parameters},
  };
  for (const auto& [head, tail] : heads) {
    const Decoded d = DecodeEscape(head, true);
    EXPECT_EQ(d.kind, Kind::kDrop);
    EXPECT_EQ(d.used, head.size());
    EXPECT_EQ(d.tail, tail);
  }
  struct Step {
    Tail tail;
    char32_t c;
    bool belongs;
    Tail next;
  };
  const Step steps[] = {
      {Tail::kParameters, U'1', true, Tail::kParameters},
      {Tail::kParameters, U'-', true, Tail::kIntermediates},
      {Tail::kParameters, U'~', true, Tail::kNone},
      {Tail::kParameters, U'\r', false, Tail::kNone},
      {Tail::kParameters, U'\033', false, Tail::kNone},
      {Tail::kIntermediates, U'+', true, Tail::kIntermediates},
      {Tail::kIntermediates, U'A', true, Tail::kNone},
      {Tail::kIntermediates, U'1', false, Tail::kNone},
      {Tail::kSs3Parameters, U';', true, Tail::kSs3Parameters},
      {Tail::kSs3Parameters, U'P', true, Tail::kNone},
      {Tail::kSs3Parameters, U' ', false, Tail::kNone},
      {Tail::kNone, U'A', false, Tail::kNone},
  };
  for (const Step& step : steps) {
    const TailStep got = ContinueTail(step.tail, step.c);
    EXPECT_EQ(got.belongs, step.belongs) << static_cast<int>(step.tail) << " " << static_cast<unsigned>(step.c);
    EXPECT_EQ(got.next, step.next) << static_cast<int>(step.tail) << " " << static_cast<unsigned>(step.c);
  }
}

}  // namespace
}  // namespace ph::terminal_input
