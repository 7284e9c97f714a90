// The quick part of counting the display lines of ordinary text: masks of
// blocks (line ends, and bytes that are not printable ASCII), and
// the number of rows of the simple lines that need no conversion to be
// counted. The counts are those of the converter (plain_text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/byte_blocks.h"

namespace ph {

struct BlockMasks {
  blocks::BlockMask ends;  // CR or LF
  blocks::BlockMask odd;   // any other byte that is not printable ASCII (32 to 126)
  blocks::BlockMask cr;    // CR
};

// The masks of the first `size` (at most a block's) bytes of `block`.
BlockMasks ScanBlockBytes(const char* block, std::size_t size);
// The masks of one whole block, with the widest vectors the processor has.
BlockMasks ScanBlock(const char* block);

// Where a run of simple blocks stands: blocks of printable ASCII with LF
// line ends only. A line that fits the width is one display line, counted
// from the block's masks; a longer one (up to `longest_line` bytes) is
// counted by the rows its wrap makes.
struct AsciiRun {
  std::uint64_t base;        // offset of the next block
  // Offset where the current line starts; nothing but printable ASCII lies
  // between, and those bytes are readable before the run's data.
  std::uint64_t line_start;
  std::uint64_t longest_line;
  std::int64_t lines;        // display lines counted
  // When the count reaches `due`, the offset after that line end, shifted
  // left by `mark_shift`, is appended to `marks`, and `due` moves on by
  // `step`.
  std::int64_t due;
  std::int64_t step;
  int mark_shift;
  std::vector<std::uint64_t>* marks;
};
// Takes simple blocks from `data` (at most `count`, data[0] at run.base)
// and stops before the first other one. Returns the number taken.
std::size_t RunAsciiBlocks(const char* data, std::size_t count, AsciiRun& run);

// True when `line` is printable ASCII and tabs that, expanded to 8-column
// stops, fit the width: one display line.
bool FitsWithTabs(const char* line, std::size_t length);
// How many display lines the converter makes of `line`, a line of printable
// ASCII only, counted without making them.
std::size_t WrappedAsciiLines(std::string_view line);

}  // namespace ph
