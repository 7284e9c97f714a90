#include "text/line_find.h"

#include <algorithm>
#include <cstring>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PH_LINE_FIND_X86 1
#endif

#include "core/cpu_features.h"
#include "text/byte_blocks.h"

namespace ph {
namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kCtrlZ = 26;
constexpr std::size_t kBlock = blocks::kBlockSize;

// How often a byte stands in ordinary English text, per ten thousand bytes,
// letters of either case counted together: the first test takes the text's
// rarest bytes, so that a word that begins like many others ("thereunto")
// is not tested mostly by its common first letters.
int Commonness(std::uint8_t b) {
  static constexpr int kLetters[26] = {  // a to z
      680, 124, 232, 353, 1057, 185, 168, 506, 580, 13, 64, 335, 200,
      561, 623, 160, 8,   498, 526, 753, 229, 82,  196, 12, 164, 6};
  const std::uint8_t lower = b >= 'A' && b <= 'Z' ? static_cast<std::uint8_t>(b + 32) : b;
  if (lower >= 'a' && lower <= 'z') return kLetters[lower - 'a'];
  if (b == ' ') return 1700;
  if (b == ',' || b == '.') return 100;
  if (b >= '0' && b <= '9') return 30;
  if (b >= 0x80) return 20;
  return 10;
}

}  // namespace

// The first test, over a block of positions at a time: the bit of a
// position stays set while each tested byte of the text matches at its
// place from there. Most blocks are ruled out by the rarest byte alone.
struct LineFindScans {
  static std::size_t Scalar(const LineFind& f, const std::uint8_t* text, std::size_t size, std::size_t from) {
    for (std::size_t at = from; at < size; ++at) {
      std::size_t k = 0;
      for (; k < f.tested_; ++k) {
        const std::size_t i = f.tested_at_[k];
        if (at + i < size && (text[at + i] | f.fold_[i]) != f.want_[i]) break;
      }
      if (k == f.tested_) return at;
    }
    return size;
  }

  // `match(bytes, k)`: bit i set where bytes[i] matches the k-th tested
  // byte of the text.
  template <typename Match>
  static inline __attribute__((always_inline)) std::size_t Blocks(const LineFind& f, const std::uint8_t* text,
                                                                  std::size_t size, std::size_t from, Match match) {
    std::size_t at = from;
    // Every byte a block's test reads lies before `size`.
    for (; at + kBlock + f.reach_ - 1 <= size; at += kBlock) {
      // The two rarest bytes together, without a branch between them: each
      // alone passes in most blocks of ordinary text, both in few.
      blocks::BlockMask passing = match(text + at + f.tested_at_[0], 0) & match(text + at + f.tested_at_[1], 1);
      for (std::size_t k = 2; k < f.tested_ && passing != 0; ++k) passing &= match(text + at + f.tested_at_[k], k);
      if (passing != 0) return at + blocks::FirstIndex(passing);
    }
    return Scalar(f, text, size, at);
  }

  // The k-th tested byte's fold and wanted bits.
  static char FoldOf(const LineFind& f, std::size_t k) { return static_cast<char>(f.fold_[f.tested_at_[k]]); }
  static char WantOf(const LineFind& f, std::size_t k) { return static_cast<char>(f.want_[f.tested_at_[k]]); }

#if defined(PH_LINE_FIND_X86) && defined(__SSE2__)
  static std::size_t Sse2(const LineFind& f, const std::uint8_t* text, std::size_t size, std::size_t from) {
    __m128i fold[LineFind::kMostTested], want[LineFind::kMostTested];
    for (std::size_t k = 0; k < std::max<std::size_t>(f.tested_, 2); ++k) {
      fold[k] = _mm_set1_epi8(FoldOf(f, k));
      want[k] = _mm_set1_epi8(WantOf(f, k));
    }
    return Blocks(f, text, size, from, [&](const std::uint8_t* bytes, std::size_t k) {
      std::uint64_t bits = 0;
      for (int part = 3; part >= 0; --part) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        const int equal = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, fold[k]), want[k]));
        bits = bits << 16 | static_cast<std::uint32_t>(equal);
      }
      return bits;
    });
  }
#endif

#if defined(PH_LINE_FIND_X86)
  __attribute__((target("avx2"))) static std::size_t Avx2(const LineFind& f, const std::uint8_t* text,
                                                          std::size_t size, std::size_t from) {
    __m256i fold[LineFind::kMostTested], want[LineFind::kMostTested];
    for (std::size_t k = 0; k < std::max<std::size_t>(f.tested_, 2); ++k) {
      fold[k] = _mm256_set1_epi8(FoldOf(f, k));
      want[k] = _mm256_set1_epi8(WantOf(f, k));
    }
    return Blocks(f, text, size, from, [&](const std::uint8_t* bytes, std::size_t k) __attribute__((target("avx2"))) {
      auto half = [&](const std::uint8_t* p) __attribute__((target("avx2"))) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        return static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_or_si256(v, fold[k]), want[k])));
      };
      return static_cast<std::uint64_t>(half(bytes)) | static_cast<std::uint64_t>(half(bytes + 32)) << 32;
    });
  }

  __attribute__((target("avx512bw"))) static std::size_t Avx512(const LineFind& f, const std::uint8_t* text,
                                                                std::size_t size, std::size_t from) {
    __m512i fold[LineFind::kMostTested], want[LineFind::kMostTested];
    for (std::size_t k = 0; k < std::max<std::size_t>(f.tested_, 2); ++k) {
      fold[k] = _mm512_set1_epi8(FoldOf(f, k));
      want[k] = _mm512_set1_epi8(WantOf(f, k));
    }
    return Blocks(f, text, size, from, [&](const std::uint8_t* bytes, std::size_t k) __attribute__((target("avx512bw"))) {
      const __m512i v = _mm512_loadu_si512(bytes);
      return static_cast<std::uint64_t>(_mm512_cmpeq_epi8_mask(_mm512_or_si512(v, fold[k]), want[k]));
    });
  }
#endif

  static LineFind::Scan For(LineFind::Vectors vectors) {
    switch (vectors) {
#if defined(PH_LINE_FIND_X86)
      case LineFind::Vectors::kAvx512:
        return Avx512;
      case LineFind::Vectors::kAvx2:
        return Avx2;
#endif
#if defined(PH_LINE_FIND_X86) && defined(__SSE2__)
      case LineFind::Vectors::kSse2:
        return Sse2;
#endif
      default:
        return Scalar;
    }
  }
};

bool LineFind::Supported(Vectors vectors) {
  switch (vectors) {
    case Vectors::kBest:
    case Vectors::kNone:
      return true;
#if defined(PH_LINE_FIND_X86) && defined(__SSE2__)
    case Vectors::kSse2:
      return true;
#endif
#if defined(PH_LINE_FIND_X86)
    case Vectors::kAvx2:
      return cpu::HasAvx2();
    case Vectors::kAvx512:
      return cpu::HasAvx512Bw();
#endif
    default:
      return false;
  }
}

LineFind::LineFind(std::vector<std::uint8_t> want, std::vector<std::uint8_t> fold, std::size_t kept,
                   Vectors vectors)
    : want_(std::move(want)), fold_(std::move(fold)), kept_(kept) {
  fold_.resize(want_.size(), 0);
  tested_ = want_.size() < kMostTested ? want_.size() : kMostTested;
  std::vector<std::size_t> order(want_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return Commonness(want_[a]) < Commonness(want_[b]); });
  for (std::size_t k = 0; k < tested_; ++k) {
    tested_at_[k] = order[k];
    reach_ = std::max(reach_, order[k] + 1);
  }
  if (tested_ == 1) tested_at_[1] = tested_at_[0];  // the vector test takes two at once
  if (vectors == Vectors::kBest) {
    vectors = Vectors::kNone;
    for (Vectors wider : {Vectors::kSse2, Vectors::kAvx2, Vectors::kAvx512})
      if (Supported(wider)) vectors = wider;
  }
  scan_ = Supported(vectors) ? LineFindScans::For(vectors) : LineFindScans::Scalar;
}

LineFind::Verdict LineFind::MatchAt(const std::uint8_t* text, std::size_t size, std::size_t at, bool ends) const {
  for (std::size_t k = 0; k < want_.size(); ++k) {
    if (at + k == size) return ends ? Verdict::kNone : Verdict::kUndecided;
    // A CR ends the line and a Ctrl-Z the text: no find runs across either,
    // whatever the text holds.
    const std::uint8_t b = text[at + k];
    if (b == kCR || b == kCtrlZ || (b | fold_[k]) != want_[k]) return Verdict::kNone;
  }
  return Verdict::kFind;
}

LineFind::Hit LineFind::First(const std::uint8_t* text, std::size_t size, std::ptrdiff_t line_start,
                              bool ends) const {
  if (want_.empty() || want_.size() > kept_) return {size, true};
  // The start of the line of the place tested, moved on as CRs are passed:
  // every CR in text[0, seen) has been taken into account.
  std::ptrdiff_t start = line_start;
  std::size_t seen = 0;
  for (std::size_t at = scan_(*this, text, size, 0); at < size; at = scan_(*this, text, size, at)) {
    if (const void* cr = ::memrchr(text + seen, kCR, at - seen)) {
      const std::size_t after = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - text) + 1;
      start = static_cast<std::ptrdiff_t>(after < size && text[after] == kLF ? after + 1 : after);
    }
    seen = at;
    const auto here = static_cast<std::ptrdiff_t>(at);
    if (here < start) {  // the LF of a line end
      ++at;
      continue;
    }
    if (static_cast<std::size_t>(here - start) + want_.size() > kept_) {
      // Past what the line keeps: nothing more in this line.
      const void* cr = std::memchr(text + at, kCR, size - at);
      if (cr == nullptr) return {size, true};
      at = static_cast<std::size_t>(static_cast<const std::uint8_t*>(cr) - text) + 1;
      continue;
    }
    switch (MatchAt(text, size, at, ends)) {
      case Verdict::kFind:
        return {at, true};
      case Verdict::kUndecided:
        return {at, false};
      case Verdict::kNone:
        ++at;
        break;
    }
  }
  return {size, true};
}

}  // namespace ph
