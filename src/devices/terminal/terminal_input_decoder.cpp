#include "devices/terminal/terminal_input_decoder.h"

#include <array>
#include <optional>

#include "devices/terminal/terminal_keys.h"

namespace ph::terminal_input {
namespace {

constexpr char32_t kEsc = 27;

// PC scan codes.
constexpr std::uint8_t kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64, kF7 = 65, kF8 = 66,
                       kF9 = 67, kF10 = 68, kF11 = 133, kF12 = 134;
constexpr std::uint8_t kHome = 71, kUp = 72, kPgUp = 73, kLeft = 75, kRight = 77, kEnd = 79, kDown = 80,
                       kPgDn = 81, kIns = 82, kDel = 83;

struct LetterKey {
  char32_t final;
  std::uint8_t scan;
};
// CSI or SS3 and a letter: ESC [ A, ESC O A, ESC [ 1 ; 5 A ...
constexpr std::array<LetterKey, 10> kLetterKeys = {{
    {'A', kUp}, {'B', kDown}, {'C', kRight}, {'D', kLeft}, {'H', kHome},
    {'F', kEnd}, {'P', kF1}, {'Q', kF2}, {'R', kF3}, {'S', kF4},
}};

struct NumberKey {
  int number;
  std::uint8_t scan;
};
// CSI, a number and ~ (VT220; rxvt ends modified ones with $, ^ or @).
constexpr std::array<NumberKey, 20> kNumberKeys = {{
    {1, kHome},  {2, kIns},   {3, kDel},   {4, kEnd},   {5, kPgUp},  {6, kPgDn},  {7, kHome},
    {8, kEnd},   {11, kF1},   {12, kF2},   {13, kF3},   {14, kF4},   {15, kF5},   {17, kF6},
    {18, kF7},   {19, kF8},   {20, kF9},   {21, kF10},  {23, kF11},  {24, kF12},
}};

// SS3 and a letter of the keypad in application mode: the character the
// key carries.
constexpr std::u32string_view kKeypadFinals = U"pqrstuvwxyjklmnoMX";
constexpr std::string_view kKeypadChars = "0123456789*+,-./\r=";

// The Linux console's F1 to F5: ESC [ [ A ... ESC [ [ E.
constexpr std::array<std::uint8_t, 5> kConsoleFunctionKeys = {kF1, kF2, kF3, kF4, kF5};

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

// ESC [ or ESC O and what follows, from input[2] on.
Decoded DecodeSequence(std::u32string_view input, bool more_may_come) {
  const bool ss3 = input[1] == 'O';
  const std::size_t size = input.size();
  if (!ss3 && size >= 3 && input[2] == '[') {  // the Linux console's F1 to F5
    if (size == 3) return more_may_come ? NeedMore() : Drop(3);
    char32_t letter = input[3];
    if (letter >= 'A' && letter <= 'E') return Key(KeyEvent::Scan(kConsoleFunctionKeys[letter - 'A']), 4);
    return Drop(3);
  }
  if (!ss3 && size >= 3 && input[2] == 'M') {  // a mouse report: three bytes follow
    if (size < 6) return more_may_come ? NeedMore() : Drop(size);
    return Drop(6);
  }
  std::size_t i = 2;
  while (i < size && IsParameter(input[i])) ++i;
  const std::size_t params_end = i;
  std::u32string_view params = input.substr(2, params_end - 2);
  auto numbers = ParseNumbers(params);
  // rxvt ends a modified key with $, which is no final byte by the rules.
  const bool rxvt_dollar = !ss3 && i < size && input[i] == '$' && numbers && numbers->count > 0;
  if (!ss3 && !rxvt_dollar)
    while (i < size && IsIntermediate(input[i])) ++i;
  if (i == size) {
    if (i >= kMaxSequence) return Drop(i);
    if (more_may_come) return NeedMore();
    if (size == 2) {  // Esc and '[' or 'O' alone: as any Esc and character
      if (auto alt = terminal_keys::AltOf(input[1])) return Key(*alt, 2);
      return EscapeAlone();
    }
    return Drop(size);
  }
  const char32_t final = input[i];
  if (!IsFinal(final) && !rxvt_dollar) {
    // Not a sequence after all: what came before the odd character goes.
    if (i == 2) {
      if (auto alt = terminal_keys::AltOf(input[1])) return Key(*alt, 2);
      return EscapeAlone();
    }
    return Drop(i);
  }
  const std::size_t used = i + 1;
  if (!numbers || i != params_end) return Drop(used);  // private or with intermediates
  std::optional<KeyEvent> key =
      IsNumberFinal(final) && !ss3 ? NumberKeyOf(*numbers) : LetterKeyOf(*numbers, final, ss3);
  return key ? Key(*key, used) : Drop(used);
}

}  // namespace

Decoded DecodeEscape(std::u32string_view input, bool more_may_come) {
  if (input.empty() || input[0] != kEsc) return Drop(input.empty() ? 0 : 1);
  if (input.size() == 1) return more_may_come ? NeedMore() : EscapeAlone();
  if (input[1] == '[' || input[1] == 'O') return DecodeSequence(input, more_may_come);
  if (auto alt = terminal_keys::AltOf(input[1])) return Key(*alt, 2);
  return EscapeAlone();
}

}  // namespace ph::terminal_input
