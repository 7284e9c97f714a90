// The quick part of counting the display lines of ordinary text: masks of
// blocks (line ends, and bytes that are not printable ASCII), and
// the number of rows of the simple lines that need no conversion to be
// counted. The counts are those of the converter (plain_text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/byte_blocks.h"

namespace ph {

struct BlockMasks {
  blocks::BlockMask ends;  // CR or LF
  blocks::BlockMask odd;   // any other byte that is not printable ASCII (32 to 126)
  blocks::BlockMask cr;    // CR
};

// The masks of the first `size` (at most a block's) bytes of `block`.
BlockMasks ScanBlockBytes(const char* block, std::size_t size);
// The masks of `count` whole blocks from `data`, with the widest vectors the
// processor has.
void ScanBlocks(const char* data, std::size_t count, BlockMasks* out);

// True when `line` is printable ASCII and tabs that, expanded to 8-column
// stops, fit the width: one display line.
bool FitsWithTabs(const char* line, std::size_t length);
// How many display lines the converter makes of `line`, a line of printable
// ASCII only, counted without making them.
std::size_t WrappedAsciiLines(std::string_view line);

}  // namespace ph
