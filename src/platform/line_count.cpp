/*
 * Finds CRs and Ctrl-Zs by turning each 64-byte block into two bit masks and counting bits instead
 * of looking at bytes in turn. One loop serves both scanners, which differ in how they make the
 * masks and count the bits. The AVX2 one is handed out only after the processor has been asked for
 * it; otherwise the baseline runs.
 */
#include "platform/line_count.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PH_LINE_COUNT_X86 1
#endif

namespace ph::line_count {
namespace {

std::uint64_t BitsBelow(std::uint64_t single_bit) { return single_bit - 1; }

// The loop shared by the scanners: `masks` gives a whole block's masks,
// `count` counts bits. Inlined into each, so that each is compiled for its
// own instruction set.
template <typename Masks, typename Count>
inline __attribute__((always_inline)) Scan ScanWith(const std::uint8_t* data, std::size_t size,
                                                    std::int64_t wanted, Masks masks, Count count) {
  Scan scan;
  while (size - scan.consumed >= kBlock) {
    const BlockMasks block = masks(data + scan.consumed);
    std::uint64_t ends = block.line_ends;
    // x & (~x + 1) keeps the lowest set bit, the first Ctrl-Z. With one at byte 3 that is 8, and 8
    // - 1 = 7 keeps the CRs at bytes 0 to 2.
    if (block.text_ends != 0) ends &= BitsBelow(block.text_ends & (~block.text_ends + 1));
    const int found = count(ends);
    // The block is left wholly uncounted, so `consumed` is still its start. With 10 wanted and 8
    // counted, a block holding 2 CRs ends the scan at 8.
    if (scan.line_ends + found >= wanted) break;
    scan.line_ends += found;
    // The zero test is needed, as __builtin_clzll is undefined for 0. A highest bit of 5 has 58
    // zeros above it, and 63 - 58 = 5.
    if (ends != 0) scan.last_line_end = scan.consumed + 63 - static_cast<std::size_t>(__builtin_clzll(ends));
    if (block.text_ends != 0) {
      scan.consumed += static_cast<std::size_t>(__builtin_ctzll(block.text_ends));
      scan.text_ended = true;
      break;
    }
    scan.consumed += kBlock;
  }
  return scan;
}

#if defined(PH_LINE_COUNT_X86) && defined(__SSE2__)
BlockMasks MasksSse2(const std::uint8_t* block) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kLineEnd));
  const __m128i z = _mm_set1_epi8(static_cast<char>(kTextEnd));
  BlockMasks masks{0, 0};
  // The last 16 bytes go first: each later shift moves them up, so that byte 0 ends at bit 0.
  for (int part = 3; part >= 0; --part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    masks.line_ends = masks.line_ends << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
    masks.text_ends = masks.text_ends << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, z)));
  }
  return masks;
}
#endif

// `size` may be at most 64, or the shift would run past the mask's width.
BlockMasks MasksScalar(const std::uint8_t* block, std::size_t size) {
  BlockMasks masks{0, 0};
  for (std::size_t i = 0; i < size; ++i) {
    if (block[i] == kLineEnd) masks.line_ends |= std::uint64_t{1} << i;
    if (block[i] == kTextEnd) masks.text_ends |= std::uint64_t{1} << i;
  }
  return masks;
}

#if defined(PH_LINE_COUNT_X86)
__attribute__((target("avx2,popcnt"))) Scan ScanAvx2(const std::uint8_t* data, std::size_t size,
                                                       std::int64_t wanted) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kLineEnd));
  const __m256i z = _mm256_set1_epi8(static_cast<char>(kTextEnd));
  auto masks = [&](const std::uint8_t* block) __attribute__((target("avx2,popcnt"))) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    auto bits = [](__m256i a, __m256i b, __m256i c) __attribute__((target("avx2"))) {
      // The step through 32 unsigned bits matters: a match at byte 31 makes the int negative, and
      // widening it directly would set the upper 32 bits too.
      return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, c)))) |
             static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, c))))
                 << 32;
    };
    return BlockMasks{bits(low, high, cr), bits(low, high, z)};
  };
  auto count = [](std::uint64_t x) __attribute__((target("popcnt"))) { return __builtin_popcountll(x); };
  return ScanWith(data, size, wanted, masks, count);
}
#endif

}  // namespace

BlockMasks MasksOf(const std::uint8_t* block, std::size_t size) {
#if defined(PH_LINE_COUNT_X86) && defined(__SSE2__)
  // The vector version always reads 64 bytes, so a shorter piece must go byte by byte.
  if (size == kBlock) return MasksSse2(block);
#endif
  return MasksScalar(block, size);
}

Scan ScanBaseline(const std::uint8_t* data, std::size_t size, std::int64_t wanted) {
  return ScanWith(data, size, wanted, [](const std::uint8_t* block) { return MasksOf(block, kBlock); }, CountBits);
}

Scanner WideScanner() {
#if defined(PH_LINE_COUNT_X86)
  // Both features are tested, as ScanAvx2 is compiled to use both and would die of an illegal
  // instruction without them.
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return ScanAvx2;
#endif
  return nullptr;
}

Scanner BestScanner() {
  Scanner wide = WideScanner();
  return wide != nullptr ? wide : ScanBaseline;
}

}  // namespace ph::line_count
