// The search's first test of a slot: the first characters of the text.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/pstring.h"

namespace ph {

// The first characters of the text searched for, ready to be tested against
// a slot sixteen bytes at a time. A column passes when up to four of them all
// match there; every column where the text occurs passes, and MatchHere then
// decides. Passing over the other columns changes no result: MatchHere would
// answer false at each of them.
class TextStart {
 public:
  static constexpr int kTested = 4;

  explicit TextStart(const PString<70>& text)
      : length_(static_cast<int>(text.Length())), tested_(std::min(kTested, length_)) {
    for (int k = 0; k < tested_; ++k) {
      const std::uint8_t wanted = text.At(static_cast<std::size_t>(k + 1));
      const bool letter = wanted >= 'A' && wanted <= 'Z';
      // Setting bit 5 turns both cases of a letter into the lower one, and
      // no other byte into it.
      const std::uint8_t fold = letter ? 0x20 : 0;
      const std::uint8_t target = letter ? static_cast<std::uint8_t>(wanted | 0x20) : wanted;
#if defined(__SSE2__)
      fold_[k] = _mm_set1_epi8(static_cast<char>(fold));
      target_[k] = _mm_set1_epi8(static_cast<char>(target));
#else
      fold_[k] = fold;
      target_[k] = target;
#endif
    }
  }

  // Calls `visit(column)` for each passing column, rising, until `visit`
  // answers false; answers false then. Only columns where the whole text
  // fits in the line are considered, so no byte past the line is ever taken
  // for a match.
  template <typename Visit>
  bool ForEachCandidate(const PString<80>& line, Visit&& visit) const {
    const int last_column = static_cast<int>(line.Length()) - length_ + 1;
    if (length_ == 0 || last_column < 1) return true;
    std::uint32_t hits[kTested][kChunks + 1];  // bit i of chunk j: byte 16j + i matches
    const int chunks = (last_column + tested_ - 2) / kChunk + 1;  // every byte tested lies in them
    // The first character alone rules out most lines: the others are tested
    // only where it was found.
    std::uint32_t any_first = 0;
    for (int j = 0; j < chunks; ++j) any_first |= hits[0][j] = MatchChunk(line.Data() + kChunk * j, 0);
    if (any_first == 0) return true;
    for (int k = 1; k < tested_; ++k)
      for (int j = 0; j < chunks; ++j) hits[k][j] = MatchChunk(line.Data() + kChunk * j, k);
    for (int k = 0; k < tested_; ++k) hits[k][chunks] = 0;
    const int candidate_chunks = (last_column - 1) / kChunk + 1;
    for (int j = 0; j < candidate_chunks; ++j) {
      std::uint32_t passing = hits[0][j];
      for (int k = 1; k < tested_; ++k) passing &= (hits[k][j] | hits[k][j + 1] << kChunk) >> k;
      const int columns_here = std::min(kChunk, last_column - kChunk * j);
      passing &= (1u << columns_here) - 1;
      for (; passing != 0; passing &= passing - 1)
        if (!visit(kChunk * j + std::countr_zero(passing) + 1)) return false;
    }
    return true;
  }

 private:
  static constexpr int kChunk = 16;
  static constexpr int kChunks = static_cast<int>(PString<80>::kCapacity) / kChunk;
  static_assert(PString<80>::kCapacity % kChunk == 0);

  // Bit i set where byte i of the chunk matches character k + 1 of the text.
  // Bytes past the slot's length are stale text of the slot's array: they
  // may set bits, which ForEachCandidate never reports.
  std::uint32_t MatchChunk(const std::uint8_t* bytes, int k) const {
#if defined(__SSE2__)
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i equal = _mm_cmpeq_epi8(_mm_or_si128(chunk, fold_[k]), target_[k]);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(equal));
#else
    std::uint32_t bits = 0;
    for (int i = 0; i < kChunk; ++i) bits |= static_cast<std::uint32_t>((bytes[i] | fold_[k]) == target_[k]) << i;
    return bits;
#endif
  }

  int length_;
  int tested_;
#if defined(__SSE2__)
  __m128i fold_[kTested] = {};
  __m128i target_[kTested] = {};
#else
  std::uint8_t fold_[kTested] = {};
  std::uint8_t target_[kTested] = {};
#endif
};

}  // namespace ph
