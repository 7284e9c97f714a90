// The escape delay as the ESCDELAY environment variable sets it.
#include "devices/terminal/escape_delay.h"

#include <gtest/gtest.h>

namespace ph::terminal_input {
namespace {

struct Case {
  const char* value;  // null: not set
  int ms;
};

// 0 and 60000 are both accepted and 60001 is not. Any stray character spoils the whole value, so
// "25ms" is not read as 25, and a number too long for an int also gives the default.
TEST(EscapeDelay, TakesWholeMillisecondsAndTheDefaultForAnythingElse) {
  const Case cases[] = {
      {nullptr, kDefaultEscapeDelayMs},
      {"10", 10},
      {"0", 0},
      {"1000", 1000},
      {"60000", 60000},
      {"60001", kDefaultEscapeDelayMs},
      {"", kDefaultEscapeDelayMs},
      {"-5", kDefaultEscapeDelayMs},
      {"25ms", kDefaultEscapeDelayMs},
      {" 25", kDefaultEscapeDelayMs},
      {"2.5", kDefaultEscapeDelayMs},
      {"99999999999999999999", kDefaultEscapeDelayMs},
  };
  // A null pointer must not be streamed as text, hence the substitute.
  for (const Case& c : cases)
    EXPECT_EQ(EscapeDelayMs(c.value), c.ms) << (c.value == nullptr ? "(unset)" : c.value);
}

}  // namespace
}  // namespace ph::terminal_input
