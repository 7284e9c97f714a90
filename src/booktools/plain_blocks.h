// The quick way through the bulk of an ordinary chapter: blocks of bytes
// that hold nothing but printable text, CR LF pairs and code page bytes that
// cannot be read as UTF-8. In such a block only the line ends matter, and of
// them only the positions of the first and the last CR, so a whole block is
// taken with a few instructions.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ph::booktools {

// Where a run of plain blocks stands. The caller sets it from its own state
// and takes it back when the run stops.
struct PlainRun {
  std::uint64_t base = 0;        // stream position of the next block
  std::uint64_t line_start = 0;  // stream position where the current line starts
  bool pending_cr = false;       // the byte before `base` is a CR, so the next block must start with its LF
  std::int64_t lines = 0;        // line ends met so far, as the reader counts lines
  std::int64_t crlf_ends = 0;    // CR LF pairs completed in the run
  std::int64_t high_bytes = 0;   // bytes above 127 met in the run, none of them part of UTF-8
  std::int64_t long_lines = 0;   // lines longer than the width ended in the run
  std::int64_t first_long_line = 0;
};

// Takes plain blocks from `p` (at most `blocks` of them, p[0] at run.base)
// and stops before the first block that is not plain. Lines longer than
// `width` are counted; the width must be at least a block's size, so that only the first
// line to end in a block can be that long. No UTF-8 sequence may be under
// way. Returns the number of blocks taken: 0 on processors without AVX2,
// where the general path does the work.
std::size_t RunPlainBlocks(const unsigned char* p, std::size_t blocks, std::uint64_t width, PlainRun& run);
// The same with AVX2 alone, whatever wider vectors the processor has.
std::size_t RunPlainBlocksAvx2(const unsigned char* p, std::size_t blocks, std::uint64_t width, PlainRun& run);

}  // namespace ph::booktools
