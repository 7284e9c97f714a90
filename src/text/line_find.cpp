#include "text/line_find.h"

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
constexpr std::size_t kMostTested = 4;

}  // namespace

// The first test, over a block of positions at a time: the bit of a position stays
// set while each of the first bytes of the text matches there. Most blocks
// are ruled out by the first byte alone.
struct LineFindScans {
  static std::size_t Scalar(const LineFind& f, const std::uint8_t* text, std::size_t size, std::size_t from) {
    for (std::size_t at = from; at < size; ++at) {
      std::size_t k = 0;
      while (k < f.tested_ && at + k < size && (text[at + k] | f.fold_[k]) == f.want_[k]) ++k;
      if (k == f.tested_ || at + k == size) return at;
    }
    return size;
  }

  // `match(bytes, k)`: bit i set where bytes[i] matches byte k of the text.
  template <typename Match>
  static inline __attribute__((always_inline)) std::size_t Blocks(const LineFind& f, const std::uint8_t* text,
                                                                  std::size_t size, std::size_t from, Match match) {
    std::size_t at = from;
    // Every byte a block's test reads lies before `size`.
    for (; at + kBlock + f.tested_ - 1 <= size; at += kBlock) {
      std::uint64_t passing = match(text + at, 0);
      for (std::size_t k = 1; k < f.tested_ && passing != 0; ++k) passing &= match(text + at + k, k);
      if (passing != 0) return at + static_cast<std::size_t>(__builtin_ctzll(passing));
    }
    return Scalar(f, text, size, at);
  }

#if defined(PH_LINE_FIND_X86) && defined(__SSE2__)
  static std::size_t Sse2(const LineFind& f, const std::uint8_t* text, std::size_t size, std::size_t from) {
    __m128i fold[kMostTested], want[kMostTested];
    for (std::size_t k = 0; k < f.tested_; ++k) {
      fold[k] = _mm_set1_epi8(static_cast<char>(f.fold_[k]));
      want[k] = _mm_set1_epi8(static_cast<char>(f.want_[k]));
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
    __m256i fold[kMostTested], want[kMostTested];
    for (std::size_t k = 0; k < f.tested_; ++k) {
      fold[k] = _mm256_set1_epi8(static_cast<char>(f.fold_[k]));
      want[k] = _mm256_set1_epi8(static_cast<char>(f.want_[k]));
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
    __m512i fold[kMostTested], want[kMostTested];
    for (std::size_t k = 0; k < f.tested_; ++k) {
      fold[k] = _mm512_set1_epi8(static_cast<char>(f.fold_[k]));
      want[k] = _mm512_set1_epi8(static_cast<char>(f.want_[k]));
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
