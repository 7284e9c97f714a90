// Where the bytes that the reader's lines depend on lie in a text: masks of
// CR, LF, tab and Ctrl-Z, bytes above 127 and possible UTF-8 lead bytes,
// made 64 bytes at a time with the widest vectors the processor has.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ph::booktools {

inline constexpr std::size_t kMaskBlock = 64;

// Bit i of each mask stands for byte i of a block of 64.
struct ByteMasks {
  std::uint64_t cr = 0, lf = 0;
  std::uint64_t high = 0;  // bytes above 127
  std::uint64_t lead = 0;  // bytes from 0xC0 up: those that may start UTF-8 sequences
  std::uint64_t odd = 0;   // tabs and Ctrl-Z
};

// The masks of `blocks` blocks of 64 bytes from `p`, into out[0..blocks).
void ComputeByteMasks(const unsigned char* p, std::size_t blocks, ByteMasks* out);
// The same with the baseline instructions alone, whatever the processor.
void ComputeByteMasksPortable(const unsigned char* p, std::size_t blocks, ByteMasks* out);

// The number of bits set in x. The baseline has no popcount instruction;
// this is a handful of operations.
inline std::int64_t CountBits(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<std::int64_t>((x * 0x0101010101010101ULL) >> 56);
}

}  // namespace ph::booktools
