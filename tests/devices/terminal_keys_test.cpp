// The terminal backend's pure key mapping: curses key codes, characters and
// Alt+key to the PC's character codes and scan codes.
#include "platform/terminal_keys.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/terminal_curses.h"

namespace ph::terminal_keys {
namespace {

struct KeyCodeCase {
  int code;
  std::optional<KeyEvent> key;
};

TEST(TerminalKeys, FromKeyCode) {
  const KeyCodeCase cases[] = {
      {KEY_F(1), KeyEvent::Scan(59)},   {KEY_F(10), KeyEvent::Scan(68)}, {KEY_F(11), KeyEvent::Scan(133)},
      {KEY_F(12), KeyEvent::Scan(134)}, {KEY_HOME, KeyEvent::Scan(71)},  {KEY_UP, KeyEvent::Scan(72)},
      {KEY_PPAGE, KeyEvent::Scan(73)},  {KEY_LEFT, KeyEvent::Scan(75)},  {KEY_RIGHT, KeyEvent::Scan(77)},
      {KEY_END, KeyEvent::Scan(79)},    {KEY_DOWN, KeyEvent::Scan(80)},  {KEY_NPAGE, KeyEvent::Scan(81)},
      {KEY_IC, KeyEvent::Scan(82)},     {KEY_DC, KeyEvent::Scan(83)},    {KEY_A1, KeyEvent::Scan(71)},
      {KEY_A3, KeyEvent::Scan(73)},     {KEY_C1, KeyEvent::Scan(79)},    {KEY_C3, KeyEvent::Scan(81)},
      {KEY_BACKSPACE, KeyEvent::Char(8)}, {KEY_ENTER, KeyEvent::Char(13)},
      {'5', KeyEvent::Char('5')},       // a keypad binding's character
      {KEY_F(13), std::nullopt},        {KEY_B2, std::nullopt},
      {KEY_RESIZE, std::nullopt},       {KEY_SLEFT, std::nullopt},
  };
  for (const KeyCodeCase& c : cases) EXPECT_EQ(FromKeyCode(c.code), c.key) << "code " << c.code;
}

struct CharacterCase {
  char32_t c;
  std::optional<KeyEvent> key;
};

TEST(TerminalKeys, FromCharacter) {
  const CharacterCase cases[] = {
      {U'a', KeyEvent::Char('a')},     {U'\r', KeyEvent::Char(13)},     {27, KeyEvent::Char(27)},
      {127, KeyEvent::Char(8)},        {8, KeyEvent::Char(8)},          {3, KeyEvent::Char(3)},
      {0, std::nullopt},               {U'\u00e9', KeyEvent::Char(130)}, {U'\u2502', KeyEvent::Char(179)},
      {U'\u00a0', KeyEvent::Char(255)}, {U'\u4e00', std::nullopt},
  };
  for (const CharacterCase& c : cases)
    EXPECT_EQ(FromCharacter(c.c), c.key) << "character " << static_cast<unsigned>(c.c);
}

TEST(TerminalKeys, AltOf) {
  const CharacterCase cases[] = {
      {U'q', KeyEvent::Scan(16)}, {U'P', KeyEvent::Scan(25)},  {U'a', KeyEvent::Scan(30)},
      {U'l', KeyEvent::Scan(38)}, {U'z', KeyEvent::Scan(44)},  {U'n', KeyEvent::Scan(49)},
      {U'm', KeyEvent::Scan(50)}, {U'1', KeyEvent::Scan(120)}, {U'0', KeyEvent::Scan(129)},
      {U'[', std::nullopt},       {U' ', std::nullopt},        {U'\u00e9', std::nullopt},
      {27, std::nullopt},
  };
  for (const CharacterCase& c : cases) EXPECT_EQ(AltOf(c.c), c.key) << "character " << static_cast<unsigned>(c.c);
}

}  // namespace
}  // namespace ph::terminal_keys
