#include "devices/terminal/terminal_input_decoder.h"

#include <array>
#include <optional>

#include "core/keys.h"
#include "devices/terminal/terminal_keys.h"

namespace ph::terminal_input {
namespace {

struct LetterKey {
  char32_t final;
  std::uint8_t scan;
};
// CSI or SS3 and a letter: ESC [ A, ESC O A, ESC [ 1 ; 5 A ...
constexpr std::array<LetterKey, 10> kLetterKeys = {{
    {'A', kScanUp}, {'B', kScanDown}, {'C', kScanRight}, {'D', kScanLeft}, {'H', kScanHome},
    {'F', kScanEnd}, {'P', ScanF(1)}, {'Q', ScanF(2)}, {'R', ScanF(3)}, {'S', ScanF(4)},
}};

struct NumberKey {
  int number;
  std::uint8_t scan;
};
// CSI, a number and ~ (VT220; rxvt ends modified ones with $, ^ or @).
constexpr std::array<NumberKey, 20> kNumberKeys = {{
    {1, kScanHome}, {2, kScanIns},  {3, kScanDel},  {4, kScanEnd},  {5, kScanPgUp},
    {6, kScanPgDn}, {7, kScanHome}, {8, kScanEnd},  {11, ScanF(1)}, {12, ScanF(2)},
    {13, ScanF(3)}, {14, ScanF(4)}, {15, ScanF(5)}, {17, ScanF(6)}, {18, ScanF(7)},
    {19, ScanF(8)}, {20, ScanF(9)}, {21, ScanF(10)}, {23, ScanF(11)}, {24, ScanF(12)},
}};

// SS3 and a letter of the keypad in application mode: the character the
// key carries.
constexpr std::u32string_view kKeypadFinals = U"pqrstuvwxyjklmnoMX";
constexpr std::string_view kKeypadChars = "0123456789*+,-./\r=";

// The Linux console's F1 to F5: ESC [ [ A ... ESC [ [ E.
constexpr char32_t kFirstConsoleFunction = 'A';
constexpr char32_t kLastConsoleFunction = 'E';
// X10 mouse reports: ESC [ M and three bytes.
constexpr std::size_t kX10Length = 6;

bool IsParameter(char32_t c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(char32_t c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(char32_t c) { return c >= 0x40 && c <= 0x7E; }

Decoded Key(KeyEvent key, std::size_t used) { return {Decoded::Kind::kKey, key, used}; }
Decoded Drop(std::size_t used) { return {Decoded::Kind::kDrop, {}, used}; }
Decoded NeedMore() { return {Decoded::Kind::kNeedMore, {}, 0}; }
Decoded EscapeAlone() { return {Decoded::Kind::kEscape, {}, 1}; }

// Up to two numbers separated by ';' (a missing one is -1); nullopt for
// anything else (private markers, sub-parameters, more numbers).
struct Numbers {
  int first = -1;
  int second = -1;
  int count = 0;
};
std::optional<Numbers> ParseNumbers(std::u32string_view params) {
  Numbers numbers;
  if (params.empty()) return numbers;
  int* field = &numbers.first;
  numbers.count = 1;
  for (char32_t c : params) {
    if (c == ';') {
      if (field == &numbers.second) return std::nullopt;
      field = &numbers.second;
      numbers.count = 2;
    } else if (c >= '0' && c <= '9') {
      if (*field > 999) return std::nullopt;
      *field = (*field < 0 ? 0 : *field * 10) + static_cast<int>(c - '0');
    } else {
      return std::nullopt;
    }
  }
  return numbers;
}

// A modifier parameter (1 none, 2 Shift ... 16): the PC key is the same.
bool IsModifier(int value) { return value == -1 || (value >= 1 && value <= 16); }

std::optional<KeyEvent> LetterKeyOf(const Numbers& n, char32_t final, bool ss3) {
  // ESC [ A, ESC [ 1 ; 5 A; and SS3 also as ESC O 5 A.
  bool plain = n.count == 0 || (n.count == 2 && (n.first == -1 || n.first == 1) && IsModifier(n.second));
  bool old_modified = ss3 && n.count == 1 && IsModifier(n.first);
  if (!plain && !old_modified) return std::nullopt;
  for (const LetterKey& key : kLetterKeys)
    if (key.final == final) return KeyEvent::Scan(key.scan);
  if (ss3 && n.count == 0) {
    std::size_t at = kKeypadFinals.find(final);
    if (at != std::u32string_view::npos) return KeyEvent::Char(static_cast<std::uint8_t>(kKeypadChars[at]));
  }
  return std::nullopt;
}

std::optional<KeyEvent> NumberKeyOf(const Numbers& n) {
  if (n.count == 0 || !IsModifier(n.second)) return std::nullopt;
  for (const NumberKey& key : kNumberKeys)
    if (key.number == n.first) return KeyEvent::Scan(key.scan);
  return std::nullopt;
}

bool IsNumberFinal(char32_t c) { return c == '~' || c == '^' || c == '@' || c == '$'; }

// Esc and at once a character that begins no sequence: Alt and that key.
Decoded AltKey(char32_t c) { return Key(terminal_keys::AltOf(c), 2); }


// ESC [ [ and a letter: the Linux console's F1 to F5.
Decoded ConsoleFunctionKey(std::u32string_view input, bool more_may_come) {
  if (input.size() == 3) return more_may_come ? NeedMore() : Drop(3);
  const char32_t letter = input[3];
  if (letter < kFirstConsoleFunction || letter > kLastConsoleFunction) return Drop(3);
  return Key(KeyEvent::Scan(ScanF(static_cast<int>(letter - kFirstConsoleFunction) + 1)), 4);
}

// ESC [ M and three bytes: a mouse report, which the mouse reader takes when
// tracking is on; here it is only dropped whole.
Decoded X10Report(std::u32string_view input, bool more_may_come) {
  if (input.size() < kX10Length) return more_may_come ? NeedMore() : Drop(input.size());
  return Drop(kX10Length);
}

// Where the parts of ESC [ ... or ESC O ... end: parameter bytes from
// input[2], then (CSI only) intermediate bytes, then the final byte at
// `end` if there is one.
struct Parts {
  std::size_t params_end = 2;
  std::size_t end = 2;
  std::optional<Numbers> numbers;
  // rxvt ends a modified key with $, which is no final byte by the rules.
  bool rxvt_dollar = false;
};
Parts SplitSequence(std::u32string_view input, bool ss3) {
  Parts parts;
  std::size_t i = 2;
  while (i < input.size() && IsParameter(input[i])) ++i;
  parts.params_end = i;
  parts.numbers = ParseNumbers(input.substr(2, i - 2));
  parts.rxvt_dollar = !ss3 && i < input.size() && input[i] == '$' && parts.numbers && parts.numbers->count > 0;
  if (!ss3 && !parts.rxvt_dollar)
    while (i < input.size() && IsIntermediate(input[i])) ++i;
  parts.end = i;
  return parts;
}

// A complete sequence: its key, or dropped whole when it stands for none
// (private markers and intermediates stand for none).
Decoded KeyOfSequence(const Parts& parts, char32_t final, bool ss3) {
  const std::size_t used = parts.end + 1;
  if (!parts.numbers || parts.end != parts.params_end) return Drop(used);
  std::optional<KeyEvent> key = IsNumberFinal(final) && !ss3 ? NumberKeyOf(*parts.numbers)
                                                             : LetterKeyOf(*parts.numbers, final, ss3);
  return key ? Key(*key, used) : Drop(used);
}

// A sequence that has not ended yet: wait for more while it may come, then
// decide. Esc and '[' or 'O' alone are as Esc and any character. One that
// has run on to kMaxSequence is dropped so far and the rest as it comes.
Decoded Unfinished(std::u32string_view input, const Parts& parts, bool ss3, bool more_may_come) {
  if (input.size() >= kMaxSequence) {
    Decoded drop = Drop(input.size());
    drop.tail = ss3 ? Tail::kSs3Parameters : parts.end > parts.params_end ? Tail::kIntermediates : Tail::kParameters;
    return drop;
  }
  if (more_may_come) return NeedMore();
  if (input.size() == 2) return AltKey(input[1]);
  return Drop(input.size());
}

// ESC [ or ESC O and what follows, from input[2] on.
Decoded DecodeSequence(std::u32string_view input, bool more_may_come) {
  const bool ss3 = input[1] == 'O';
  if (!ss3 && input.size() >= 3 && input[2] == '[') return ConsoleFunctionKey(input, more_may_come);
  if (!ss3 && input.size() >= 3 && input[2] == 'M') return X10Report(input, more_may_come);
  const Parts parts = SplitSequence(input, ss3);
  if (parts.end == input.size()) return Unfinished(input, parts, ss3, more_may_come);
  const char32_t final = input[parts.end];
  if (IsFinal(final) || parts.rxvt_dollar) return KeyOfSequence(parts, final, ss3);
  // Not a sequence after all: what came before the odd character goes.
  return parts.end == 2 ? AltKey(input[1]) : Drop(parts.end);
}

}  // namespace

Decoded DecodeEscape(std::u32string_view input, bool more_may_come) {
  if (input.empty() || input[0] != kEsc) return Drop(input.empty() ? 0 : 1);
  if (input.size() == 1) return more_may_come ? NeedMore() : EscapeAlone();
  if (input[1] == '[' || input[1] == 'O') return DecodeSequence(input, more_may_come);
  // Esc twice is the Esc key twice (pressed twice quickly, or typed ahead).
  if (input[1] == kEsc) return EscapeAlone();
  return AltKey(input[1]);
}

TailStep ContinueTail(Tail tail, char32_t c) {
  if (tail == Tail::kNone) return {};
  const bool parameter = tail != Tail::kIntermediates && IsParameter(c);
  const bool intermediate = tail != Tail::kSs3Parameters && IsIntermediate(c);
  if (parameter) return {true, tail};
  if (intermediate) return {true, Tail::kIntermediates};
  return {IsFinal(c), Tail::kNone};
}

}  // namespace ph::terminal_input
