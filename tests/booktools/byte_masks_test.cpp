/*
 * Compares ComputeByteMasks and ComputeByteMasksPortable with a plain loop over the same 300
 * blocks of bytes.
 */
#include "booktools/byte_masks.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ph::booktools {
namespace {

// Bit i stands for byte i of the block. One byte may set two masks: 0xC3 sets high and lead, 0x82
// only high.
ByteMasks Reference(const unsigned char* p) {
  ByteMasks m;
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == 13) m.cr |= bit;
    if (p[i] == 10) m.lf |= bit;
    if (p[i] == 9 || p[i] == 26) m.odd |= bit;
    if (p[i] >= 0x80) m.high |= bit;
    if (p[i] >= 0xC0) m.lead |= bit;
  }
  return m;
}

// The dispatched masks (AVX2 where the processor has it) and the baseline
// ones both match a byte-by-byte reading, on every byte value.
TEST(ByteMasks, BothWaysMatchAByteByByteReading) {
  constexpr std::size_t kBlocks = 300;
  std::vector<unsigned char> bytes(kBlocks * kBlockSize);
  std::mt19937 random(3);
  // The first 256 bytes run through every value once, so that coverage does not hang on the
  // generator. Its fixed seed gives the same bytes on every run, which makes a failing block
  // number repeatable.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = i < 256 ? static_cast<unsigned char>(i) : random() % 256;
  std::vector<ByteMasks> fast(kBlocks), portable(kBlocks);
  ComputeByteMasks(bytes.data(), kBlocks, fast.data());
  ComputeByteMasksPortable(bytes.data(), kBlocks, portable.data());
  for (std::size_t b = 0; b < kBlocks; ++b) {
    ByteMasks want = Reference(bytes.data() + b * kBlockSize);
    for (const ByteMasks* got : {&fast[b], &portable[b]}) {
      EXPECT_EQ(got->cr, want.cr) << b;
      EXPECT_EQ(got->lf, want.lf) << b;
      EXPECT_EQ(got->odd, want.odd) << b;
      EXPECT_EQ(got->high, want.high) << b;
      EXPECT_EQ(got->lead, want.lead) << b;
    }
  }
}

}  // namespace
}  // namespace ph::booktools
