/*
 * Checks the bit-mask helpers for byte blocks: counting set bits, finding the first and last one,
 * and building masks of the lowest bits.
 */
#include "text/byte_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace ph::blocks {
namespace {

TEST(ByteBlocks, CountBits) {
  for (BlockMask x : {0ull, 1ull, 0x8000000000000000ull, 0xFFFFFFFFFFFFFFFFull, 0x0123456789ABCDEFull}) {
    EXPECT_EQ(CountBits(x), __builtin_popcountll(x)) << x;
  }
}

TEST(ByteBlocks, IndexesAndRangesOfAMask) {
  struct Case {
    BlockMask mask;
    std::size_t first, last;
  };
  for (const Case& c : {Case{1, 0, 0}, Case{kLastByte, kLastIndex, kLastIndex}, Case{0x0F0, 4, 7},
                        Case{kLastByte | 2, 1, kLastIndex}}) {
    EXPECT_EQ(FirstIndex(c.mask), c.first) << c.mask;
    EXPECT_EQ(LastIndex(c.mask), c.last) << c.mask;
  }
  EXPECT_EQ(Below(0), 0u);
  EXPECT_EQ(Below(5), 0x1Fu);
  // A count of a whole block or more must give a full mask, though shifting by the mask's full
  // width is undefined in C++.
  EXPECT_EQ(FirstBytes(kBlockSize), ~BlockMask{0});
  EXPECT_EQ(FirstBytes(kBlockSize + 9), ~BlockMask{0});
  EXPECT_EQ(FirstBytes(kLastIndex), ~kLastByte);
}

}  // namespace
}  // namespace ph::blocks
