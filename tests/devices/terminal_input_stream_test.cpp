// The terminal's bytes, as they come in one or more reads, to the keys and
// mouse reports they stand for; and the key strings of real terminal
// descriptions read as the PC keys they name.
#include "devices/terminal/terminal_input_stream.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>
#include <vector>

#include "devices/described_terminal.h"

namespace ph::terminal_input {
namespace {

std::string Describe(const Event& event) {
  if (event.kind == Event::Kind::kKey)
    return (event.key.extended ? "S" : "C") + std::to_string(event.key.code);
  if (event.kind == Event::Kind::kPasted) return "P" + std::to_string(event.key.code);
  static const char* const kNames[] = {"moved", "left-down", "left-up", "right-down", "right-up", "wheel-up",
                                       "wheel-down"};
  std::string text = "M";
  for (unsigned bit = 0; bit < 7; ++bit)
    if (event.mouse.changes & (1u << bit)) text += std::string(" ") + kNames[bit];
  if (event.mouse.changes & kMoved) text += " " + std::to_string(event.mouse.column) + "," + std::to_string(event.mouse.row);
  return text;
}

// Feeds the reads one by one, taking the events each allows while more may
// come ("wait" where an unfinished sequence stays), then decides on the
// rest as once the escape delay has passed.
std::vector<std::string> Decode(InputStream& stream, const std::vector<std::string>& reads) {
  std::vector<std::string> seen;
  Event event;
  for (const std::string& bytes : reads) {
    stream.Append(bytes);
    InputStream::Result result;
    while ((result = stream.Next(true, event)) == InputStream::Result::kEvent) seen.push_back(Describe(event));
    // Added once for each read that ends inside a character or sequence; a read that was used up
    // adds nothing.
    if (result == InputStream::Result::kNeedMore) seen.push_back("wait");
  }
  while (stream.Next(false, event) == InputStream::Result::kEvent) seen.push_back(Describe(event));
  // Once no more may come, even an unfinished rest must have been decided or dropped.
  EXPECT_TRUE(stream.Empty());
  return seen;
}

// Each string in `reads` is appended as one read, so splitting a sequence over two of them tests
// the waiting. `events` holds the texts of Describe, with "wait" in between.
struct Case {
  const char* name;
  std::vector<std::string> reads;
  std::vector<std::string> events;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The key tests send UTF-8, so the character type locale is set to match. The setting holds for
// the whole process, which is why TearDown puts "C" back for the tests that follow.
class Utf8Locale : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr); }
  void TearDown() override { std::setlocale(LC_CTYPE, "C"); }
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one from Utf8Locale.
class KeyBytes : public Utf8Locale, public ::testing::WithParamInterface<Case> {};

TEST_P(KeyBytes, DecodeAsTheTerminalMeantThem) {
  // No described keys and no mouse tracking: the general forms alone decide, and mouse reports are
  // dropped.
  InputStream stream({}, false);
  EXPECT_EQ(Decode(stream, GetParam().reads), GetParam().events);
}

const Case kKeyCases[] = {
    {"plain_text", {"ab\r"}, {"C97", "C98", "C13"}},
    {"delete_is_backspace", {"\x7f"}, {"C8"}},
    {"ctrl_space_dropped", {std::string(1, '\0') + "z"}, {"C122"}},
    {"utf8_two_bytes", {"\xc3\xa9\xc2\xa3"}, {"C130", "C156"}},
    {"utf8_three_bytes", {"\xe2\x94\x82"}, {"C179"}},
    {"utf8_split_across_reads", {"\xc3", "\xa9"}, {"wait", "C130"}},
    {"utf8_outside_code_page", {"\xe4\xb8\x80x"}, {"C120"}},
    {"stray_byte_dropped_alone", {"\xe9" "a"}, {"C97"}},
    {"unfinished_character_dropped", {"a\xe2\x94"}, {"C97", "wait"}},
    {"escape_alone", {"\033"}, {"wait", "C27"}},
    {"alt_key", {"\033n"}, {"S49"}},
    {"alt_key_in_the_next_read", {"\033", "n"}, {"wait", "S49"}},
    {"escape_twice", {"\033\033"}, {"C27", "wait", "C27"}},
    // Esc and at once any other byte is an Alt key; Alt and a key that is
    // no letter or digit has the one code that no command uses.
    {"alt_non_ascii", {"\033\xc3\xa9"}, {"S1"}},
    {"alt_punctuation_space_enter_tab_backspace", {"\033,\033.\033 \033\r\033\t\033\x7f"}, {"S1", "S1", "S1", "S1", "S1", "S1"}},
    {"alt_bracket_alone", {"\033["}, {"wait", "S1"}},
    {"cursor_keys", {"\033OA\033[B\033[1;5C"}, {"S72", "S80", "S77"}},
    {"cursor_key_split", {"\033[", "A"}, {"wait", "S72"}},
    {"modified_key_split", {"\033", "[1;", "5A"}, {"wait", "wait", "S72"}},
    {"paging_keys_in_one_read", {"\033[6~\033[5~"}, {"S81", "S73"}},
    {"linux_console_f1", {"\033[[A"}, {"S59"}},
    {"rxvt_home_and_f1", {"\033[7~\033[11~"}, {"S71", "S59"}},
    {"unknown_sequence_dropped", {"\033[Zx"}, {"C120"}},
    // Bracketed paste: what comes between the marks is pasted text, never keys.
    {"paste_apart_from_keys", {"\033[200~hi\r\033[201~x"}, {"P104", "P105", "P13", "C120"}},
    {"paste_marks_split", {"\033[20", "0~a\033[2", "01~b"}, {"wait", "P97", "wait", "C98"}},
    {"sequence_inside_paste", {"\033[200~\033[A\033[201~"}, {"P27", "P91", "P65"}},
    {"utf8_inside_paste", {"\033[200~\xc3\xa9\033[201~"}, {"P130"}},
    // A read that ends just after the start mark, or inside the paste, leaves
    // the paste going on into the next read.
    {"paste_start_ends_a_read", {"-\033\033[200~", "\033[8\005"}, {"C45", "C27", "P27", "P91", "P56", "P5"}},
    {"paste_goes_on_across_reads", {"\033[200~a", "b\033[201~c"}, {"P97", "P98", "C99"}},
    {"mouse_report_without_tracking_dropped", {"\033[MC*%\033[<0;10;5Mq"}, {"C113"}},
};
INSTANTIATE_TEST_SUITE_P(Stream, KeyBytes, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

class MouseBytes : public ::testing::TestWithParam<Case> {};

TEST_P(MouseBytes, DecodeAsTheTerminalMeantThem) {
  // With tracking on, the reports that KeyBytes sees dropped become mouse events.
  InputStream stream({}, true);
  EXPECT_EQ(Decode(stream, GetParam().reads), GetParam().events);
}

// Positions are sent from 1 and given from 0: 10;5 becomes 9,4. The button number adds 32 for
// motion, 4 for shift and 64 for the wheel, so 35 is motion with no button. X10 adds 32 again: "C"
// is 67 - 32 = 35, and "*" is 42 - 32 = 10, column 9. Its release, "#", does not say which button,
// so it ends both that are held; with none held it just gives the position.
const Case kMouseCases[] = {
    // SGR: ESC [ < button ; column ; row, M for a press or motion, m for a release.
    {"sgr_motion", {"\033[<35;10;5M"}, {"M moved 9,4"}},
    {"sgr_click", {"\033[<0;10;5M\033[<0;10;5m"}, {"M left-down", "M left-up"}},
    {"sgr_right_click", {"\033[<2;10;5M", "\033[<2;10;5m"}, {"M right-down", "M right-up"}},
    {"sgr_drag", {"\033[<0;10;5M\033[<32;11;5M\033[<0;11;5m"}, {"M left-down", "M moved 10,4", "M left-up"}},
    {"sgr_wheel", {"\033[<64;10;5M\033[<65;10;5M"}, {"M wheel-up", "M wheel-down"}},
    {"sgr_release_not_held_places", {"\033[<0;12;5m"}, {"M moved 11,4"}},
    {"sgr_with_shift", {"\033[<4;10;5M"}, {"M left-down"}},
    {"sgr_middle_and_sideways_ignored", {"\033[<1;10;5M\033[<1;10;5m\033[<66;10;5M\033[<67;10;5Mq"}, {"C113"}},
    {"sgr_wide_column", {"\033[<35;300;40M"}, {"M moved 299,39"}},
    {"sgr_split", {"\033[<0;1", "0;5M"}, {"wait", "M left-down"}},
    {"sgr_malformed_dropped", {"\033[<0;10Mq"}, {"C113"}},
    // X10: ESC [ M and the button, column and row, each plus 32.
    {"x10_motion", {"\033[MC*%"}, {"M moved 9,4"}},
    {"x10_click", {"\033[M *%\033[M#*%"}, {"M left-down", "M left-up"}},
    {"x10_right_click", {"\033[M\"*%\033[M#*%"}, {"M right-down", "M right-up"}},
    {"x10_release_ends_both", {"\033[M *%\033[M\"*%\033[M#*%"}, {"M left-down", "M right-down", "M left-up right-up"}},
    {"x10_release_not_held_places", {"\033[M#+%"}, {"M moved 10,4"}},
    {"x10_drag", {"\033[M *%\033[M@+%"}, {"M left-down", "M moved 10,4"}},
    {"x10_wheel", {"\033[M`*%\033[Ma*%"}, {"M wheel-up", "M wheel-down"}},
    {"x10_coordinate_bytes_above_127", {"\033[MC\xc0%"}, {"M moved 159,4"}},
    {"x10_split", {"\033[M", " *", "%"}, {"wait", "wait", "M left-down"}},
    {"keys_between_reports", {"a\033[MC*%\033OAb"}, {"C97", "M moved 9,4", "S72", "C98"}},
};
INSTANTIATE_TEST_SUITE_P(Stream, MouseBytes, ::testing::ValuesIn(kMouseCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A key or report that reaches the program in pieces, each within the
// escape delay of the one before (ssh, a busy pty), is still the one key:
// cut after every byte, the stream waits and then gives that key alone.
TEST(InputStream, ASequenceCutAtAnyByteIsStillOneKey) {
  const std::pair<std::string, std::string> sequences[] = {
      {"\033OB", "S80"},          {"\033[A", "S72"},           {"\033[1;5C", "S77"},
      {"\033[6~", "S81"},         {"\033[15;2~", "S63"},       {"\033[[A", "S59"},
      {"\033O5A", "S72"},         {"\033n", "S49"},            {"\033[<0;10;5M", "M left-down"},
      {"\033[M *%", "M left-down"}, {"\033[<35;120;40M", "M moved 119,39"},
  };
  for (const auto& [bytes, key] : sequences) {
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) {
      InputStream stream({}, true);
      EXPECT_EQ(Decode(stream, {bytes.substr(0, cut), bytes.substr(cut)}), (std::vector<std::string>{"wait", key}))
          << bytes.substr(1) << " cut after " << cut;
    }
    InputStream stream({}, true);
    std::vector<std::string> one_by_one;
    for (char byte : bytes) one_by_one.emplace_back(1, byte);
    std::vector<std::string> expected(bytes.size() - 1, "wait");
    expected.push_back(key);
    EXPECT_EQ(Decode(stream, one_by_one), expected) << bytes.substr(1) << " byte by byte";
  }
}

// An unknown CSI or SS3 sequence is dropped whole, however long and
// wherever the reads cut it: the events are those of the bytes around it.
TEST(InputStream, ALongUnknownSequenceIsDroppedWholeWhereverItIsCut) {
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      // What the input stream's fuzz target found: 28 intermediates after
      // the parameters.
      {"\033[;;;-------+--------------------", {}},
      {"a\033[" + std::string(40, '1') + "~b", {"C97", "C98"}},
      {"\033[" + std::string(31, ';') + "Zq", {"C113"}},
      {"\033[" + std::string(100, '2') + "$" + std::string(50, ' ') + "@x", {"C120"}},
      {"\033O" + std::string(60, '5') + "Ax", {"C120"}},
      {"\033[" + std::string(35, '1') + "\rz", {"C13", "C122"}},
      {"\033[" + std::string(35, '-') + "1z", {"C49", "C122"}},
  };
  for (const auto& [bytes, events] : cases) {
    for (bool mouse : {false, true}) {
      for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        InputStream stream({}, mouse);
        std::vector<std::string> got = Decode(stream, {bytes.substr(0, cut), bytes.substr(cut)});
        std::erase(got, "wait");
        EXPECT_EQ(got, events) << bytes.substr(1, 12) << "... (" << bytes.size() << " bytes) cut after " << cut;
      }
    }
  }
}

// A sequence still going on at the end of the bytes waits for the rest as an
// unfinished one does; once no more may come, the next byte is a key again.
TEST(InputStream, TheTailOfALongSequenceEndsWithTheEscapeDelay) {
  InputStream stream({}, false);
  EXPECT_EQ(Decode(stream, {"\033[" + std::string(40, '1')}), std::vector<std::string>{"wait"});
  EXPECT_EQ(Decode(stream, {"1"}), std::vector<std::string>{"C49"});
}

TEST(InputStream, TellsWhetherAButtonIsHeld) {
  InputStream stream({}, true);
  Event event;
  // The steps share one stream, so their order matters: after both presses the left release still
  // leaves the right button held. The X10 release clears what is held, and the middle button does
  // not count.
  const std::pair<const char*, bool> steps[] = {
      {"\033[<0;1;1M", true}, {"\033[<2;1;1M", true}, {"\033[<0;1;1m", true}, {"\033[<2;1;1m", false},
      {"\033[M\"!!", true},   {"\033[M#!!", false},  {"\033[<1;1;1M", false},
  };
  for (const auto& [bytes, held] : steps) {
    stream.Append(bytes);
    // Reads to the end and ignores the events, so that the report is decoded before ButtonHeld is
    // asked.
    while (stream.Next(false, event) != InputStream::Result::kNone) {
    }
    EXPECT_EQ(stream.ButtonHeld(), held) << bytes;
  }
}

struct NamedKeyCase {
  const char* term;
  std::vector<std::string> reads;
  std::vector<std::string> events;
};

TEST(InputStream, ReadsTheKeyStringsOfTheTerminalsDescription) {
  // A string may stand for no PC key and then adds no event, such as ESC [ 25 ~ for vt220 or ESC [
  // G for linux. The last cons25 reads split its F1: ESC [ has to wait, and the M completes the
  // described key instead of opening a mouse report.
  const NamedKeyCase cases[] = {
      {"xterm-256color", {"\033OA\033OH\033OF\033OP\033[15~\033[24~"}, {"S72", "S71", "S79", "S59", "S63", "S134"}},
      {"vt100", {"\033OA\033OD\033OP\033OS"}, {"S72", "S75", "S59", "S62"}},
      {"vt220", {"\033[1~\033[4~\033[2~\033[17~\033[25~"}, {"S71", "S79", "S82", "S64"}},
      {"linux", {"\033[[A\033[[E\033[1~\033[4~\033[G\033[3~"}, {"S59", "S63", "S71", "S79", "S83"}},
      // Its suspend key is Ctrl-Z, which is a key like any other here.
      {"linux", {"\032"}, {"C26"}},
      {"rxvt-unicode", {"\033[7~\033[8~\033[11~\033[23$\033[d"}, {"S71", "S79", "S59", "S133"}},
      // Strings the general forms would read otherwise: VT52's cursor keys
      // (else Alt+A ...), the FreeBSD console's F1 (else a mouse report).
      {"vt52", {"\033A\033D\033P\b"}, {"S72", "S75", "S59", "C8"}},
      {"cons25", {"\033[M\033[Nx", "\033[", "M"}, {"S59", "S60", "C120", "wait", "S59"}},
  };
  for (const NamedKeyCase& c : cases) {
    // One description is loaded at a time; this one is freed at the end of each round, before the
    // next is loaded.
    DescribedTerminal description(c.term);
    ASSERT_TRUE(description.Ok()) << c.term;
    // DescribedKeys reads the description just loaded, so the stream has to be made after it.
    InputStream stream(terminal_keys::DescribedKeys(), false);
    EXPECT_EQ(Decode(stream, c.reads), c.events) << c.term;
  }
}

// Every key string a description names reads alone as its PC key, whether
// the stream looks it up or decodes it by the general forms.
TEST(InputStream, EveryDescribedPcKeyReadsAsItsKey) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux", "rxvt-unicode", "vt100", "vt220",
                           "vt52", "cons25", "ansi", "sun", "Eterm"}) {
    DescribedTerminal description(term);
    ASSERT_TRUE(description.Ok()) << term;
    const std::vector<terminal_keys::DescribedKey> described = terminal_keys::DescribedKeys();
    // Without this check an empty list would pass, as the loop below would test nothing.
    EXPECT_FALSE(described.empty()) << term;
    for (const terminal_keys::DescribedKey& key : described) {
      // Strings that name no PC key have no expected result here.
      if (!key.key) continue;
      // A new stream for each key, so that nothing left from one string can change how the next is
      // read.
      InputStream stream(described, false);
      stream.Append(key.sequence);
      Event event;
      // No more may come, so a string that also begins a longer one is decided at once instead of
      // waiting. The message leaves out the first byte, which keeps a leading Esc from the test's
      // output.
      ASSERT_EQ(stream.Next(false, event), InputStream::Result::kEvent) << term << " " << key.sequence.substr(1);
      EXPECT_EQ(event.kind, Event::Kind::kKey);
      EXPECT_EQ(event.key, *key.key) << term << " " << key.sequence.substr(1);
      // Nothing may be left over: the whole string was one key, not a key and some text.
      EXPECT_EQ(stream.Next(false, event), InputStream::Result::kNone) << term << " " << key.sequence.substr(1);
    }
  }
}

}  // namespace
}  // namespace ph::terminal_input
