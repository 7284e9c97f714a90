// The terminal backend's pure key mapping: terminfo key capabilities,
// characters and Alt+key to the PC's character codes and scan codes.
#include "devices/terminal/terminal_keys.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>

#include "core/keys.h"

namespace ph::terminal_keys {
namespace {

// An empty key means the capability must be turned down, not mapped to some default.
struct CapabilityCase {
  const char* capability;
  std::optional<KeyEvent> key;
};

// Function keys are not one run of codes: kf1 to kf10 go from 59 to 68, then kf11 jumps to 133.
// The keypad corners (ka1, ka3, kc1, kc3) must match khome, kpp, kend and knp, while kbs and kent
// give characters, not scan codes.
TEST(TerminalKeys, FromCapability) {
  const CapabilityCase cases[] = {
      {"kf1", KeyEvent::Scan(59)},    {"kf10", KeyEvent::Scan(68)},  {"kf11", KeyEvent::Scan(133)},
      {"kf12", KeyEvent::Scan(134)},  {"khome", KeyEvent::Scan(71)}, {"kcuu1", KeyEvent::Scan(72)},
      {"kpp", KeyEvent::Scan(73)},    {"kcub1", KeyEvent::Scan(75)}, {"kcuf1", KeyEvent::Scan(77)},
      {"kend", KeyEvent::Scan(79)},   {"kcud1", KeyEvent::Scan(80)}, {"knp", KeyEvent::Scan(81)},
      {"kich1", KeyEvent::Scan(82)},  {"kdch1", KeyEvent::Scan(83)}, {"ka1", KeyEvent::Scan(71)},
      {"ka3", KeyEvent::Scan(73)},    {"kc1", KeyEvent::Scan(79)},   {"kc3", KeyEvent::Scan(81)},
      {"kbs", KeyEvent::Char(8)},     {"kent", KeyEvent::Char(13)},
      {"kf13", std::nullopt},         {"kb2", std::nullopt},         {"kcbt", std::nullopt},
      {"kmous", std::nullopt},        {"kLFT", std::nullopt},
  };
  for (const CapabilityCase& c : cases) EXPECT_EQ(FromCapability(c.capability), c.key) << c.capability;
}

struct CharacterCase {
  char32_t c;
  std::optional<KeyEvent> key;
};

// Characters come out as code page 437 bytes: U+00E9 gives 130, and U+4E00, which the page lacks,
// gives no key. Both 127 and 8 become 8. A 0 gives none, as a key byte of 0 announces a scan code
// to the program reading it.
TEST(TerminalKeys, FromCharacter) {
  const CharacterCase cases[] = {
      {U'a', KeyEvent::Char('a')},     {U'\r', KeyEvent::Char(13)},     {27, KeyEvent::Char(27)},
      {127, KeyEvent::Char(8)},        {8, KeyEvent::Char(8)},          {3, KeyEvent::Char(3)},
      {0, std::nullopt},               {U'\u00e9', KeyEvent::Char(130)}, {U'\u2502', KeyEvent::Char(179)},
      {U'\u00a0', KeyEvent::Char(255)}, {U'\u4e00', std::nullopt},
  };
  // The message shows the code as a number, since several cases are control characters.
  for (const CharacterCase& c : cases)
    EXPECT_EQ(FromCharacter(c.c), c.key) << "character " << static_cast<unsigned>(c.c);
}

// Scan codes follow the keyboard's rows, not the alphabet: q is 16 and P 25, a 30 and l 38, z 44
// and m 50. The digit 0 ends its row, so it is 129, not 119.
TEST(TerminalKeys, AltOf) {
  // Letters and digits have the PC's codes; anything else reads as the one
  // code no command uses (on the PC Alt+, would be 51, the digit 3).
  const std::pair<char32_t, KeyEvent> cases[] = {
      {U'q', KeyEvent::Scan(16)},         {U'P', KeyEvent::Scan(25)},         {U'a', KeyEvent::Scan(30)},
      {U'l', KeyEvent::Scan(38)},         {U'z', KeyEvent::Scan(44)},         {U'n', KeyEvent::Scan(49)},
      {U'm', KeyEvent::Scan(50)},         {U'1', KeyEvent::Scan(120)},        {U'0', KeyEvent::Scan(129)},
      {U'[', KeyEvent::Scan(kScanAltOther)}, {U' ', KeyEvent::Scan(kScanAltOther)}, {U',', KeyEvent::Scan(kScanAltOther)},
      {U'.', KeyEvent::Scan(kScanAltOther)}, {U'\r', KeyEvent::Scan(kScanAltOther)}, {U'\t', KeyEvent::Scan(kScanAltOther)},
      {127, KeyEvent::Scan(kScanAltOther)},  {U'\u00e9', KeyEvent::Scan(kScanAltOther)},
  };
  for (const auto& [c, key] : cases) EXPECT_EQ(AltOf(c), key) << "character " << static_cast<unsigned>(c);
}

}  // namespace
}  // namespace ph::terminal_keys
