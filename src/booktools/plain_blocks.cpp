#include "booktools/plain_blocks.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "core/cpu_features.h"
#include "text/byte_blocks.h"

namespace ph::booktools {
namespace {

#if defined(__x86_64__)
using blocks::BlockMask;
using blocks::kBlockSize;
using blocks::kLastByte;
using blocks::kLastIndex;

struct BlockMasks {
  BlockMask cr, lf;
  BlockMask low;   // bytes below a space or above 127
  BlockMask high;  // bytes above 127
  BlockMask lead;  // bytes from 0xC0 up
};

// The run's state in locals while it goes.
struct RunState {
  std::uint64_t base, start;
  BlockMask carry;
  std::int64_t lines, crlf = 0, high_bytes = 0;
};

// Takes one block if it is plain; false if not. Inlined into each of the
// vector versions below, so that it is compiled with their instructions.
__attribute__((always_inline)) inline bool TakeBlock(const BlockMasks& m, std::uint64_t width, RunState& s,
                                                     PlainRun& run) {
  const bool plain = (m.low == (m.cr | m.lf | m.high)) &             // no control byte but CR and LF
                     (m.lf == (m.cr << 1 | s.carry)) &                 // each CR with its LF, each LF after a CR
                     ((m.lead & ((m.high & ~m.lead) >> 1 | kLastByte)) == 0);  // no lead byte with a continuation
  if (!plain) return false;
  s.crlf += static_cast<std::int64_t>(s.carry) + __builtin_popcountll(m.cr) - static_cast<std::int64_t>(m.cr >> kLastIndex);
  if (m.cr != 0) {
    const std::uint64_t first = static_cast<std::uint64_t>(__builtin_ctzll(m.cr));
    if (s.base + first - s.start > width && run.long_lines++ == 0) run.first_long_line = s.lines + 1;
    s.start = s.base + blocks::LastIndex(m.cr) + 2;  // past its LF
    s.lines += __builtin_popcountll(m.cr);
  }
  s.carry = m.cr >> kLastIndex;
  s.high_bytes += __builtin_popcountll(m.high);
  s.base += kBlockSize;
  return true;
}

template <typename MasksOf>
__attribute__((always_inline)) inline std::size_t Run(const unsigned char* p, std::size_t blocks, std::uint64_t width,
                                                      PlainRun& run, MasksOf masks_of) {
  RunState s{run.base, run.pending_cr ? run.base + 1 : run.line_start, run.pending_cr ? 1u : 0u, run.lines};
  std::size_t b = 0;
  while (b < blocks && TakeBlock(masks_of(p + b * kBlockSize), width, s, run)) ++b;
  if (b > 0) {
    run.base = s.base;
    run.pending_cr = s.carry != 0;
    run.line_start = s.carry != 0 ? s.base : s.start;
    run.lines = s.lines;
    run.crlf_ends += s.crlf;
    run.high_bytes += s.high_bytes;
  }
  return b;
}

__attribute__((target("avx2,bmi,popcnt"))) std::size_t RunAvx2(const unsigned char* p, std::size_t blocks,
                                                               std::uint64_t width, PlainRun& run) {
  // Compared as signed bytes, those above 127 are below 0: "below a space"
  // takes the control bytes and those above 127 together, and "above 0xBF"
  // takes ASCII and the bytes that may lead a UTF-8 sequence.
  const __m256i cr = _mm256_set1_epi8(13), lf = _mm256_set1_epi8(10);
  const __m256i space = _mm256_set1_epi8(0x20), last_continuation = _mm256_set1_epi8(static_cast<char>(0xBF));
  auto bits = [](__m256i low_half, __m256i high_half) __attribute__((target("avx2"))) {
    return static_cast<BlockMask>(static_cast<std::uint32_t>(_mm256_movemask_epi8(high_half))) << kBlockSize / 2 |
           static_cast<std::uint32_t>(_mm256_movemask_epi8(low_half));
  };
  return Run(p, blocks, width, run, [&](const unsigned char* block) __attribute__((target("avx2"))) {
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + kBlockSize / 2));
    BlockMasks m;
    m.cr = bits(_mm256_cmpeq_epi8(v0, cr), _mm256_cmpeq_epi8(v1, cr));
    m.lf = bits(_mm256_cmpeq_epi8(v0, lf), _mm256_cmpeq_epi8(v1, lf));
    m.low = bits(_mm256_cmpgt_epi8(space, v0), _mm256_cmpgt_epi8(space, v1));
    m.high = bits(v0, v1);
    m.lead = m.high & bits(_mm256_cmpgt_epi8(v0, last_continuation), _mm256_cmpgt_epi8(v1, last_continuation));
    return m;
  });
}

__attribute__((target("avx512f,avx512bw,bmi,popcnt"))) std::size_t RunAvx512(const unsigned char* p,
                                                                              std::size_t blocks,
                                                                              std::uint64_t width, PlainRun& run) {
  const __m512i cr = _mm512_set1_epi8(13), lf = _mm512_set1_epi8(10);
  const __m512i space = _mm512_set1_epi8(0x20), first_lead = _mm512_set1_epi8(static_cast<char>(0xC0));
  return Run(p, blocks, width, run, [&](const unsigned char* block) __attribute__((target("avx512f,avx512bw"))) {
    const __m512i v = _mm512_loadu_si512(block);
    BlockMasks m;
    m.cr = _mm512_cmpeq_epi8_mask(v, cr);
    m.lf = _mm512_cmpeq_epi8_mask(v, lf);
    m.low = _mm512_cmplt_epi8_mask(v, space);
    m.high = _mm512_movepi8_mask(v);
    m.lead = _mm512_cmpge_epu8_mask(v, first_lead);
    return m;
  });
}

// The bit counts the block logic needs, which come with every processor
// that has AVX2 but are checked all the same.
bool HasBitInstructions() { return cpu::HasBmi() && cpu::HasPopcnt(); }
#endif

}  // namespace

std::size_t RunPlainBlocks(const unsigned char* p, std::size_t blocks, std::uint64_t width, PlainRun& run) {
#if defined(__x86_64__)
  static const bool avx512 = HasBitInstructions() && cpu::HasAvx512Bw();
  if (avx512) return RunAvx512(p, blocks, width, run);
#endif
  return RunPlainBlocksAvx2(p, blocks, width, run);
}

std::size_t RunPlainBlocksAvx2(const unsigned char* p, std::size_t blocks, std::uint64_t width, PlainRun& run) {
#if defined(__x86_64__)
  static const bool avx2 = HasBitInstructions() && cpu::HasAvx2();
  if (avx2) return RunAvx2(p, blocks, width, run);
#endif
  (void)p, (void)blocks, (void)width, (void)run;
  return 0;
}

}  // namespace ph::booktools
