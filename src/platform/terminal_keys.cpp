#include "platform/terminal_keys.h"

#include "platform/terminal_curses.h"

#include <array>
#include <string_view>

#include "platform/cp437.h"

namespace ph::terminal_keys {
namespace {

struct ScanKey {
  int curses_code;
  std::uint8_t scan;
};

// The PC's extended keys. The keypad's corner keys (KEY_A1 ...) are the same
// keys with Num Lock off on a PC, so they read as Home, PgUp, End and PgDn.
constexpr std::array<ScanKey, 26> kScanKeys = {{
    {KEY_F(1), 59},  {KEY_F(2), 60},   {KEY_F(3), 61},    {KEY_F(4), 62},  {KEY_F(5), 63},
    {KEY_F(6), 64},  {KEY_F(7), 65},   {KEY_F(8), 66},    {KEY_F(9), 67},  {KEY_F(10), 68},
    {KEY_F(11), 133}, {KEY_F(12), 134}, {KEY_HOME, 71},   {KEY_UP, 72},    {KEY_PPAGE, 73},
    {KEY_LEFT, 75},  {KEY_RIGHT, 77},  {KEY_END, 79},     {KEY_DOWN, 80},  {KEY_NPAGE, 81},
    {KEY_IC, 82},    {KEY_DC, 83},     {KEY_A1, 71},      {KEY_A3, 73},    {KEY_C1, 79},
    {KEY_C3, 81},
}};

// The letter rows of the PC keyboard and the scan code of each row's first key.
struct LetterRow {
  std::string_view letters;
  std::uint8_t first_scan;
};
constexpr std::array<LetterRow, 3> kLetterRows = {{
    {"QWERTYUIOP", 16},
    {"ASDFGHJKL", 30},
    {"ZXCVBNM", 44},
}};
// Alt+1 ... Alt+9, Alt+0.
constexpr std::string_view kDigitRow = "1234567890";
constexpr std::uint8_t kAltDigitFirstScan = 120;

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr char32_t kDelete = 127;

// Keypad keys in application mode (keypad() turns it on), and the xterm forms
// of Home and End that tmux sends under TERM=xterm-256color.
constexpr std::array<Binding, 19> kBindings = {{
    {"\033Op", '0'}, {"\033Oq", '1'}, {"\033Or", '2'}, {"\033Os", '3'}, {"\033Ot", '4'},
    {"\033Ou", '5'}, {"\033Ov", '6'}, {"\033Ow", '7'}, {"\033Ox", '8'}, {"\033Oy", '9'},
    {"\033Oj", '*'}, {"\033Ok", '+'}, {"\033Ol", ','}, {"\033Om", '-'}, {"\033On", '.'},
    {"\033Oo", '/'}, {"\033OM", kEnter},
    {"\033[1~", KEY_HOME}, {"\033[4~", KEY_END},
}};

}  // namespace

std::optional<KeyEvent> FromKeyCode(int code) {
  // Codes below the curses range come from the keypad bindings above.
  if (code >= 0 && code < KEY_CODE_YES) return FromCharacter(static_cast<char32_t>(code));
  if (code == KEY_BACKSPACE) return KeyEvent::Char(kBackspace);
  if (code == KEY_ENTER) return KeyEvent::Char(kEnter);
  for (const ScanKey& key : kScanKeys)
    if (key.curses_code == code) return KeyEvent::Scan(key.scan);
  return std::nullopt;
}

std::optional<KeyEvent> FromCharacter(char32_t c) {
  // Ctrl-Space reads as 0, which would look like the start of an extended key.
  if (c == 0) return std::nullopt;
  // Terminals send 127 for Backspace; the PC sends 8.
  if (c == kDelete) return KeyEvent::Char(kBackspace);
  if (c < 0x80) return KeyEvent::Char(static_cast<std::uint8_t>(c));
  int byte = UnicodeToCp437(c);
  if (byte < 0) return std::nullopt;
  return KeyEvent::Char(static_cast<std::uint8_t>(byte));
}

std::optional<KeyEvent> AltOf(char32_t c) {
  if (c >= 0x80) return std::nullopt;
  char letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
  for (const LetterRow& row : kLetterRows) {
    std::size_t at = row.letters.find(letter);
    if (at != std::string_view::npos) return KeyEvent::Scan(static_cast<std::uint8_t>(row.first_scan + at));
  }
  std::size_t at = kDigitRow.find(letter);
  if (at != std::string_view::npos) return KeyEvent::Scan(static_cast<std::uint8_t>(kAltDigitFirstScan + at));
  return std::nullopt;
}

std::span<const Binding> BindingsToDefine() { return kBindings; }

}  // namespace ph::terminal_keys
