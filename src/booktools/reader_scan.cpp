#include "booktools/reader_scan.h"

#include <cstring>

#include "booktools/byte_masks.h"
#include "booktools/plain_blocks.h"

namespace ph::booktools {
namespace {

constexpr unsigned char kCR = 13, kLF = 10, kTab = 9, kCtrlZ = 26;

constexpr std::size_t kMaskBatch = 256;  // blocks whose masks are made in one go: they stay in the cache
// Blocks that the general path takes where a plain run stopped, before the
// next plain run is tried: in ordinary text the odd block is most often alone.
constexpr std::size_t kBlocksBetweenPlainRuns = 4;

}  // namespace

ReaderScan::ReaderScan(std::size_t keep_lines, std::size_t width)
    : keep_lines_(keep_lines), width_(width), masks_(new ByteMasks[kMaskBatch]) {}

ReaderScan::~ReaderScan() = default;

void ReaderScan::Feed(std::string_view chunk) {
  const auto* p = reinterpret_cast<const unsigned char*>(chunk.data());
  const std::size_t n = chunk.size();
  std::size_t i = 0;
  while (i < n) {
    if (ended_) {  // only whether anything but Ctrl-Z follows still counts
      for (; i < n && !text_after_ctrl_z; ++i) text_after_ctrl_z = p[i] != kCtrlZ;
      break;
    }
    const bool keeping = static_cast<std::size_t>(lines) < keep_lines_;
    if (keeping && LineIsPastUse(i)) {
      i = SkipLineRest(p, i, n);
      if (i == n || ended_) continue;
    }
    if (n - i < kBlockSize || keeping) {
      for (std::size_t stop = std::min(n, i + kBlockSize); i < stop && !ended_; ++i) Step(p[i], offset_ + i);
      continue;
    }
    i = TakeBlocks(p, i, n, PlainRunApplies(i));
  }
  offset_ += n;
}

// One step of the block paths over the blocks from p[i] that end before
// `limit`: a plain run where `plain` allows one, then the general path over
// a few blocks after it. Returns where to go on.
std::size_t ReaderScan::TakeBlocks(const unsigned char* p, std::size_t i, std::size_t limit, bool plain) {
  std::size_t blocks = std::min((limit - i) / kBlockSize, kMaskBatch);
  if (plain) {
    const std::size_t from = i;
    i = RunPlain(p, i, blocks);
    // Where it took nothing, odd blocks come together, or the processor
    // cannot take plain runs: the general path takes a whole batch then.
    if (i > from) blocks = std::min((limit - i) / kBlockSize, kBlocksBetweenPlainRuns);
    if (blocks == 0) return i;
  }
  ComputeByteMasks(p + i, blocks, masks_.get());
  return RunBlocks(p, i, blocks);
}

// Whether the current line, at chunk position i, is past all that is kept
// of it, with no line end under way: until it ends, nothing more is kept.
bool ReaderScan::LineIsPastUse(std::size_t i) const {
  return !pending_cr_ && offset_ + i - line_start_ >= kKeptBytes;
}

// Takes the blocks from p[i] before the current line's end the fast way, as
// lines that are not kept are taken: with no CR in them, no line ends there.
// Returns where to go on: the block where the line ends, the end of the
// text, or the chunk's tail.
std::size_t ReaderScan::SkipLineRest(const unsigned char* p, std::size_t i, std::size_t n) {
  const void* cr = std::memchr(p + i, kCR, n - i);
  const std::size_t line_goes_on_to = cr == nullptr ? n : static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - p);
  while (!ended_ && line_goes_on_to - i >= kBlockSize) {
    i = TakeBlocks(p, i, line_goes_on_to, needed_ == 0 && width_ >= kBlockSize);
  }
  return i;
}

// Whether the blocks from chunk position i may go through RunPlainBlocks:
// its blocks hold only line ends of a kind met before, and it starts no
// UTF-8 sequence and continues none.
bool ReaderScan::PlainRunApplies(std::size_t i) const {
  return width_ >= kBlockSize && needed_ == 0 && crlf_ends.count > 0 && (!pending_cr_ || line_start_ == offset_ + i);
}

std::size_t ReaderScan::RunPlain(const unsigned char* p, std::size_t i, std::size_t blocks) {
  PlainRun run;
  run.base = offset_ + i;
  run.line_start = line_start_;
  run.pending_cr = pending_cr_;
  run.lines = lines;
  const std::size_t taken = RunPlainBlocks(p + i, blocks, width_, run);
  lines = run.lines;
  line_start_ = run.line_start;
  pending_cr_ = run.pending_cr;
  if (pending_cr_) pending_cr_line_ = lines;
  crlf_ends.count += run.crlf_ends;
  invalid_utf8_bytes += run.high_bytes;
  if (run.long_lines > 0) {
    if (long_lines.count == 0) long_lines.first_line = run.first_long_line;
    long_lines.count += run.long_lines;
  }
  return i + taken * kBlockSize;
}

// Runs `blocks` blocks from p[i] whose masks are made. The common block, text
// with only the kinds of line end met before and no byte that may be UTF-8,
// is taken here with the state in locals; any other goes to Block.
std::size_t ReaderScan::RunBlocks(const unsigned char* p, std::size_t i, std::size_t blocks) {
  std::int64_t line = lines, crlf = 0, alone = 0, invalid = 0;
  std::uint64_t start = line_start_;
  const std::uint64_t width = width_;
  bool pending = pending_cr_;
  // What the byte-by-byte path may change, kept here between its calls.
  bool crlf_seen = crlf_ends.count > 0, alone_seen = cr_ends.count > 0, in_sequence = needed_ > 0;
  auto store = [&] {
    lines = line;
    line_start_ = start;
    pending_cr_ = pending;
    if (pending) pending_cr_line_ = line;
    crlf_ends.count += crlf;
    cr_ends.count += alone;
    invalid_utf8_bytes += invalid;
    crlf = alone = invalid = 0;
  };
  for (std::size_t b = 0; b < blocks; ++b) {
    const ByteMasks& m = masks_[b];
    const std::uint64_t base = offset_ + i;
    const BlockMask crlf_bits = m.cr & (m.lf >> 1);
    const BlockMask alone_bits = m.cr & ~crlf_bits & ~blocks::kLastByte;
    // Worked out without branches: each part is as likely as not.
    const std::uint64_t carry = pending ? 1 : 0;
    const bool lf_first = (m.lf & 1) != 0;
    const bool simple =
        (width >= kBlockSize) & (m.odd == 0) & (m.lf == (m.lf & (m.cr << 1 | carry))) & (!pending | (start == base)) &
        (((crlf_bits == 0) & !(pending & lf_first)) | crlf_seen) &
        (((alone_bits == 0) & !(pending & !lf_first)) | alone_seen) &
        ((m.high == 0) | (!in_sequence & ((m.lead & ((m.high & ~m.lead) >> 1 | blocks::kLastByte)) == 0)));
    if (!simple) {
      store();
      i = Block(p, i, m);
      line = lines;
      start = line_start_;
      pending = pending_cr_;
      crlf_seen = crlf_ends.count > 0;
      alone_seen = cr_ends.count > 0;
      in_sequence = needed_ > 0;
      if (ended_) return i;
      continue;
    }
    if (pending) {
      pending = false;
      crlf += lf_first;
      alone += !lf_first;
      start = base + lf_first;
    }
    crlf_seen |= crlf_bits != 0;
    alone_seen |= alone_bits != 0;
    // Only the first line that ends here can be longer than a block, so only
    // it needs its length (the width is at least a block's size).
    const std::int64_t ends = CountBits(m.cr);
    if (ends > 0) {
      const int first = __builtin_ctzll(m.cr), last = static_cast<int>(blocks::LastIndex(m.cr));
      if (base + static_cast<std::uint64_t>(first) - start > width) long_lines.Add(line + 1);
      start = base + static_cast<std::uint64_t>(last) + 1 + (crlf_bits >> last & 1);
      line += ends;
    }
    const bool cr_last = (m.cr & blocks::kLastByte) != 0;
    const std::int64_t alone_here = alone_bits == 0 ? 0 : CountBits(alone_bits);
    alone += alone_here;
    crlf += ends - alone_here - (cr_last ? 1 : 0);
    if (cr_last) {  // its LF, if any, is in the next block
      start = base + kBlockSize;
      pending = true;
    }
    invalid += CountBits(m.high);
    i += kBlockSize;
  }
  store();
  return i;
}

// The block from p[i]. Other bytes than line ends, tabs, Ctrl-Z and
// those above 127 matter only by their position, so only those are looked
// at, and a CR and the LF after it are taken together. Returns where to go on.
std::size_t ReaderScan::Block(const unsigned char* p, std::size_t i, const ByteMasks& m) {
  const std::uint64_t base = offset_ + i;
  if (pending_cr_ && line_start_ != base) ResolveCr(false, base);  // plain bytes followed that CR
  const BlockMask lf_after_cr = m.lf & (m.cr << 1 | (pending_cr_ ? 1 : 0));
  if (m.odd != 0 || m.lf != lf_after_cr) {  // a tab, a Ctrl-Z or a lone LF: byte by byte
    for (BlockMask events = m.cr | m.lf | m.high | m.odd; events != 0; events &= events - 1) {
      std::size_t j = i + static_cast<std::size_t>(__builtin_ctzll(events));
      Step(p[j], offset_ + j);
      if (ended_) return j + 1;
    }
    return i + kBlockSize;
  }
  if (pending_cr_) ResolveCr((m.lf & 1) != 0, base);
  const BlockMask crlf = m.cr & (m.lf >> 1);
  const BlockMask cr_alone = m.cr & ~crlf & ~blocks::kLastByte;
  const bool first_of_a_kind = (crlf != 0 && crlf_ends.count == 0) || (cr_alone != 0 && cr_ends.count == 0);
  BlockMask high = m.high;
  if (high != 0 && needed_ == 0) {
    // Code page text: where no lead byte is followed by a continuation byte,
    // no byte above 127 can be part of UTF-8, and their places do not matter.
    const BlockMask continuations = high & ~m.lead;
    if ((m.lead & (continuations >> 1 | blocks::kLastByte)) == 0) {
      invalid_utf8_bytes += CountBits(high);
      high = 0;
    }
  }
  if (high != 0 || first_of_a_kind) {  // in order, one by one
    for (BlockMask events = m.cr | high; events != 0; events &= events - 1) {
      int j = __builtin_ctzll(events);
      std::uint64_t pos = base + static_cast<std::uint64_t>(j);
      if ((m.cr >> j & 1) == 0) {
        HighByte(p[i + static_cast<std::size_t>(j)], pos);
        continue;
      }
      if (needed_ > 0) BreakSequence();
      EndLineAt(pos);
      if (j + 1 < static_cast<int>(kBlockSize)) ResolveCr((m.lf >> (j + 1) & 1) != 0, pos + 1);
    }
    return i + kBlockSize;
  }
  // Plain text whose kinds of line end have all been met before: only the
  // lengths of its lines need each line end.
  std::int64_t line = lines;
  std::uint64_t start = line_start_;
  for (BlockMask crs = m.cr; crs != 0; crs &= crs - 1) {
    int j = __builtin_ctzll(crs);
    std::uint64_t pos = base + static_cast<std::uint64_t>(j);
    ++line;
    if (pos - start > width_) long_lines.Add(line);
    start = pos + 1 + (crlf >> j & 1);
  }
  const bool cr_last = (m.cr & blocks::kLastByte) != 0;
  const std::int64_t alone = cr_alone == 0 ? 0 : CountBits(cr_alone);
  cr_ends.count += alone;
  crlf_ends.count += line - lines - alone - (cr_last ? 1 : 0);
  lines = line;
  line_start_ = start;
  if (cr_last) {  // its LF, if any, is in the next block
    line_start_ = base + kBlockSize;
    pending_cr_ = true;
    pending_cr_line_ = lines;
  }
  return i + kBlockSize;
}

void ReaderScan::Step(unsigned char c, std::uint64_t pos) {
  if (pending_cr_) {
    bool lf_follows = c == kLF && pos == line_start_;
    ResolveCr(lf_follows, pos);
    if (lf_follows) return;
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
    sequence_[sequence_length_++] = static_cast<char>(c);
    next_low_ = 0x80;
    next_high_ = 0xBF;
    expected_at_ = pos + 1;
    if (--needed_ == 0) {
      if (utf8_sequences.count == 0) first_utf8.assign(sequence_.data(), static_cast<std::size_t>(sequence_length_));
      utf8_sequences.Add(lines + 1);
    }
    return;
  }
  if (needed_ > 0) BreakSequence();  // cut short, perhaps by plain bytes a block skipped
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
  sequence_[0] = static_cast<char>(c);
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
