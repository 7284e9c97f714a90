// Code page 437: every byte's glyph, and typing a glyph back to its byte.
#include "core/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace ph {
namespace {

TEST(Cp437, EveryByteHasItsOwnGlyphAndTypingTheGlyphGivesTheByte) {
  std::set<char32_t> glyphs;
  // Byte 0 is left out because it shares the blank with byte 32: its glyph would fail the insert,
  // and the blank types back as 32, not 0.
  for (int c = 1; c <= 255; ++c) {
    char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    EXPECT_TRUE(glyphs.insert(glyph).second) << "byte " << c << " shares its glyph";
    EXPECT_EQ(UnicodeToCp437(glyph), c) << "byte " << c;
  }
  EXPECT_EQ(Cp437ToUnicode(0), U' ');  // byte 0 shows as a blank
  EXPECT_EQ(UnicodeToCp437(U' '), 32);
}

TEST(Cp437, GlyphsOfTheControlAndHighRanges) {
  struct Case {
    std::uint8_t byte;
    char32_t glyph;
  };
  for (Case c : {Case{1, U'☺'}, Case{9, U'○'}, Case{13, U'♪'}, Case{26, U'→'}, Case{127, U'⌂'},
                 Case{128, U'Ç'}, Case{156, U'£'}, Case{176, U'░'}, Case{186, U'║'}, Case{205, U'═'},
                 Case{225, U'ß'}, Case{227, U'π'}, Case{254, U'■'}, Case{255, U'\u00A0'}}) {
    EXPECT_EQ(Cp437ToUnicode(c.byte), c.glyph) << int(c.byte);
  }
}

TEST(Cp437, CharactersOutsideTheCodePageHaveNoByte) {
  // The expected -1 lies outside 0 to 255, so it cannot be mistaken for a byte.
  for (char32_t u : {U'€', U'ŝ', U'\u00AD', U'中', U'\U0001F600'}) EXPECT_EQ(UnicodeToCp437(u), -1) << int(u);
}

TEST(Cp437, Utf8EncodesEachLength) {
  EXPECT_EQ(Utf8(U'A'), "A");
  EXPECT_EQ(Utf8(U'é'), "\xC3\xA9");
  EXPECT_EQ(Utf8(U'⌂'), "\xE2\x8C\x82");
  EXPECT_EQ(Utf8(U'\U0001F600'), "\xF0\x9F\x98\x80");
  // The literals are split because a hex escape takes in every hex digit after it: \x01a would be
  // the single byte 0x1A. Byte 1 gives three bytes, the a stays one, and 0xC9 gives three more.
  EXPECT_EQ(Cp437ToUtf8("\x01" "a\xC9"), "\xE2\x98\xBA" "a\xE2\x95\x94");
}

}  // namespace
}  // namespace ph
