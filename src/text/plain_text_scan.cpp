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

#if defined(__x86_64__)
__attribute__((target("avx512bw"), always_inline)) inline BlockMasks ScanBlockAvx512(const char* block) {
  const __m512i x = _mm512_loadu_si512(block);
  const blocks::BlockMask crs = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\r'));
  const blocks::BlockMask lfs = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n'));
  // 0x20..0x7E are the bytes below 0x5F once 0x20 is taken off, unsigned.
  const blocks::BlockMask printable =
      _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(0x20)), _mm512_set1_epi8(0x5F));
  return {crs | lfs, ~printable & ~(crs | lfs), crs};
}
#endif

BlockMasks ScanBlockBaseline(const char* block) {
#if defined(__SSE2__)
  return ScanBlockSse2(block);
#else
  return ScanBlockBytes(block, blocks::kBlockSize);
#endif
}

// The run over simple blocks, inlined into a version per instruction set.
// A block with an odd byte or a CR, a line that ends past the width, or a
// mark that falls due ends it.
template <typename Masks, typename Count>
inline __attribute__((always_inline)) std::size_t RunWith(const char* data, std::size_t count, AsciiRun& run,
                                                          Masks masks, Count bits) {
  const std::uint64_t first_base = run.base;
  std::uint64_t base = run.base, line_start = run.line_start;
  std::int64_t lines = run.lines;
  std::size_t b = 0;
  for (; b < count; ++b, base += blocks::kBlockSize) {
    const BlockMasks m = masks(data + b * blocks::kBlockSize);
    if ((m.odd | m.cr) != 0) break;
    if (m.ends == 0) continue;  // a line that goes on
    blocks::BlockMask ends = m.ends;
    // Only the first line to end in a block can be longer than the width.
    const std::uint64_t first_end = base + blocks::FirstIndex(ends);
    if (first_end - line_start > kDisplayWidth) {
      const std::uint64_t length = first_end - line_start;
      if (length > run.longest_line) break;
      const auto rows = static_cast<std::int64_t>(
          WrappedAsciiLines(std::string_view(data + (line_start - first_base), static_cast<std::size_t>(length))));
      for (; lines + rows >= run.due; run.due += run.step) {  // a mark within the rows, or after them
        const std::int64_t row = run.due - lines;
        run.marks->push_back(row < rows ? line_start << run.mark_shift | static_cast<std::uint64_t>(row)
                                        : (first_end + 1) << run.mark_shift);
      }
      lines += rows;
      line_start = first_end + 1;
      ends &= ends - 1;
      if (ends == 0) continue;
    }
    const std::int64_t fitting = bits(ends);
    for (; lines + fitting >= run.due; run.due += run.step) {  // marks fall due in the block: rare
      blocks::BlockMask rest = ends;
      for (std::int64_t passed = run.due - lines - 1; passed > 0; --passed) rest &= rest - 1;
      run.marks->push_back((base + blocks::FirstIndex(rest) + 1) << run.mark_shift);
    }
    lines += fitting;
    line_start = base + blocks::LastIndex(ends) + 1;
  }
  run.base = base;
  run.line_start = line_start;
  run.lines = lines;
  return b;
}

#if defined(__x86_64__)
__attribute__((target("avx512bw,popcnt"))) std::size_t RunAsciiAvx512(const char* data, std::size_t count,
                                                                      AsciiRun& run) {
  // The run needs only the LFs and whether any other byte is no printable
  // ASCII (a CR among them): two compares instead of the scan's three.
  return RunWith(data, count, run, [](const char* block) __attribute__((target("avx512bw"))) {
    const __m512i x = _mm512_loadu_si512(block);
    const blocks::BlockMask lfs = _mm512_cmpeq_epi8_mask(x, _mm512_set1_epi8('\n'));
    const blocks::BlockMask printable =
        _mm512_cmplt_epu8_mask(_mm512_sub_epi8(x, _mm512_set1_epi8(0x20)), _mm512_set1_epi8(0x5F));
    return BlockMasks{lfs, ~(printable | lfs), 0};
  }, [](blocks::BlockMask x) __attribute__((target("popcnt"))) { return std::int64_t{__builtin_popcountll(x)}; });
}

__attribute__((target("avx2,popcnt"))) std::size_t RunAsciiAvx2(const char* data, std::size_t count, AsciiRun& run) {
  return RunWith(data, count, run, [](const char* block) __attribute__((target("avx2"))) {
    return ScanBlockAvx2(block);
  }, [](blocks::BlockMask x) __attribute__((target("popcnt"))) { return std::int64_t{__builtin_popcountll(x)}; });
}
#endif

std::size_t RunAsciiBaseline(const char* data, std::size_t count, AsciiRun& run) {
  return RunWith(data, count, run, ScanBlockBaseline, blocks::CountBits);
}

using AsciiRunner = std::size_t (*)(const char*, std::size_t, AsciiRun&);
using BlockScanner = BlockMasks (*)(const char*);

AsciiRunner BestAsciiRunner() {
#if defined(__x86_64__)
  if (cpu::HasAvx512Bw() && cpu::HasPopcnt()) return RunAsciiAvx512;
  if (HasAvx2() && cpu::HasPopcnt()) return RunAsciiAvx2;
#endif
  return RunAsciiBaseline;
}

#if defined(__x86_64__)
__attribute__((target("avx512bw"))) BlockMasks ScanOneAvx512(const char* block) { return ScanBlockAvx512(block); }
__attribute__((target("avx2"))) BlockMasks ScanOneAvx2(const char* block) { return ScanBlockAvx2(block); }
#endif

BlockScanner BestBlockScanner() {
#if defined(__x86_64__)
  if (cpu::HasAvx512Bw()) return ScanOneAvx512;
  if (HasAvx2()) return ScanOneAvx2;
#endif
  return ScanBlockBaseline;
}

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

BlockMasks ScanBlock(const char* block) {
  static const BlockScanner scan = BestBlockScanner();
  return scan(block);
}

std::size_t RunAsciiBlocks(const char* data, std::size_t count, AsciiRun& run) {
  static const AsciiRunner runner = BestAsciiRunner();
  return runner(data, count, run);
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
