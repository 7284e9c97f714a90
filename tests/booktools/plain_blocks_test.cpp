#include "booktools/plain_blocks.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>

#include "core/cpu_features.h"

namespace ph::booktools {
namespace {

constexpr std::size_t kBlock = 64;
constexpr std::uint64_t kWidth = 80;

using RunFunction = std::size_t (*)(const unsigned char*, std::size_t, std::uint64_t, PlainRun&);

bool HasAvx2() { return cpu::HasAvx2() && cpu::HasBmi() && cpu::HasPopcnt(); }

std::size_t TakeBlocks(RunFunction run_blocks, const std::string& text, PlainRun& run) {
  return run_blocks(reinterpret_cast<const unsigned char*>(text.data()), text.size() / kBlock, kWidth, run);
}

auto Fields(const PlainRun& r) {
  return std::make_tuple(r.base, r.line_start, r.pending_cr, r.lines, r.crlf_ends, r.high_bytes, r.long_lines,
                         r.first_long_line);
}

// Four blocks of lines of 30 letters and CR LF: the CRs at 30, 62, 94, ...
std::string FourPlainBlocks() {
  std::string text;
  while (text.size() < 4 * kBlock) text += std::string(30, 'a' + text.size() / 32 % 26) + "\r\n";
  return text;
}

struct Placed {
  const char* what;
  std::size_t at;
  std::string bytes;
  std::size_t taken;  // blocks taken: 2 when the third block is not plain
};

TEST(PlainBlocks, TakesPlainBlocksAndStopsBeforeTheFirstOther) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2: the general path does all the work";
  const std::vector<Placed> cases = {
      {"nothing odd", 150, "", 4},
      {"a tab", 150, "\t", 2},
      {"a Ctrl-Z", 150, "\x1a", 2},
      {"a form feed", 150, "\x0c", 2},
      {"a NUL", 150, std::string(1, '\0'), 2},
      {"a lone LF", 150, "\n", 2},
      {"a CR alone", 150, "\r", 2},
      {"a CR whose LF is in the next block", 190, "x\r\n", 4},
      {"a UTF-8 sequence", 150, "\xc3\xa9", 2},
      {"a three-byte UTF-8 sequence", 150, "\xe2\x80\x94", 2},
      {"a lead byte last in its block", 188, "\r\na\xc9", 2},
      {"a code page byte", 150, "\x82", 4},
      {"two lead bytes", 150, "\xc9\xcd", 4},
      {"continuation bytes alone", 150, "\xb0\xb1", 4},
      {"DEL and 0xFF", 150, "\x7f\xff", 4},
  };
  for (RunFunction run_blocks : {&RunPlainBlocks, &RunPlainBlocksAvx2}) {
    for (const Placed& c : cases) {
      std::string text = FourPlainBlocks();
      text.replace(c.at, c.bytes.size(), c.bytes);
      PlainRun run;
      EXPECT_EQ(TakeBlocks(run_blocks, text, run), c.taken) << c.what;
      EXPECT_EQ(run.base, c.taken * kBlock) << c.what;
    }
  }
}

TEST(PlainBlocks, CountsLinesLineEndsAndCodePageBytes) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2: the general path does all the work";
  // An 81-character line from the second block on, and a CR last in the last
  // block: the run stops with its LF to come.
  std::string text = FourPlainBlocks();
  text.replace(64, 32, std::string(81, '\x82') + "\r\n");
  text.resize(4 * kBlock - 1);
  text += '\r';
  for (RunFunction run_blocks : {&RunPlainBlocks, &RunPlainBlocksAvx2}) {
    PlainRun run;
    run.lines = 10;  // the run goes on from where the caller stands
    ASSERT_EQ(TakeBlocks(run_blocks, text, run), 4u);
    EXPECT_EQ(run.lines, 10 + 7);
    EXPECT_EQ(run.crlf_ends, 6);  // the last CR waits for its LF
    EXPECT_TRUE(run.pending_cr);
    EXPECT_EQ(run.line_start, 4 * kBlock);
    EXPECT_EQ(run.high_bytes, 81);
    EXPECT_EQ(run.long_lines, 1);
    EXPECT_EQ(run.first_long_line, 10 + 3);
    // The LF that follows in the next chunk completes the pair.
    std::string next = "\n" + std::string(61, 'z') + "\r\n";
    ASSERT_EQ(TakeBlocks(run_blocks, next, run), 1u);
    EXPECT_EQ(run.crlf_ends, 8);
    EXPECT_EQ(run.lines, 18);
    EXPECT_EQ(run.line_start, 5 * kBlock);
  }
}

// The widest vectors the processor has and AVX2 alone agree on every field,
// wherever a run starts in text where plain and other blocks mix.
TEST(PlainBlocks, EveryVectorWidthAgrees) {
  if (!HasAvx2()) GTEST_SKIP() << "no AVX2: the general path does all the work";
  std::mt19937 random(5);
  static const std::vector<std::string> pieces = {"word ", "ab", "\r\n", "\r\n", "\x82", "\xc9\xcd", "\xc3\xa9",
                                                  "\t",    "\r", "\n",   std::string(85, 'x')};
  std::string text;
  while (text.size() < 400 * kBlock) text += pieces[random() % pieces.size()];
  text.resize(400 * kBlock);
  for (int trial = 0; trial < 300; ++trial) {
    const std::size_t first = random() % 399;
    PlainRun start;
    start.base = first * kBlock + 1000;
    start.pending_cr = random() % 2 == 0;
    start.line_start = start.pending_cr ? start.base : start.base - random() % 100;
    start.lines = 7;
    PlainRun wide = start, narrow = start;
    std::string rest = text.substr(first * kBlock);
    ASSERT_EQ(TakeBlocks(&RunPlainBlocks, rest, wide), TakeBlocks(&RunPlainBlocksAvx2, rest, narrow)) << first;
    ASSERT_EQ(Fields(wide), Fields(narrow)) << first;
  }
}

}  // namespace
}  // namespace ph::booktools
