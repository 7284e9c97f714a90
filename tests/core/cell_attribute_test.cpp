// The attribute byte's fields: where each lies, and that changing one leaves
// the others as they were.
#include "core/cell_attribute.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ph {
namespace {

TEST(CellAttribute, FieldsLieInTheirBits) {
  struct Case {
    int fore, back;
    bool blink;
    std::uint8_t byte;
  };
  for (Case c : {Case{15, 1, false, 0x1F}, Case{0, 7, true, 0xF0}, Case{14, 4, true, 0xCE}, Case{7, 0, false, 0x07},
                 Case{31, 9, false, 0x1F}, Case{-1, -1, false, 0x7F}}) {  // out of range: the low bits count
    const CellAttribute a = CellAttribute::Of(c.fore, c.back, c.blink);
    EXPECT_EQ(a.byte, c.byte) << c.fore << "," << c.back;
    EXPECT_EQ(a.Fore(), c.fore & 15);
    EXPECT_EQ(a.Back(), c.back & 7);
    EXPECT_EQ(a.Bright(), (c.fore & 8) != 0);
    EXPECT_EQ(a.Blink(), c.blink);
  }
}

TEST(CellAttribute, ChangingOneFieldKeepsTheOthers) {
  const CellAttribute all{0xFF};
  EXPECT_EQ(all.WithFore(0).byte, 0xF0);
  EXPECT_EQ(all.WithBack(0).byte, 0x8F);
  EXPECT_EQ(all.WithBlink(false).byte, 0x7F);
  const CellAttribute none{0x00};
  EXPECT_EQ(none.WithFore(9).byte, 0x09);
  EXPECT_EQ(none.WithBack(5).byte, 0x50);
  EXPECT_EQ(none.WithBlink(true).byte, 0x80);
}

}  // namespace
}  // namespace ph
