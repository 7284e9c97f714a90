// The bulk line-end scanners against a byte-by-byte reading of the same
// rules, on random blocks rich in CR and Ctrl-Z, for every scanner this
// processor runs.
#include "text/line_count.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ph::line_count {
namespace {

// The expected outcome of a scan: its result and the line-end indexes it should pass to the
// callback.
struct Reading {
  Scan scan;
  std::vector<std::size_t> noted;
};

// Reads up to the first text-end byte, which is neither consumed nor counted. With due 3 and step
// 5 it notes the 3rd, 8th and 13th line ends.
Reading Reference(const std::uint8_t* data, std::size_t size, std::int64_t due, std::int64_t step) {
  Reading r;
  std::size_t i = 0;
  for (; i < size && data[i] != kTextEnd; ++i) {
    if (data[i] != kLineEnd) continue;
    ++r.scan.line_ends;
    r.scan.last_line_end = i;
    // The first test is needed because a negative difference can also divide evenly: with due 6
    // and step 5, the first line end gives -5 % 5 == 0.
    if (r.scan.line_ends >= due && (r.scan.line_ends - due) % step == 0) r.noted.push_back(i);
  }
  r.scan.consumed = i;
  r.scan.text_ended = i < size;
  return r;
}

// The wider scanners come back null where there is none to run, so the baseline may be the only
// one tested.
std::vector<Scanner> Scanners() {
  std::vector<Scanner> all = {ScanBaseline};
  if (Scanner wide = WideScanner()) all.push_back(wide);
  if (Scanner widest = WidestScanner()) all.push_back(widest);
  return all;
}

// The context is the vector whose address the caller hands to the scanner.
void Note(void* context, std::size_t line_end) { static_cast<std::vector<std::size_t>*>(context)->push_back(line_end); }

TEST(LineCount, EveryScannerAgreesWithTheByteRules) {
  // The fixed seed makes a failing round repeat.
  std::mt19937 rng(20261220u);
  for (int round = 0; round < 3000; ++round) {
    std::vector<std::uint8_t> bytes(rng() % 700);
    // Odds of 1 make every byte a line end; odds of 80 leave long stretches without one.
    const unsigned cr_odds = 1 + rng() % 80;
    const unsigned z_odds = 1 + rng() % 3000;
    for (auto& b : bytes) b = rng() % cr_odds == 0 ? kLineEnd : rng() % z_odds == 0 ? kTextEnd : 'a' + rng() % 3;
    const std::int64_t due = rng() % 4 == 0 ? kNoMark : 1 + static_cast<std::int64_t>(rng() % 40);
    const std::int64_t step = 1 + static_cast<std::int64_t>(rng() % (rng() % 2 == 0 ? 5 : 300));
    // Also from an offset, so that blocks start anywhere.
    const std::size_t from = bytes.empty() ? 0 : rng() % (bytes.size() + 1);
    const Reading want = Reference(bytes.data() + from, bytes.size() - from, due, step);
    for (Scanner scan : Scanners()) {
      std::vector<std::size_t> noted;
      const Scan got = scan(bytes.data() + from, bytes.size() - from, due, step, Note, &noted);
      ASSERT_EQ(got.consumed, want.scan.consumed) << "round " << round;
      ASSERT_EQ(got.line_ends, want.scan.line_ends) << "round " << round;
      ASSERT_EQ(got.text_ended, want.scan.text_ended) << "round " << round;
      // Without a line end there is no position to compare.
      if (want.scan.line_ends > 0) {
        ASSERT_EQ(got.last_line_end, want.scan.last_line_end) << "round " << round;
      }
      ASSERT_EQ(noted, want.noted) << "round " << round;
    }
  }
}

// Every CR of a block full of them, and the CR just before a Ctrl-Z.
TEST(LineCount, MarksFallOnEveryLineEndOfAFullBlock) {
  std::vector<std::uint8_t> bytes(3 * kBlockSize, kLineEnd);
  // With blocks of 64 bytes the text ends at index 133, so line ends 0 to 132 count and the CRs
  // after it do not.
  bytes[2 * kBlockSize + 5] = kTextEnd;
  for (Scanner scan : Scanners()) {
    std::vector<std::size_t> noted;
    const Scan got = scan(bytes.data(), bytes.size(), 1, 1, Note, &noted);
    EXPECT_EQ(got.line_ends, static_cast<std::int64_t>(2 * kBlockSize + 5));
    EXPECT_EQ(got.last_line_end, 2 * kBlockSize + 4);
    EXPECT_TRUE(got.text_ended);
    ASSERT_EQ(noted.size(), 2 * kBlockSize + 5);
    for (std::size_t i = 0; i < noted.size(); ++i) EXPECT_EQ(noted[i], i);
  }
}

TEST(LineCount, MasksMarkEveryLineEndAndTextEnd) {
  std::vector<std::uint8_t> block(kBlockSize, 'x');
  block[0] = kLineEnd;
  block[17] = kTextEnd;
  block[63] = kLineEnd;
  // Size 63 leaves out the line end in the last byte, and 18 just takes in the text end at 17. At
  // size 64 the line end at 63 is still marked: masks do not stop at a text end.
  for (std::size_t size : {std::size_t{64}, std::size_t{63}, std::size_t{18}}) {
    const BlockMasks masks = MasksOf(block.data(), size);
    EXPECT_EQ(masks.line_ends, size == 64 ? (1ULL | 1ULL << 63) : 1ULL) << size;
    EXPECT_EQ(masks.text_ends, 1ULL << 17) << size;
  }
}

}  // namespace
}  // namespace ph::line_count
