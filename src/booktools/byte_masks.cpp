/*
 * Turns blocks of 64 bytes into bit masks, one bit per byte with byte 0 in bit 0, marking carriage
 * returns, line feeds, tabs or Ctrl-Z, bytes with the top bit set, and bytes from 0xC0 up.
 * ComputeByteMasks picks the AVX2 loop or the portable one at run time; the portable one is itself
 * SSE2 or plain C++, settled at compile time. All variants must give identical masks, so a change
 * to one class of bytes belongs in each of them.
 */
#include "booktools/byte_masks.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/cpu_features.h"

namespace ph::booktools {
namespace {

constexpr unsigned char kCR = 13, kLF = 10, kTab = 9, kCtrlZ = 26;

}  // namespace

// Reads count whole blocks from `p`, which needs no alignment, and writes as many entries to
// `out`. A shorter last block has to be filled up by the caller.
void ComputeByteMasksPortable(const unsigned char* p, std::size_t count, ByteMasks* out) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLF));
  const __m128i tab = _mm_set1_epi8(static_cast<char>(kTab));
  const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  // With the top bit flipped, 0xC0 and above are the signed bytes above 0x3F.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i top_of_continuations = _mm_set1_epi8(0x3F);
  auto bits = [](__m128i v) { return static_cast<BlockMask>(static_cast<std::uint32_t>(_mm_movemask_epi8(v))); };
  for (std::size_t b = 0; b < count; ++b, p += kBlockSize) {
    ByteMasks m;
    // Goes from the last 16 bytes to the first, as each step shifts the earlier result up. A line
    // feed at byte 20 is bit 4 of part 1, and the one shift that follows puts it at bit 20.
    for (int part = 3; part >= 0; --part) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
      m.cr = m.cr << 16 | bits(_mm_cmpeq_epi8(bytes, cr));
      m.lf = m.lf << 16 | bits(_mm_cmpeq_epi8(bytes, lf));
      m.odd = m.odd << 16 | bits(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, ctrl_z)));
      m.high = m.high << 16 | bits(bytes);  // the top bit of each byte
      // SSE2 compares bytes only as signed. 0xC3 flips to 0x43 and passes, 0xBF flips to 0x3F and
      // fails, and 0x41 flips to 0xC1, which is negative and fails.
      m.lead = m.lead << 16 | bits(_mm_cmpgt_epi8(_mm_xor_si128(bytes, flip), top_of_continuations));
    }
    out[b] = m;
  }
#else
  for (std::size_t b = 0; b < count; ++b, p += kBlockSize) {
    ByteMasks m;
    for (std::size_t i = 0; i < kBlockSize; ++i) {
      BlockMask bit = BlockMask{1} << i;
      if (p[i] == kCR) m.cr |= bit;
      if (p[i] == kLF) m.lf |= bit;
      if (p[i] == kTab || p[i] == kCtrlZ) m.odd |= bit;
      if (p[i] >= 0x80) m.high |= bit;
      if (p[i] >= 0xC0) m.lead |= bit;
    }
    out[b] = m;
  }
#endif
}

namespace {

#if defined(__x86_64__)
// The same with 32 bytes at a time, for processors that have AVX2.
__attribute__((target("avx2"))) void ComputeMasksAvx2(const unsigned char* p, std::size_t count, ByteMasks* out) {
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(kCR));
  const __m256i lf = _mm256_set1_epi8(static_cast<char>(kLF));
  const __m256i tab = _mm256_set1_epi8(static_cast<char>(kTab));
  const __m256i ctrl_z = _mm256_set1_epi8(static_cast<char>(kCtrlZ));
  const __m256i flip = _mm256_set1_epi8(static_cast<char>(0x80));
  const __m256i top_of_continuations = _mm256_set1_epi8(0x3F);
  // A lambda is a function of its own and does not inherit the enclosing target, so it has to name
  // AVX2 again to use these intrinsics.
  auto bits = [](__m256i v) __attribute__((target("avx2"))) {
    // The step through 32 unsigned bits matters here: with byte 31 matched the int is negative,
    // and widening it directly would set the whole upper half of the mask.
    return static_cast<BlockMask>(static_cast<std::uint32_t>(_mm256_movemask_epi8(v)));
  };
  for (std::size_t b = 0; b < count; ++b, p += kBlockSize) {
    __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    auto odd = [&](__m256i v) __attribute__((target("avx2"))) {
      return _mm256_or_si256(_mm256_cmpeq_epi8(v, tab), _mm256_cmpeq_epi8(v, ctrl_z));
    };
    // The second 32 bytes supply bits 32 to 63, so a carriage return at byte 40 is bit 8 of `high`
    // and ends up at bit 40.
    out[b].cr = bits(_mm256_cmpeq_epi8(high, cr)) << 32 | bits(_mm256_cmpeq_epi8(low, cr));
    out[b].lf = bits(_mm256_cmpeq_epi8(high, lf)) << 32 | bits(_mm256_cmpeq_epi8(low, lf));
    out[b].odd = bits(odd(high)) << 32 | bits(odd(low));
    out[b].high = bits(high) << 32 | bits(low);
    auto lead = [&](__m256i v) __attribute__((target("avx2"))) {
      return _mm256_cmpgt_epi8(_mm256_xor_si256(v, flip), top_of_continuations);
    };
    out[b].lead = bits(lead(high)) << 32 | bits(lead(low));
  }
}
#endif

}  // namespace

void ComputeByteMasks(const unsigned char* p, std::size_t count, ByteMasks* out) {
#if defined(__x86_64__)
  // Being static, the processor is asked once, on the first call, and later calls only test the
  // stored answer.
  static const bool avx2 = cpu::HasAvx2();
  if (avx2) {
    ComputeMasksAvx2(p, count, out);
    return;
  }
#endif
  ComputeByteMasksPortable(p, count, out);
}

}  // namespace ph::booktools
