// The toolkit of the scanners that read text 64 bytes at a time: one
// vector compare per byte kind gives a mask with bit i set for byte i of the
// block, and the masks are then worked with as plain integers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ph::blocks {

// The bytes of a block; the width of a mask.
inline constexpr std::size_t kBlockSize = 64;
// Bit i stands for byte i of a block.
using BlockMask = std::uint64_t;
static_assert(sizeof(BlockMask) * 8 == kBlockSize, "one bit per byte of a block");

inline constexpr std::size_t kLastIndex = kBlockSize - 1;
inline constexpr BlockMask kLastByte = BlockMask{1} << kLastIndex;

// The number of bits set. The baseline processor has no popcount
// instruction, and the library's fallback is a call per mask; this is a
// handful of operations.
inline std::int64_t CountBits(BlockMask x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<std::int64_t>((x * 0x0101010101010101ULL) >> 56);
}

// The index of the lowest and of the highest bit set; `x` is not 0.
inline std::size_t FirstIndex(BlockMask x) { return static_cast<std::size_t>(__builtin_ctzll(x)); }
inline std::size_t LastIndex(BlockMask x) { return kLastIndex - static_cast<std::size_t>(__builtin_clzll(x)); }

// The bits for the bytes before index `i` (below kBlockSize).
inline BlockMask Below(std::size_t i) { return (BlockMask{1} << i) - 1; }
// The bits for the first `size` bytes (up to kBlockSize).
inline BlockMask FirstBytes(std::size_t size) { return size >= kBlockSize ? ~BlockMask{0} : Below(size); }

}  // namespace ph::blocks
