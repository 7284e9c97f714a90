#include "text/plain_text_scan.h"

#include "core/cpu_features.h"
#include "text/plain_text.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ph {
namespace {

bool HasAvx2() {
#if defined(__x86_64__)
  return cpu::HasAvx2();
#else
  return false;
#endif
}

#if defined(__x86_64__)
// The masks of a whole block, 32 bytes at a time, where the processor has
// AVX2 (the build's baseline is older).
__attribute__((target("avx2"), always_inline)) inline BlockMasks ScanBlockAvx2(const char* block) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i shift = _mm256_set1_epi8(0x60);  // 0x20..0x7E become -128..-34
  const __m256i above = _mm256_set1_epi8(-33);
  blocks::BlockMask crs = 0, lfs = 0, plain = 0;
  for (int part = 1; part >= 0; --part) {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32 * part));
    __m256i printable = _mm256_cmpgt_epi8(above, _mm256_add_epi8(x, shift));
    crs = crs << 32 | static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, cr)));
    lfs = lfs << 32 | static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, lf)));
    plain = plain << 32 | static_cast<std::uint32_t>(_mm256_movemask_epi8(printable));
  }
  return {crs | lfs, ~plain & ~(crs | lfs), crs};
}
#endif

#if defined(__SSE2__)
BlockMasks ScanBlockSse2(const char* block) {
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i shift = _mm_set1_epi8(0x60);
  const __m128i above = _mm_set1_epi8(-33);
  blocks::BlockMask crs = 0, lfs = 0, plain = 0;
  for (int part = 3; part >= 0; --part) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    __m128i printable = _mm_cmpgt_epi8(above, _mm_add_epi8(x, shift));
    crs = crs << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, cr)));
    lfs = lfs << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)));
    plain = plain << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(printable));
  }
  return {crs | lfs, ~plain & ~(crs | lfs), crs};
}
#endif

// The masks of `count` whole blocks from `data`, one call per buffer so
// that the vector code runs without a call per block.
#if defined(__x86_64__)
__attribute__((target("avx2"))) void ScanBlocksAvx2(const char* data, std::size_t count, BlockMasks* out) {
  for (std::size_t b = 0; b < count; ++b) out[b] = ScanBlockAvx2(data + b * blocks::kBlockSize);
}
#endif

}  // namespace

BlockMasks ScanBlockBytes(const char* block, std::size_t size) {
  BlockMasks m{0, 0, 0};
  for (std::size_t i = 0; i < size; ++i) {
    auto c = static_cast<unsigned char>(block[i]);
    if (c == '\r') m.cr |= blocks::BlockMask{1} << i;
    if (c == '\r' || c == '\n')
      m.ends |= blocks::BlockMask{1} << i;
    else if (c < 0x20 || c > 0x7E)
      m.odd |= blocks::BlockMask{1} << i;
  }
  return m;
}

void ScanBlocks(const char* data, std::size_t count, BlockMasks* out) {
#if defined(__x86_64__)
  if (HasAvx2()) {
    ScanBlocksAvx2(data, count, out);
    return;
  }
#endif
  for (std::size_t b = 0; b < count; ++b) {
#if defined(__SSE2__)
    out[b] = ScanBlockSse2(data + b * blocks::kBlockSize);
#else
    out[b] = ScanBlockBytes(data + b * blocks::kBlockSize, blocks::kBlockSize);
#endif
  }
}

// A line of printable ASCII and tabs whose tabs, expanded to 8-column
// stops, still leave it within the width: one display line.
bool FitsWithTabs(const char* line, std::size_t length) {
  std::size_t column = 0;
  for (std::size_t i = 0; i < length; ++i) {
    auto c = static_cast<unsigned char>(line[i]);
    if (c == '\t')
      column = (column / 8 + 1) * 8;
    else if (c >= 0x20 && c <= 0x7E)
      ++column;
    else
      return false;
  }
  return column <= kDisplayWidth;
}

// How many display lines the converter makes of a line of printable ASCII
// (no tab, no control, nothing above 126), without making them: the same
// wrap at the last space that fits, a word longer than the width split, and
// no last line of only the spaces of a break.
std::size_t WrappedAsciiLines(std::string_view line) {
  constexpr std::size_t kNone = kDisplayWidth;
  std::size_t lines = 0, start = 0, length = 0, first_text = kNone;
  bool broken = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (length < kDisplayWidth) {  // the row fills up to the width in one step
      std::size_t take = std::min(kDisplayWidth - length, line.size() - i);
      for (std::size_t k = 0; k < take && first_text == kNone; ++k)
        if (line[i + k] != ' ') first_text = length + k;
      length += take;
      i += take - 1;
      continue;
    }
    const char c = line[i];
    broken = true;
    ++lines;
    if (c == ' ') {  // the line fits exactly; the space is the break
      start = i + 1;
      length = 0;
      first_text = kNone;
      continue;
    }
    std::size_t space = kDisplayWidth - 1;
    while (space > 0 && !(line[start + space] == ' ' && space > first_text)) --space;
    if (space == 0) {
      start = i;
      length = 0;
    } else {
      start += space + 1;
      length = kDisplayWidth - space - 1;
    }
    first_text = length;
    for (std::size_t k = 0; k < length; ++k)
      if (line[start + k] != ' ') {
        first_text = k;
        break;
      }
    ++length;  // c
  }
  if (!broken || first_text != kNone) ++lines;
  return lines;
}

}  // namespace ph
