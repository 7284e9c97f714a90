/*
 * Parses the ESCDELAY text strictly, falling back to the default instead of clamping.
 */
#include "devices/terminal/escape_delay.h"

#include <charconv>
#include <cstring>

namespace ph::terminal_input {

int EscapeDelayMs(const char* escdelay) {
  if (escdelay == nullptr) return kDefaultEscapeDelayMs;
  const char* end = escdelay + std::strlen(escdelay);
  int ms = 0;
  const auto [stop, error] = std::from_chars(escdelay, end, ms);
  // Trailing text fails too: "50ms" stops at the m, short of `end`, and gives 100.
  if (error != std::errc() || stop != end || escdelay == end || ms < 0 || ms > kMaxEscapeDelayMs)
    return kDefaultEscapeDelayMs;
  return ms;
}

}  // namespace ph::terminal_input
