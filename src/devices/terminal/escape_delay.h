// How long a sequence that has begun (an Esc above all) waits for its next
// byte: Esc and a key within it are Alt and the key, Esc alone is the Esc
// key. Terminals send a key's sequence in one write, but over ssh or a busy
// pty it can arrive in pieces, and a piece taken for Esc leaves a chapter or
// ends the program. The ESCDELAY environment variable sets it in
// milliseconds, as it does for curses programs.
#pragma once

namespace ph::terminal_input {

constexpr int kDefaultEscapeDelayMs = 100;
// The longest delay taken from ESCDELAY: a minute, beyond which a lone Esc
// would seem not to work at all.
constexpr int kMaxEscapeDelayMs = 60000;

// The delay that ESCDELAY's value (null when it is not set) asks for: a
// whole number of milliseconds, at most kMaxEscapeDelayMs; the default for
// anything else.
int EscapeDelayMs(const char* escdelay);

}  // namespace ph::terminal_input
