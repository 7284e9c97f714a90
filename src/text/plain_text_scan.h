// The quick part of counting the display lines of ordinary text: masks of
// 64-byte blocks (line ends, and bytes that are not printable ASCII), and
// the number of rows of the simple lines that need no conversion to be
// counted. The counts are those of the converter (plain_text.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ph {

inline constexpr std::size_t kScanBlock = 64;

struct BlockMasks {
  std::uint64_t ends;  // CR or LF: bit i for byte i
  std::uint64_t odd;   // any other byte that is not printable ASCII (32 to 126)
  std::uint64_t cr;    // CR
};

// The masks of the first `size` (at most 64) bytes of `block`.
BlockMasks ScanBlockBytes(const char* block, std::size_t size);
// The masks of `count` whole blocks from `data`, with the widest vectors the
// processor has.
void ScanBlocks(const char* data, std::size_t count, BlockMasks* out);
std::int64_t CountBits(std::uint64_t x);

// True when `line` is printable ASCII and tabs that, expanded to 8-column
// stops, fit the width: one display line.
bool FitsWithTabs(const char* line, std::size_t length);
// How many display lines the converter makes of `line`, a line of printable
// ASCII only, counted without making them.
std::size_t WrappedAsciiLines(std::string_view line);

}  // namespace ph
