// Escape sequences typed at a terminal, decoded whatever its description
// (terminfo) says: the xterm and VT220 forms of the cursor, paging and
// function keys (CSI and SS3, with or without modifiers), Alt+key as Esc and
// the key, and Esc alone. Any other complete CSI or SS3 sequence is dropped
// whole, so that none reaches the program as Esc and stray characters.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/console.h"

namespace ph::terminal_input {

struct Decoded {
  enum class Kind {
    kNeedMore,  // a sequence has begun: wait up to the escape delay for more
    kKey,       // `key`, made of the first `used` characters
    kEscape,    // the Esc key alone; the characters after it are keys of their own
    kDrop,      // the first `used` characters are a sequence no key stands for
  };
  Kind kind = Kind::kEscape;
  KeyEvent key{};
  std::size_t used = 1;
};

// The longest sequence taken; anything longer is dropped in pieces.
constexpr std::size_t kMaxSequence = 32;

// `input` begins with Esc (27) and holds the characters that followed it so
// far. `more_may_come` is false once the escape delay has passed without
// another character: an unfinished sequence is then decided on.
Decoded DecodeEscape(std::u32string_view input, bool more_may_come);

}  // namespace ph::terminal_input
