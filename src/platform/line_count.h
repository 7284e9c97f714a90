// Counting line ends (CR) in bulk, for the skip to the end of a chapter: the
// widest vectors the processor has, chosen when the program runs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ph::line_count {

constexpr std::size_t kBlock = 64;
constexpr std::uint8_t kLineEnd = 13;  // CR
constexpr std::uint8_t kTextEnd = 26;  // Ctrl-Z

// The number of bits set. The baseline processor has no popcount
// instruction, and the library's fallback is a call per mask; this is a
// handful of operations.
inline int CountBits(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

// Where CRs and Ctrl-Zs lie in up to 64 bytes: bit i for byte i.
struct BlockMasks {
  std::uint64_t line_ends;
  std::uint64_t text_ends;
};
BlockMasks MasksOf(const std::uint8_t* block, std::size_t size);

// What a scan found in the whole blocks it took.
struct Scan {
  std::size_t consumed = 0;       // bytes taken; at a Ctrl-Z, its index
  std::int64_t line_ends = 0;     // CRs among them
  std::size_t last_line_end = 0;  // index of the last of those CRs
  bool text_ended = false;        // stopped at a Ctrl-Z
};

// Takes whole 64-byte blocks of data[0, size) and counts their CRs. Stops
// at the first Ctrl-Z (the CRs before it counted), before a block that would
// bring the count to `wanted` or beyond, and before fewer than 64 bytes:
// the caller looks at those bytes one line end at a time.
using Scanner = Scan (*)(const std::uint8_t* data, std::size_t size, std::int64_t wanted);

Scan ScanBaseline(const std::uint8_t* data, std::size_t size, std::int64_t wanted);
// Null where the processor lacks AVX2 or popcnt.
Scanner WideScanner();
// The fastest scanner this processor runs.
Scanner BestScanner();

}  // namespace ph::line_count
