#include "booktools/reader_scan.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ph::booktools {
namespace {

constexpr unsigned char kCR = 13, kLF = 10, kTab = 9, kCtrlZ = 26;
constexpr std::size_t kBlock = 64;

struct Masks {
  std::uint64_t cr = 0, lf = 0, special = 0;  // special: tab, Ctrl-Z or a byte above 127
};

// Bit i stands for p[i], for a block of 64 bytes.
Masks BlockMasks(const unsigned char* p) {
  Masks m;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(kLF));
  const __m128i tab = _mm_set1_epi8(static_cast<char>(kTab));
  const __m128i ctrl_z = _mm_set1_epi8(static_cast<char>(kCtrlZ));
  for (int part = 3; part >= 0; --part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
    auto bits = [](__m128i v) { return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm_movemask_epi8(v))); };
    m.cr = m.cr << 16 | bits(_mm_cmpeq_epi8(bytes, cr));
    m.lf = m.lf << 16 | bits(_mm_cmpeq_epi8(bytes, lf));
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, ctrl_z));
    m.special = m.special << 16 | bits(_mm_or_si128(special, bytes));  // the top bit of each byte
  }
#else
  for (std::size_t i = 0; i < kBlock; ++i) {
    std::uint64_t bit = std::uint64_t{1} << i;
    if (p[i] == kCR) m.cr |= bit;
    if (p[i] == kLF) m.lf |= bit;
    if (p[i] == kTab || p[i] == kCtrlZ || p[i] >= 0x80) m.special |= bit;
  }
#endif
  return m;
}

}  // namespace

void ReaderScan::Feed(std::string_view chunk) {
  const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
  const std::size_t n = chunk.size();
  std::size_t i = 0;
  while (i < n) {
    if (ended_) {  // only whether anything but Ctrl-Z follows still counts
      for (; i < n && !text_after_ctrl_z; ++i) text_after_ctrl_z = p[i] != kCtrlZ;
      break;
    }
    if (i + kBlock <= n && needed_ == 0 && static_cast<std::size_t>(lines) >= keep_lines_) {
      Masks m = BlockMasks(p + i);
      if (m.special == 0) {
        LineEnds(m.cr, m.lf, offset_ + i);
        i += kBlock;
        continue;
      }
    }
    for (std::size_t stop = std::min(n, i + kBlock); i < stop && !ended_; ++i) Step(p[i], offset_ + i);
  }
  offset_ += n;
}

// A block of plain ASCII text at stream position `base`: only its line
// ends need looking at.
void ReaderScan::LineEnds(std::uint64_t cr, std::uint64_t lf, std::uint64_t base) {
  if (pending_cr_) {
    bool follows = (lf & 1) != 0;
    ResolveCr(follows, base);
    if (follows) lf &= ~std::uint64_t{1};
  }
  for (std::uint64_t events = cr | lf; events != 0; events &= events - 1) {
    int i = __builtin_ctzll(events);
    std::uint64_t bit = std::uint64_t{1} << i;
    if ((cr & bit) == 0) {
      lone_lfs.Add(lines + 1);
      continue;
    }
    EndLineAt(base + static_cast<std::uint64_t>(i));
    if (i + 1 < static_cast<int>(kBlock)) {  // else the next block or chunk tells
      bool follows = (lf & bit << 1) != 0;
      ResolveCr(follows, base + static_cast<std::uint64_t>(i) + 1);
      if (follows) {
        lf &= ~(bit << 1);
        events &= ~(bit << 1);
      }
    }
  }
}

void ReaderScan::Step(unsigned char c, std::uint64_t pos) {
  if (pending_cr_) {
    ResolveCr(c == kLF, pos);
    if (c == kLF) return;
  }
  if (c < 0x80 && needed_ > 0) BreakSequence();
  switch (c) {
    case kCR:
      EndLineAt(pos);
      return;
    case kCtrlZ:
      ended_ = true;
      text_end_ = pos;
      ctrl_z_line = lines + 1;
      return;
    case kLF:
      lone_lfs.Add(lines + 1);
      break;
    case kTab:
      tabs.Add(lines + 1);
      break;
    default:
      if (c >= 0x80) HighByte(c, pos);
      break;
  }
  KeepByte(c);
}

void ReaderScan::EndLineAt(std::uint64_t cr_pos) {
  NoteLength(cr_pos - line_start_);
  line_start_ = cr_pos + 1;
  pending_cr_ = true;
  pending_cr_line_ = lines;
}

void ReaderScan::ResolveCr(bool lf_follows, std::uint64_t next_pos) {
  pending_cr_ = false;
  if (lf_follows) {
    crlf_ends.Add(pending_cr_line_);
    line_start_ = next_pos + 1;
  } else {
    cr_ends.Add(pending_cr_line_);
  }
}

void ReaderScan::KeepByte(unsigned char c) {
  if (static_cast<std::size_t>(lines) >= keep_lines_) return;
  if (kept.size() <= static_cast<std::size_t>(lines)) kept.resize(static_cast<std::size_t>(lines) + 1);
  KeptLine& line = kept[static_cast<std::size_t>(lines)];
  if (line.head.size() < kKeptBytes) line.head += static_cast<char>(c);
}

void ReaderScan::HighByte(unsigned char c, std::uint64_t pos) {
  if (needed_ > 0 && pos == expected_at_ && c >= next_low_ && c <= next_high_) {
    sequence_ += static_cast<char>(c);
    ++sequence_length_;
    next_low_ = 0x80;
    next_high_ = 0xBF;
    expected_at_ = pos + 1;
    if (--needed_ == 0) {
      if (utf8_sequences.count == 0) first_utf8 = sequence_;
      utf8_sequences.Add(lines + 1);
    }
    return;
  }
  if (needed_ > 0) BreakSequence();
  int needed = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    needed = 1;
  } else if (c >= 0xE0 && c <= 0xEF) {
    needed = 2;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    needed = 3;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  }
  if (needed == 0) {
    ++invalid_utf8_bytes;
    return;
  }
  needed_ = needed;
  sequence_length_ = 1;
  sequence_.assign(1, static_cast<char>(c));
  next_low_ = low;
  next_high_ = high;
  expected_at_ = pos + 1;
}

void ReaderScan::BreakSequence() {
  invalid_utf8_bytes += sequence_length_;
  needed_ = 0;
  sequence_length_ = 0;
}

void ReaderScan::Finish() {
  if (pending_cr_) {
    pending_cr_ = false;
    cr_ends.Add(pending_cr_line_);
  }
  if (needed_ > 0) BreakSequence();
  std::uint64_t end = ended_ ? text_end_ : offset_;
  if (end > line_start_) NoteLength(end - line_start_);  // a last line without a line end
}

void ReaderScan::NoteLength(std::uint64_t length) {
  ++lines;
  if (length > width_) long_lines.Add(lines);
  if (static_cast<std::size_t>(lines) <= keep_lines_) {
    if (kept.size() < static_cast<std::size_t>(lines)) kept.resize(static_cast<std::size_t>(lines));
    kept[static_cast<std::size_t>(lines) - 1].length = static_cast<std::int64_t>(length);
  }
}

}  // namespace ph::booktools
