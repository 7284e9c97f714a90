#include "text/plain_text.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "core/cp437.h"
#include "text/translit.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ph {
namespace {

constexpr std::size_t kTabWidth = 8;
constexpr char32_t kReplacementCharacter = 0xFFFD;

// How a UTF-8 sequence starts: the bytes that must follow, the range of the
// first of them (which rules out overlong forms, surrogates and code points
// above U+10FFFF) and the lead byte's bits. `needed` 0: not a lead byte.
struct Lead {
  int needed;
  unsigned char low, high;
  char32_t bits;
};

constexpr Lead LeadOf(unsigned char c) {
  if (c >= 0xC2 && c <= 0xDF) return {1, 0x80, 0xBF, c & 0x1Fu};
  if (c == 0xE0) return {2, 0xA0, 0xBF, c & 0x0Fu};
  if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return {2, 0x80, 0xBF, c & 0x0Fu};
  if (c == 0xED) return {2, 0x80, 0x9F, c & 0x0Fu};
  if (c == 0xF0) return {3, 0x90, 0xBF, c & 0x07u};
  if (c >= 0xF1 && c <= 0xF3) return {3, 0x80, 0xBF, c & 0x07u};
  if (c == 0xF4) return {3, 0x80, 0x8F, c & 0x07u};
  return {0, 0, 0, 0};
}

constexpr auto kLeads = [] {
  std::array<Lead, 256> leads{};
  for (int c = 0; c < 256; ++c) leads[c] = LeadOf(static_cast<unsigned char>(c));
  return leads;
}();

inline const Lead& StartSequence(unsigned char c) { return kLeads[c]; }

// How many bytes from `p` on (at most `n`) are printable ASCII, 32 to 126.
std::size_t PrintableRun(const char* p, std::size_t n) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // With the top bit flipped, 32..126 become the signed range -96..-2.
  const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
  const __m128i below = _mm_set1_epi8(static_cast<char>(-97));
  const __m128i above = _mm_set1_epi8(static_cast<char>(-1));
  for (; i + 16 <= n; i += 16) {
    __m128i v = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), flip);
    __m128i ok = _mm_and_si128(_mm_cmpgt_epi8(v, below), _mm_cmplt_epi8(v, above));
    unsigned bad = ~static_cast<unsigned>(_mm_movemask_epi8(ok)) & 0xFFFFu;
    if (bad != 0) return i + static_cast<std::size_t>(__builtin_ctz(bad));
  }
#endif
  while (i < n && static_cast<unsigned char>(p[i]) >= 0x20 && static_cast<unsigned char>(p[i]) < 0x7F) ++i;
  return i;
}

// The code page byte that the reader shows as `u`, or 0. Bytes that the
// reader does not show as their glyph are left out: 7 rings the bell, 8
// steps back, 10 moves down, 13 ends the line, 26 ends the text, and a 9 is
// taken for a tab.
std::uint8_t ShownByte(char32_t u) {
  static const auto table = [] {
    std::array<std::uint8_t, 0x2670> t{};  // every glyph of the code page lies below U+2670
    for (int c = 255; c >= 1; --c) {
      if (c == 7 || c == 8 || c == 9 || c == 10 || c == 13 || c == 26) continue;
      char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(c));
      if (glyph < t.size()) t[glyph] = static_cast<std::uint8_t>(c);
    }
    return t;
  }();
  return u < table.size() ? table[u] : 0;
}

}  // namespace

const char* LineSplitter::FindLineEnd(const char* from, const char* end) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  while (end - from >= 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf)));
    if (hits != 0) return from + __builtin_ctz(static_cast<unsigned>(hits));
    from += 16;
  }
#endif
  while (from < end && *from != '\r' && *from != '\n') ++from;
  return from;
}

void LineConverter::Add(std::string_view part, std::vector<std::string>& out) {
  const char* p = part.data();
  const std::size_t n = part.size();
  for (std::size_t i = 0; i < n;) {
    if (needed_ == 0) {
      std::size_t run = PrintableRun(p + i, n - i);
      AddPrintable(p + i, run, out);
      i += run;
      if (i == n) break;
    }
    AddByte(static_cast<unsigned char>(p[i++]), out);
  }
}

// Printable ASCII is copied as it stands, as much at a time as fits.
void LineConverter::AddPrintable(const char* p, std::size_t n, std::vector<std::string>& out) {
  while (n > 0) {
    if (length_ == width_) {
      Put(*p++, out);
      --n;
      continue;
    }
    std::size_t take = std::min(n, width_ - length_);
    if (first_text_ == kNoText) {
      for (std::size_t i = 0; i < take; ++i) {
        if (p[i] != ' ') {
          first_text_ = length_ + i;
          break;
        }
      }
    }
    std::memcpy(line_ + length_, p, take);
    length_ += take;
    column_ += take;
    p += take;
    n -= take;
  }
}

void LineConverter::EndLine(std::vector<std::string>& out) {
  if (needed_ > 0) {
    needed_ = 0;
    Replace(kReplacementCharacter, out);
  }
  // After a wrap, what is left may be only the spaces of the break.
  if (!broken_ || first_text_ != kNoText) out.emplace_back(line_, length_);
  length_ = 0;
  first_text_ = kNoText;
  column_ = 0;
  broken_ = false;
}

void LineConverter::AddByte(unsigned char c, std::vector<std::string>& out) {
  if (needed_ > 0) {
    if (c >= next_low_ && c <= next_high_) {
      code_ = code_ << 6 | (c & 0x3Fu);
      next_low_ = 0x80;
      next_high_ = 0xBF;
      if (--needed_ == 0) AddCharacter(code_, out);
      return;
    }
    needed_ = 0;  // an unfinished sequence; `c` then stands on its own
    Replace(kReplacementCharacter, out);
  }
  if (c < 0x20 || c == 0x7F) {
    AddControl(c, out);
  } else if (c < 0x80 || !utf8_) {
    Put(static_cast<char>(c), out);
  } else if (const Lead& lead = StartSequence(c); lead.needed > 0) {
    needed_ = lead.needed;
    next_low_ = lead.low;
    next_high_ = lead.high;
    code_ = lead.bits;
  } else {
    Replace(kReplacementCharacter, out);
  }
}

void LineConverter::AddControl(unsigned char c, std::vector<std::string>& out) {
  if (c == '\t') {
    do {
      Put(' ', out);
    } while (column_ % kTabWidth != 0);
  } else if (c == '\f' || (c == 0x7F && !utf8_)) {  // 127 is a glyph of the code page
    Put(static_cast<char>(c), out);
  } else if (stats_ != nullptr) {
    ++(c == 26 ? stats_->ctrl_z : stats_->dropped_controls);
  }
}

void LineConverter::AddCharacter(char32_t u, std::vector<std::string>& out) {
  if (u < 0xA0) {  // the C1 controls
    if (stats_ != nullptr) ++stats_->dropped_controls;
  } else if (std::uint8_t shown = ShownByte(u); shown != 0) {
    Put(static_cast<char>(shown), out);
  } else if (auto form = CloseForm(u)) {
    if (stats_ != nullptr) {
      NoteChanged(u);
      ++stats_->transliterated;
    }
    for (char c : *form) Put(c, out);
  } else {
    Replace(u, out);
  }
}

void LineConverter::Replace(char32_t shown_as, std::vector<std::string>& out) {
  if (stats_ != nullptr) {
    NoteChanged(shown_as);
    ++stats_->replaced;
  }
  Put('?', out);
}

void LineConverter::NoteChanged(char32_t u) {
  if (stats_->transliterated + stats_->replaced < ConvertStats::kFirstChangedMax) stats_->first_changed += Utf8(u);
}

// Called for the character after a full display line.
void LineConverter::Break(char c, std::vector<std::string>& out) {
  broken_ = true;
  if (stats_ != nullptr) stats_->wrapped = true;
  if (c == ' ') {  // the line fits exactly; the space is the break
    out.emplace_back(line_, length_);
    length_ = 0;
    first_text_ = kNoText;
    return;
  }
  // The last space with text before it; none means a word to split.
  std::size_t space = width_ - 1;
  while (space > 0 && !(line_[space] == ' ' && space > first_text_)) --space;
  if (space == 0) {
    out.emplace_back(line_, length_);
    length_ = 0;
  } else {
    out.emplace_back(line_, space);
    length_ = width_ - space - 1;
    std::memmove(line_, line_ + space + 1, length_);
  }
  first_text_ = kNoText;
  for (std::size_t i = 0; i < length_ && first_text_ == kNoText; ++i)
    if (line_[i] != ' ') first_text_ = i;
  if (first_text_ == kNoText) first_text_ = length_;
  line_[length_++] = c;
}

void ConvertLine(std::string_view source, bool utf8, std::vector<std::string>& out, ConvertStats* stats) {
  LineConverter converter(utf8, stats);
  converter.Add(source, out);
  converter.EndLine(out);
}

bool Utf8Validator::Feed(std::string_view bytes) {
  const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (valid_ && i < n) {
    if (needed_ == 0) {
      for (std::uint64_t word; i + 8 <= n; i += 8) {  // ASCII eight bytes at a time
        std::memcpy(&word, s + i, 8);
        if ((word & 0x8080808080808080ULL) != 0) break;
      }
      if (i == n) break;
      unsigned char c = s[i++];
      if (c < 0x80) continue;
      const Lead& lead = StartSequence(c);
      valid_ = lead.needed > 0;
      needed_ = lead.needed;
      next_low_ = lead.low;
      next_high_ = lead.high;
    } else {
      unsigned char c = s[i++];
      valid_ = c >= next_low_ && c <= next_high_;
      next_low_ = 0x80;
      next_high_ = 0xBF;
      --needed_;
    }
  }
  return valid_;
}

bool IsValidUtf8(std::string_view bytes) {
  Utf8Validator validator;
  validator.Feed(bytes);
  return validator.Finish();
}

}  // namespace ph
