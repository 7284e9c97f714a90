// How keys typed on a terminal become PC keys: the character codes and the
// extended keys (0 and a scan code) the program reads.
#pragma once

#include <optional>
#include <span>

#include "platform/console.h"

namespace ph::terminal_keys {

// A key code from get_wch's KEY_CODE_YES answer (function, cursor, paging
// keys; Backspace; keypad keys bound by BindingsToDefine).
std::optional<KeyEvent> FromKeyCode(int code);
// A character from get_wch's OK answer. Esc is delivered as 27 here; pairing
// it with the next key into an Alt key is AltOf's job.
std::optional<KeyEvent> FromCharacter(char32_t c);
// The Alt key for a character typed straight after Esc, if there is one.
std::optional<KeyEvent> AltOf(char32_t c);

// Byte sequences the terminal sends that its description does not name:
// ncurses is told to deliver each as `code`.
struct Binding {
  const char* sequence;
  int code;
};
std::span<const Binding> BindingsToDefine();

}  // namespace ph::terminal_keys
