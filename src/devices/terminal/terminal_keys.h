// How keys typed on a terminal become PC keys: the character codes and the
// extended keys (0 and a scan code) the program reads.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/console.h"

namespace ph::terminal_keys {

// A character the terminal sent. Esc is delivered as 27 here; pairing it
// with the next key into an Alt key is AltOf's job.
std::optional<KeyEvent> FromCharacter(char32_t c);
// The Alt key for a character typed straight after Esc: Alt and a letter or
// a digit is that key's PC code, Alt and anything else kScanAltOther.
KeyEvent AltOf(char32_t c);
// The PC key a terminfo key capability ("kf1", "kcuu1" ...) stands for.
std::optional<KeyEvent> FromCapability(std::string_view name);

// A key string of the terminal's description and the PC key its
// capability stands for; no key: one the PC keyboard lacks.
struct DescribedKey {
  std::string sequence;
  std::optional<KeyEvent> key;
};
// Every key string the description of the terminal in use names (the
// mouse report's prefix aside), but for a single byte that names no PC key
// (the Linux console's suspend key is Ctrl-Z), which stays the byte it is.
// Needs the terminal's description loaded.
std::vector<DescribedKey> DescribedKeys();

}  // namespace ph::terminal_keys
