#include "text/plain_text_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <string_view>
#include <utility>

#include "text/plain_text.h"
#include "text/file_open.h"
#include "text/plain_text_scan.h"


namespace ph {
namespace {

constexpr std::size_t kChunk = 128 * 1024;
// Reads of this size land in the cache that the scan then reads from.
constexpr std::size_t kReadSize = 64 * 1024;
constexpr std::size_t kUtf8Longest = 4;
constexpr std::size_t kCapacity = PlainTextReader::kMaxUnit + kUtf8Longest + kChunk;
using blocks::kBlockSize;
constexpr std::size_t kMaskBlocks = 1024;  // blocks scanned per call in SkipToEnd
constexpr std::uint64_t kIndexMask = (std::uint64_t{1} << PlainTextReader::kIndexBits) - 1;

std::uint64_t Position(std::uint64_t offset, std::size_t index) {
  return offset << PlainTextReader::kIndexBits | index;
}

// A line of printable ASCII that fits the width is its own display line:
// the converter would change nothing.
bool PassesUnchanged(std::string_view line) {
  if (line.size() > kDisplayWidth) return false;
  for (char c : line)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

}  // namespace

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

LineSource::Opened PlainTextReader::Open(std::string_view path) {
  const std::string name(path);
  int fd = -1;
  if (int e = OpenForReading(name, true, fd); e != 0) return {nullptr, e};
  // A position keeps the offset in the bits above the display line's index.
  struct stat st;
  if (::fstat(fd, &st) == 0 && static_cast<std::uint64_t>(st.st_size) >> (std::numeric_limits<std::uint64_t>::digits - kIndexBits) != 0) {
    ::close(fd);
    return {nullptr, EFBIG};
  }
  return {std::make_unique<PlainTextReader>(fd, name), 0};
}

PlainTextReader::PlainTextReader(int fd, std::string path)
    : fd_(fd), path_(std::move(path)), raw_(new char[kCapacity]) {}

PlainTextReader::~PlainTextReader() { Close(); }

int PlainTextReader::Close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  return result;
}

bool PlainTextReader::ShrankUnderReader() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_size) < BytesRead();
}

bool PlainTextReader::ReadMore() {
  std::size_t room = std::min(kReadSize, kCapacity - raw_length_);
  const ssize_t n = ReadAnsweringBreak(fd_, raw_.get() + raw_length_, room, break_check_);
  if (n < 0) {
    error_ = errno;
    return false;
  }
  if (n == 0) {
    physical_end_ = true;
    return false;
  }
  raw_length_ += static_cast<std::size_t>(n);
  return true;
}

// Makes at least `want` bytes from `offset` lie in raw_ (fewer at the end of
// the file) and returns how many do. Moves raw_'s contents: pointers into
// it are stale afterwards.
std::size_t PlainTextReader::Have(std::uint64_t offset, std::size_t want) {
  if (offset < raw_start_ || offset > raw_start_ + raw_length_) {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
      error_ = errno;
      return 0;
    }
    raw_start_ = offset;
    raw_length_ = 0;
    physical_end_ = false;
  }
  std::size_t at = static_cast<std::size_t>(offset - raw_start_);
  while (raw_length_ - at < want && !physical_end_ && error_ == 0) {
    // What lies before `offset` is not needed again: the bytes kept move to
    // the front, so that every read lands in the same few cache-warm blocks.
    if (at > 0) {
      std::memmove(raw_.get(), raw_.get() + at, raw_length_ - at);
      raw_start_ += at;
      raw_length_ -= at;
      at = 0;
    }
    if (!ReadMore()) break;
  }
  return raw_length_ - at;
}

// The length of the unit at `offset`: up to its line end, or kMaxUnit bytes
// (a few more not to split a UTF-8 character), or the end of the file.
// `following` is where the next unit starts.
std::size_t PlainTextReader::UnitLength(std::uint64_t offset, std::size_t available, std::uint64_t& following) {
  std::size_t scanned = 0;
  for (;;) {
    const char* base = raw_.get() + (offset - raw_start_);
    // A line end right after kMaxUnit bytes still ends this unit.
    std::size_t limit = std::min(available, kMaxUnit + 1);
    std::size_t stop = static_cast<std::size_t>(LineSplitter::FindLineEnd(base + scanned, base + limit) - base);
    if (stop < limit) {
      following = offset + stop + 1;
      if (base[stop] == '\r') {
        if (stop + 1 == available) available = Have(offset, stop + 2);
        base = raw_.get() + (offset - raw_start_);
        if (stop + 1 < available && base[stop + 1] == '\n') ++following;
      }
      return stop;
    }
    scanned = limit;
    if (limit > kMaxUnit) {
      available = Have(offset, kMaxUnit + kUtf8Longest);
      base = raw_.get() + (offset - raw_start_);
      std::size_t cut = kMaxUnit;
      while (cut < available && cut < kMaxUnit + kUtf8Longest - 1 && IsContinuationByte(base[cut])) ++cut;
      following = offset + cut;
      return cut;
    }
    std::size_t more = Have(offset, available + kChunk);
    if (more == available) {  // the file ends inside this line
      following = offset + available;
      return available;
    }
    available = more;
  }
}

bool PlainTextReader::LoadUnit(std::uint64_t offset) {
  std::size_t available = Have(offset, 1);  // what is buffered already; UnitLength reads on as needed
  if (available == 0) return false;
  std::size_t length = UnitLength(offset, available, following_);
  if (error_ != 0) return false;
  lines_length_ = length;
  std::string_view unit(raw_.get() + (offset - raw_start_), length);
  if (PassesUnchanged(unit)) {
    lines_.resize(1);
    lines_[0].assign(unit);
  } else {
    // Each line decides for itself: one that is not UTF-8 is code page bytes.
    lines_.clear();
    ConvertLine(unit, IsValidUtf8(unit), lines_);
  }
  return true;
}

// Loads units until one has a display line left at next_.
bool PlainTextReader::HaveLine() {
  if (error_ != 0) return false;
  for (;;) {
    if (!loaded_) {
      if (!LoadUnit(unit_start_)) return false;
      loaded_ = true;
    }
    if (next_ < lines_.size()) return true;
    unit_start_ = following_;
    next_ = 0;
    loaded_ = false;
  }
}

std::size_t PlainTextReader::ReadLine(std::uint8_t* dest, std::size_t capacity) {
  if (!HaveLine()) return 0;
  const std::string& line = lines_[next_++];
  std::size_t length = std::min(line.size(), capacity);
  if (length > 0) std::memcpy(dest, line.data(), length);
  return length;
}

std::uint64_t PlainTextReader::Tell() const {
  if (loaded_ && next_ >= lines_.size()) return Position(following_, 0);
  return Position(unit_start_, next_);
}

int PlainTextReader::Rewind() {
  error_ = 0;
  raw_start_ = 0;
  raw_length_ = 0;
  physical_end_ = false;
  unit_start_ = following_ = 0;
  next_ = 0;
  loaded_ = false;
  if (::lseek(fd_, 0, SEEK_SET) < 0) error_ = errno;
  return error_;
}

void PlainTextReader::Seek(std::uint64_t position) {
  error_ = 0;
  const std::uint64_t unit = position >> kIndexBits;
  next_ = static_cast<std::size_t>(position & kIndexMask);
  // Within the unit already converted (a long line that the window's start
  // falls inside), its lines are used again.
  if (loaded_ && unit == unit_start_) return;
  unit_start_ = unit;
  loaded_ = false;
}

// Appends the marks that fall due among the `lines` display lines of the
// unit at `unit` (the next unit starts at `following`), and counts them.
void PlainTextReader::CountUnitLines(std::uint64_t unit, std::size_t first, std::size_t lines,
                                     std::uint64_t following, Tally& tally) {
  for (;;) {
    std::int64_t due = static_cast<std::int64_t>(tally.marks.size()) * tally.step - tally.lines;
    if (due <= 0 || due > static_cast<std::int64_t>(lines)) break;
    std::size_t after = first + static_cast<std::size_t>(due);
    tally.marks.push_back(after < first + lines ? Position(unit, after) : Position(following, 0));
  }
  tally.lines += static_cast<std::int64_t>(lines);
}

// Converts the line at `start` unit by unit (it may be longer than one) and
// counts its display lines. Returns where the next line starts.
std::uint64_t PlainTextReader::CountConvertedLine(std::uint64_t start, Tally& tally) {
  for (std::uint64_t unit = start;;) {
    if (!LoadUnit(unit)) return unit;
    CountUnitLines(unit, 0, lines_.size(), following_, tally);
    const bool cut = following_ == unit + lines_length_;
    unit = following_;
    if (!cut) return unit;
  }
}

// Counts in blocks: a line of printable ASCII that fits the width is
// one display line, found from the block's masks alone; any other line is
// converted to be counted.
std::int64_t PlainTextReader::SkipToEnd(std::int64_t lines_read, std::int64_t step,
                                        std::vector<std::uint64_t>& marks) {
  Tally tally{lines_read, step, marks};
  if ((loaded_ || next_ > 0) && HaveLine()) {  // the rest of the unit under way
    CountUnitLines(unit_start_, next_, lines_.size() - next_, following_, tally);
    unit_start_ = following_;
  }
  std::uint64_t line_start = unit_start_;
  std::uint64_t scan = line_start;
  std::int64_t last_odd = -1;          // the latest odd byte seen
  std::uint64_t lf_skip = UINT64_MAX;  // an LF here ends no line: it follows a CR
  bool mark_at_line_start = false;
  std::int64_t due = tally.NextDue();  // the line count at which the next mark falls due
  std::vector<BlockMasks> masks(kMaskBlocks);
  while (error_ == 0) {
    if (scan - line_start >= kMaxUnit) {  // a very long line: converted piece by piece
      line_start = scan = CountConvertedLine(line_start, tally);
      due = tally.NextDue();
      last_odd = -1;
      lf_skip = UINT64_MAX;
      mark_at_line_start = false;
      continue;
    }
    const std::size_t available = Have(line_start, static_cast<std::size_t>(scan - line_start) + kBlockSize);
    if (available <= scan - line_start) break;  // the end of the file
    const std::uint64_t data_end = line_start + available;
    // Whole blocks of what is buffered; a shorter last one only at the end
    // of the file (Have reads on until a whole block is there).
    std::size_t block_count = static_cast<std::size_t>(std::min<std::uint64_t>((data_end - scan) / kBlockSize, kMaskBlocks));
    std::size_t last_size = kBlockSize;
    const char* first_block = raw_.get() + (scan - raw_start_);
    if (block_count > 0) {
      ScanBlocks(first_block, block_count, masks.data());
    } else {
      last_size = static_cast<std::size_t>(data_end - scan);
      masks[0] = ScanBlockBytes(first_block, last_size);
      block_count = 1;
    }
    for (std::size_t b = 0; b < block_count && scan - line_start < kMaxUnit; ++b) {
      const std::size_t size = b + 1 == block_count ? last_size : kBlockSize;
      const BlockMasks& m = masks[b];
      std::uint64_t ends = m.ends;
      // The common block: printable ASCII and LF line ends only. Every line
      // that starts in it is shorter than the width, so only its first line
      // end needs a look; the others are counted at once.
      if (m.odd == 0 && ends != 0 && lf_skip == UINT64_MAX && m.cr == 0) {
        const int first = __builtin_ctzll(ends);
        const std::uint64_t at = scan + static_cast<std::uint64_t>(first);
        const std::int64_t rest = blocks::CountBits(ends) - 1;
        const bool first_plain = at - line_start <= kDisplayWidth && last_odd < static_cast<std::int64_t>(line_start);
        if (first_plain && tally.lines + 1 + rest < due) {
          tally.lines += 1 + rest;
          line_start = scan + blocks::LastIndex(ends) + 1;
          mark_at_line_start = false;
          scan += size;
          continue;
        }
      }
      for (; ends != 0; ends &= ends - 1) {
        const int bit = __builtin_ctzll(ends);
        const std::uint64_t at = scan + static_cast<std::uint64_t>(bit);
        // Read by offset: converting a line below may move the buffer.
        const char end = raw_[static_cast<std::size_t>(at - raw_start_)];
        if (at == lf_skip && end == '\n') {
          line_start = at + 1;
          if (mark_at_line_start) marks.back() = Position(line_start, 0);
          mark_at_line_start = false;
          continue;
        }
        const blocks::BlockMask below = m.odd & blocks::Below(static_cast<std::size_t>(bit));
        const std::int64_t odd =
            below != 0 ? static_cast<std::int64_t>(scan + blocks::LastIndex(below)) : last_odd;
        mark_at_line_start = false;
        if (at - line_start <= kDisplayWidth &&
            (odd < static_cast<std::int64_t>(line_start) || FitsWithTabs(raw_.get() + (line_start - raw_start_),
                                                                         static_cast<std::size_t>(at - line_start)))) {
          line_start = at + 1;
          if (++tally.lines == due) {
            marks.push_back(Position(line_start, 0));
            mark_at_line_start = true;
            due = tally.NextDue();
          }
        } else if (odd < static_cast<std::int64_t>(line_start) && at - line_start <= kMaxUnit) {
          // Printable ASCII only, but too long: wrapped.
          const std::size_t lines = WrappedAsciiLines(
              std::string_view(raw_.get() + (line_start - raw_start_), static_cast<std::size_t>(at - line_start)));
          const std::size_t before = marks.size();
          CountUnitLines(line_start, 0, lines, at + 1, tally);
          due = tally.NextDue();
          mark_at_line_start = marks.size() > before && marks.back() == Position(at + 1, 0);
          line_start = at + 1;
        } else {
          const std::size_t before = marks.size();
          line_start = CountConvertedLine(line_start, tally);
          due = tally.NextDue();
          mark_at_line_start = marks.size() > before && marks.back() == Position(at + 1, 0);
        }
        lf_skip = end == '\r' ? at + 1 : UINT64_MAX;
      }
      if (m.odd != 0) last_odd = static_cast<std::int64_t>(scan + blocks::LastIndex(m.odd));
      scan += size;
      if (line_start > scan) {  // a CR LF across the block's end: the masks after it start one byte late
        scan = line_start;
        break;
      }
    }
  }
  if (error_ == 0 && scan > line_start) {  // a last line without a line end
    if (scan - line_start <= kDisplayWidth && last_odd < static_cast<std::int64_t>(line_start))
      CountUnitLines(line_start, 0, 1, scan, tally);
    else
      scan = CountConvertedLine(line_start, tally);
  }
  unit_start_ = scan;
  next_ = 0;
  loaded_ = false;
  return tally.lines - lines_read;
}

}  // namespace ph
