#include "text/line_count.h"

#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PH_LINE_COUNT_X86 1
#endif

#include "core/cpu_features.h"

namespace ph::line_count {
namespace {

BlockMask LowestBit(BlockMask x) { return x & (~x + 1); }

// The set bit of `x` with `n` set bits below it (n < count(x)), alone:
// halves narrowed by their counts, then at most seven bits cleared.
template <typename Count>
inline __attribute__((always_inline)) BlockMask NthBit(BlockMask x, std::int64_t n, Count count) {
  unsigned shift = 0;
  for (unsigned width : {32u, 16u, 8u}) {
    const std::int64_t below = count(x & ((BlockMask{1} << width) - 1));
    if (n >= below) {
      n -= below;
      x >>= width;
      shift += width;
    }
  }
  for (; n > 0; --n) x &= x - 1;
  return LowestBit(x) << shift;
}

// The CRs of two blocks, and whether either holds a Ctrl-Z.
struct PairMasks {
  BlockMask line_ends[2];
  bool text_ends;
};

// The loop shared by the scanners: `masks` gives a whole block's masks,
// `pair` those of two blocks, `count` counts bits. Inlined into each, so
// that each is compiled for its own instruction set. Blocks go by two while
// they hold no Ctrl-Z; a block with one, and the last, are taken on their
// own.
template <typename Masks, typename Pair, typename Count, typename Nth>
inline __attribute__((always_inline)) Scan ScanWith(const std::uint8_t* data, std::size_t size, std::int64_t due,
                                                    std::int64_t step, MarkNote note, void* context, Masks masks,
                                                    Pair pair, Count count, Nth nth) {
  std::int64_t line_ends = 0;
  std::int64_t left = due;      // CRs to count up to the next one told
  BlockMask last_ends = 0;  // the CRs of the last block that had any
  std::size_t last_block = 0;   // and where that block starts
  std::size_t consumed = 0;
  bool ended = false;
  // Counts the `found` CRs of the blocks at `at` (their masks `first` and
  // `second`), telling those that fall due. Dense short lines bring a mark
  // every few pairs, so the block of each is chosen without a branch.
  auto count_ends = [&](BlockMask first, BlockMask second, std::size_t at, std::int64_t found)
                        __attribute__((always_inline)) {
    if (found >= left) {
      BlockMask rest[2] = {first, second};
      do {
        const std::int64_t before = left - 1;  // CRs of the rest before the one told
        const std::int64_t in_first = count(rest[0]);
        const bool in_second = before >= in_first;
        const BlockMask bit = nth(rest[in_second], in_second ? before - in_first : before);
        note(context, at + (in_second ? kBlockSize : 0) + static_cast<std::size_t>(__builtin_ctzll(bit)));
        const BlockMask passed = bit | (bit - 1);
        rest[1] = in_second ? rest[1] & ~passed : rest[1];
        rest[0] = in_second ? 0 : rest[0] & ~passed;
        found -= left;
        line_ends += left;
        left = step;
      } while (found >= left);
    }
    left -= found;
    line_ends += found;
  };
  // One block at `at`; true at a Ctrl-Z.
  auto take = [&](const BlockMasks& block, std::size_t at) __attribute__((always_inline)) {
    BlockMask ends = block.line_ends;
    if (block.text_ends != 0) ends &= LowestBit(block.text_ends) - 1;
    count_ends(ends, 0, at, count(ends));
    if (ends != 0) {
      last_ends = ends;
      last_block = at;
    }
    if (block.text_ends == 0) return false;
    consumed = at + static_cast<std::size_t>(__builtin_ctzll(block.text_ends));
    return true;
  };
  std::size_t at = 0;
  while (size - at >= kBlockSize) {
    for (; size - at >= 2 * kBlockSize; at += 2 * kBlockSize) {
      const PairMasks two = pair(data + at);
      if (two.text_ends) break;
      count_ends(two.line_ends[0], two.line_ends[1], at, count(two.line_ends[0]) + count(two.line_ends[1]));
      if (two.line_ends[0] != 0) {
        last_ends = two.line_ends[0];
        last_block = at;
      }
      if (two.line_ends[1] != 0) {
        last_ends = two.line_ends[1];
        last_block = at + kBlockSize;
      }
    }
    if (size - at < kBlockSize) break;
    ended = take(masks(data + at), at);
    if (ended) break;
    at += kBlockSize;
  }
  if (!ended && at < size) {  // the last bytes, padded with bytes that are neither
    std::uint8_t tail[kBlockSize] = {};
    std::memcpy(tail, data + at, size - at);
    ended = take(masks(tail), at);
  }
  Scan scan;
  scan.consumed = ended ? consumed : size;
  scan.text_ended = ended;
  scan.line_ends = line_ends;
  if (last_ends != 0) scan.last_line_end = last_block + blocks::LastIndex(last_ends);
  return scan;
}

#if defined(PH_LINE_COUNT_X86) && defined(__SSE2__)
BlockMasks MasksSse2(const std::uint8_t* block) {
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kLineEnd));
  const __m128i z = _mm_set1_epi8(static_cast<char>(kTextEnd));
  BlockMasks masks{0, 0};
  for (int part = 3; part >= 0; --part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    masks.line_ends = masks.line_ends << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
    masks.text_ends = masks.text_ends << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, z)));
  }
  return masks;
}
#endif

BlockMasks MasksScalar(const std::uint8_t* block, std::size_t size) {
  BlockMasks masks{0, 0};
  for (std::size_t i = 0; i < size; ++i) {
    if (block[i] == kLineEnd) masks.line_ends |= BlockMask{1} << i;
    if (block[i] == kTextEnd) masks.text_ends |= BlockMask{1} << i;
  }
  return masks;
}

#if defined(PH_LINE_COUNT_X86)
__attribute__((target("avx2,popcnt"))) Scan ScanAvx2(const std::uint8_t* data, std::size_t size, std::int64_t due,
                                                       std::int64_t step, MarkNote note, void* context) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kLineEnd));
  const __m256i z = _mm256_set1_epi8(static_cast<char>(kTextEnd));
  auto masks = [&](const std::uint8_t* block) __attribute__((target("avx2,popcnt"))) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    auto bits = [](__m256i a, __m256i b, __m256i c) __attribute__((target("avx2"))) {
      return static_cast<BlockMask>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, c)))) |
             static_cast<BlockMask>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, c))))
                 << 32;
    };
    return BlockMasks{bits(low, high, cr), bits(low, high, z)};
  };
  auto pair = [&](const std::uint8_t* blocks) __attribute__((target("avx2,popcnt"))) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks + 32));
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks + kBlockSize));
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(blocks + 96));
    auto bits = [](__m256i low, __m256i high, __m256i wanted) __attribute__((target("avx2"))) {
      return static_cast<BlockMask>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(low, wanted)))) |
             static_cast<BlockMask>(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(high, wanted))))
                 << 32;
    };
    const __m256i any_z = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(a, z), _mm256_cmpeq_epi8(b, z)),
                                          _mm256_or_si256(_mm256_cmpeq_epi8(c, z), _mm256_cmpeq_epi8(d, z)));
    return PairMasks{{bits(a, b, cr), bits(c, d, cr)}, !_mm256_testz_si256(any_z, any_z)};
  };
  auto count = [](BlockMask x) __attribute__((target("popcnt"))) {
    return static_cast<std::int64_t>(__builtin_popcountll(x));
  };
  return ScanWith(data, size, due, step, note, context, masks, pair, count,
                  [&](BlockMask x, std::int64_t n) __attribute__((target("avx2,popcnt"))) {
                    return NthBit(x, n, count);
                  });
}

// Every processor with AVX-512 has a quick PDEP, which puts the n-th set
// bit in place in one step: marks fall due every few blocks in a chapter of
// short lines.
__attribute__((target("avx512bw,popcnt,bmi2"))) Scan ScanAvx512(const std::uint8_t* data, std::size_t size,
                                                             std::int64_t due, std::int64_t step, MarkNote note,
                                                             void* context) {
  const __m512i cr = _mm512_set1_epi8(static_cast<char>(kLineEnd));
  const __m512i z = _mm512_set1_epi8(static_cast<char>(kTextEnd));
  auto masks = [&](const std::uint8_t* block) __attribute__((target("avx512bw,popcnt"))) {
    const __m512i bytes = _mm512_loadu_si512(block);
    return BlockMasks{_mm512_cmpeq_epi8_mask(bytes, cr), _mm512_cmpeq_epi8_mask(bytes, z)};
  };
  auto pair = [&](const std::uint8_t* blocks) __attribute__((target("avx512bw,popcnt"))) {
    const __m512i first = _mm512_loadu_si512(blocks);
    const __m512i second = _mm512_loadu_si512(blocks + kBlockSize);
    const BlockMask text_ends = _mm512_cmpeq_epi8_mask(first, z) | _mm512_cmpeq_epi8_mask(second, z);
    return PairMasks{{_mm512_cmpeq_epi8_mask(first, cr), _mm512_cmpeq_epi8_mask(second, cr)}, text_ends != 0};
  };
  auto count = [](BlockMask x) __attribute__((target("popcnt"))) {
    return static_cast<std::int64_t>(__builtin_popcountll(x));
  };
  auto nth = [](BlockMask x, std::int64_t n) __attribute__((target("bmi2"))) {
    return static_cast<BlockMask>(_pdep_u64(BlockMask{1} << n, x));
  };
  return ScanWith(data, size, due, step, note, context, masks, pair, count, nth);
}
#endif

}  // namespace

BlockMasks MasksOf(const std::uint8_t* block, std::size_t size) {
#if defined(PH_LINE_COUNT_X86) && defined(__SSE2__)
  if (size == kBlockSize) return MasksSse2(block);
#endif
  return MasksScalar(block, size);
}

Scan ScanBaseline(const std::uint8_t* data, std::size_t size, std::int64_t due, std::int64_t step, MarkNote note,
                  void* context) {
  auto masks = [](const std::uint8_t* block) { return MasksOf(block, kBlockSize); };
  auto pair = [&](const std::uint8_t* blocks) {
    const BlockMasks first = masks(blocks);
    const BlockMasks second = masks(blocks + kBlockSize);
    return PairMasks{{first.line_ends, second.line_ends}, (first.text_ends | second.text_ends) != 0};
  };
  auto count = [](BlockMask x) { return blocks::CountBits(x); };
  return ScanWith(data, size, due, step, note, context, masks, pair, count,
                  [&](BlockMask x, std::int64_t n) { return NthBit(x, n, count); });
}

Scanner WideScanner() {
#if defined(PH_LINE_COUNT_X86)
  if (cpu::HasAvx2() && cpu::HasPopcnt()) return ScanAvx2;
#endif
  return nullptr;
}

Scanner WidestScanner() {
#if defined(PH_LINE_COUNT_X86)
  if (cpu::HasAvx512Bw() && cpu::HasPopcnt() && cpu::HasBmi2())
    return ScanAvx512;
#endif
  return nullptr;
}

Scanner BestScanner() {
  if (Scanner widest = WidestScanner()) return widest;
  Scanner wide = WideScanner();
  return wide != nullptr ? wide : ScanBaseline;
}

}  // namespace ph::line_count
