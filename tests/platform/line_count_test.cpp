// The bulk line-end scanners against a byte-by-byte reading of the same
// rules, on random blocks rich in CR and Ctrl-Z, for every scanner this
// processor runs.
#include "platform/line_count.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ph::line_count {
namespace {

// Counts whole blocks only, so a tail shorter than kBlock is never consumed. A block is taken or
// left as a whole unless a kTextEnd cuts it short.
Scan Reference(const std::uint8_t* data, std::size_t size, std::int64_t wanted) {
  Scan scan;
  while (size - scan.consumed >= kBlock) {
    std::int64_t found = 0;
    std::size_t last = 0;
    std::size_t z = kBlock;
    for (std::size_t i = 0; i < kBlock; ++i) {
      const std::uint8_t byte = data[scan.consumed + i];
      if (byte == kTextEnd) {
        z = i;
        break;
      }
      if (byte == kLineEnd) {
        ++found;
        last = scan.consumed + i;
      }
    }
    // The block that would reach `wanted` is left unconsumed and its counts are dropped: with 5
    // counted, 3 found and 8 wanted, the result stays at 5. This comes before the text-end check,
    // so text_ended stays false for such a block.
    if (scan.line_ends + found >= wanted) break;
    scan.line_ends += found;
    if (found > 0) scan.last_line_end = last;
    if (z < kBlock) {
      // Stops on the kTextEnd byte itself, not past it; line ends before it in the block are
      // already counted.
      scan.consumed += z;
      scan.text_ended = true;
      break;
    }
    scan.consumed += kBlock;
  }
  return scan;
}

std::vector<Scanner> Scanners() {
  std::vector<Scanner> all = {ScanBaseline};
  // Where WideScanner() gives null, only the baseline is tested.
  if (Scanner wide = WideScanner()) all.push_back(wide);
  return all;
}

TEST(LineCount, EveryScannerAgreesWithTheByteRules) {
  std::mt19937 rng(20261220u);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes(rng() % 700);
    const unsigned cr_odds = 1 + rng() % 80;
    const unsigned z_odds = 1 + rng() % 3000;
    for (auto& b : bytes) b = rng() % cr_odds == 0 ? kLineEnd : rng() % z_odds == 0 ? kTextEnd : 'a' + rng() % 3;
    // A `wanted` of 0 stops before the first block; INT64_MAX lets the scan run on to a text end
    // or the tail.
    const std::int64_t wanted = rng() % 4 == 0 ? INT64_MAX : static_cast<std::int64_t>(rng() % 40);
    const Scan want = Reference(bytes.data(), bytes.size(), wanted);
    for (Scanner scan : Scanners()) {
      const Scan got = scan(bytes.data(), bytes.size(), wanted);
      ASSERT_EQ(got.consumed, want.consumed) << "round " << round;
      ASSERT_EQ(got.line_ends, want.line_ends) << "round " << round;
      ASSERT_EQ(got.text_ended, want.text_ended) << "round " << round;
      // last_line_end is compared only once a line end was counted.
      if (want.line_ends > 0) {
        ASSERT_EQ(got.last_line_end, want.last_line_end) << "round " << round;
      }
    }
  }
}

TEST(LineCount, MasksMarkEveryLineEndAndTextEnd) {
  std::vector<std::uint8_t> block(kBlock, 'x');
  block[0] = kLineEnd;
  block[17] = kTextEnd;
  block[63] = kLineEnd;
  // Size 63 drops just the line end at byte 63; size 18 still reaches the text end at byte 17, its
  // last.
  for (std::size_t size : {std::size_t{64}, std::size_t{63}, std::size_t{18}}) {
    const BlockMasks masks = MasksOf(block.data(), size);
    EXPECT_EQ(masks.line_ends, size == 64 ? (1ULL | 1ULL << 63) : 1ULL) << size;
    EXPECT_EQ(masks.text_ends, 1ULL << 17) << size;
  }
}

}  // namespace
}  // namespace ph::line_count
