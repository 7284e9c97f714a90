// Escape sequences typed at a terminal, decoded whatever its description
// (terminfo) says: the xterm and VT220 forms of the cursor, paging and
// function keys (CSI and SS3, with or without modifiers), Alt+key as Esc and
// the key, and Esc alone. Any other CSI or SS3 sequence is dropped whole,
// however long, so that none reaches the program as Esc and stray
// characters.
#pragma once

#include <cstddef>
#include <string_view>

#include "core/console.h"

namespace ph::terminal_input {

// Where a sequence too long to take at once goes on: its further characters
// are dropped as they come, up to and with its final byte.
enum class Tail {
  kNone,
  kParameters,     // CSI parameter bytes so far: more of them, intermediates or the final byte follow
  kIntermediates,  // CSI intermediate bytes so far: more of them or the final byte follow
  kSs3Parameters,  // SS3 parameter bytes so far: more of them or the final byte follow
};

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
  Tail tail = Tail::kNone;  // with kDrop: the sequence goes on past `used`
};

// The most of a sequence looked at; a longer one is dropped up to here
// and its tail after it.
constexpr std::size_t kMaxSequence = 32;

// `input` begins with Esc (27) and holds the characters that followed it so
// far. `more_may_come` is false once the escape delay has passed without
// another character: an unfinished sequence is then decided on.
Decoded DecodeEscape(std::u32string_view input, bool more_may_come);

// What the next character does to a sequence's tail: whether it belongs to
// the sequence (and is dropped with it), and the tail after it (kNone once
// the final byte, or a character that cannot go on the sequence, has come).
struct TailStep {
  bool belongs = false;
  Tail next = Tail::kNone;
};
TailStep ContinueTail(Tail tail, char32_t c);

}  // namespace ph::terminal_input
