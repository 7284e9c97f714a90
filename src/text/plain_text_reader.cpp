#include "text/plain_text_reader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "text/plain_text.h"
#include "text/file_open.h"
#include "text/line_find.h"
#include "text/plain_text_scan.h"


namespace ph {
namespace {

constexpr std::size_t kChunk = 128 * 1024;
// Reads of this size land in the cache (L2) that the scan then reads from,
// and are few enough that their own cost is small beside the copying.
constexpr std::size_t kReadSize = 256 * 1024;
constexpr std::size_t kUtf8Longest = 4;
constexpr std::size_t kCapacity = PlainTextReader::kMaxUnit + kUtf8Longest + kChunk;
using blocks::kBlockSize;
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
// unit at `unit` from its line `first` on, and counts them; `after_last` is
// the position after the last of them.
void PlainTextReader::CountUnitLines(std::uint64_t unit, std::size_t first, std::size_t lines,
                                     std::uint64_t after_last, Tally& tally) {
  for (;;) {
    std::int64_t due = static_cast<std::int64_t>(tally.marks.size()) * tally.step - tally.lines;
    if (due <= 0 || due > static_cast<std::int64_t>(lines)) break;
    std::size_t after = first + static_cast<std::size_t>(due);
    tally.marks.push_back(after < first + lines ? Position(unit, after) : after_last);
  }
  tally.lines += static_cast<std::int64_t>(lines);
}

// Converts the line at `start` unit by unit (it may be longer than one) and
// counts its display lines. Returns where the next line starts.
std::uint64_t PlainTextReader::CountConvertedLine(std::uint64_t start, Tally& tally) {
  for (std::uint64_t unit = start;;) {
    if (!LoadUnit(unit)) return unit;
    CountUnitLines(unit, 0, lines_.size(), Position(following_, 0), tally);
    const bool cut = following_ == unit + lines_length_;
    unit = following_;
    if (!cut) return unit;
  }
}

// The count of the display lines from where the reader stands to the end,
// in blocks: a run of simple blocks (printable ASCII, LF line ends, lines
// that fit) is counted from its masks alone, a line of printable ASCII and
// tabs that fits is one display line, a longer line of printable ASCII is
// counted by the rows its wrap makes, and any other line is converted to be
// counted. Marks fall due as in any count (Tally).
class PlainTextReader::EndCount {
 public:
  // With a `find`, the count stops before the first display line that
  // holds one.
  EndCount(PlainTextReader& reader, std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks,
           const LineFind* find = nullptr)
      : r_(reader), tally_{lines_read, step, marks}, find_(find) {
    if (find != nullptr) {
      anywhere_.emplace(find->WithoutColumnLimit());
      // Spaces are what tabs become: with one in the text, a line with a
      // tab is converted to be searched.
      tabs_may_match_ = find->MatchesSomewhere(' ');
    }
  }

  Skipped Run() {
    const std::int64_t lines_read = tally_.lines;
    FinishUnitUnderWay();
    while (r_.error_ == 0 && !stopped_) {
      if (scan_ - line_start_ >= kMaxUnit) {
        CountVeryLongLine();
        continue;
      }
      if (!CountBuffered()) break;
    }
    if (!stopped_) CountLastLine();
    if (stopped_) {
      r_.Seek(stop_);
    } else {
      r_.unit_start_ = scan_;
      r_.next_ = 0;
      r_.loaded_ = false;
    }
    // A stop leaves the reader at the start of the find's display line.
    return {tally_.lines - lines_read, stopped_, r_.Tell()};
  }

 private:
  static constexpr std::uint64_t kNoLineFeedToSkip = UINT64_MAX;

  // The display lines left of the unit under way, if the reader stands
  // inside one.
  void FinishUnitUnderWay() {
    if ((r_.loaded_ || r_.next_ > 0) && r_.HaveLine()) {
      std::size_t row = r_.next_;
      while (find_ != nullptr && row < r_.lines_.size() && !HoldsFind(r_.lines_[row])) ++row;
      if (find_ == nullptr) row = r_.lines_.size();
      const bool found = row < r_.lines_.size();
      const std::uint64_t after = found ? Position(r_.unit_start_, row) : Position(r_.following_, 0);
      r_.CountUnitLines(r_.unit_start_, r_.next_, row - r_.next_, after, tally_);
      if (found) Stop(after);
      r_.unit_start_ = r_.following_;
    }
    line_start_ = scan_ = r_.unit_start_;
    due_ = tally_.NextDue();
  }

  // A line of kMaxUnit bytes or more, converted piece by piece.
  void CountVeryLongLine() {
    line_start_ = scan_ = CountConverted(line_start_);
    if (stopped_) return;
    NextCandidate();
    due_ = tally_.NextDue();
    last_odd_ = -1;
    lf_skip_ = kNoLineFeedToSkip;
    mark_at_line_start_ = false;
  }

  // Counts the blocks buffered from scan_ on, after reading more (Have reads
  // on until a whole block is there, or the file ends): false at the end of
  // the file.
  bool CountBuffered() {
    const std::size_t available = r_.Have(line_start_, static_cast<std::size_t>(scan_ - line_start_) + kBlockSize);
    if (available <= scan_ - line_start_) return false;
    const std::uint64_t data_end = line_start_ + available;
    data_end_ = data_end;
    if (find_ != nullptr && candidate_ == kNone && searched_to_ < data_end) FindCandidate(searched_to_);
    if (data_end - scan_ < kBlockSize) {  // the last bytes of the file
      const std::size_t size = static_cast<std::size_t>(data_end - scan_);
      CountBlock(ScanBlockBytes(BytesAt(scan_), size), size);
      return true;
    }
    while (scan_ - line_start_ < kMaxUnit && data_end - scan_ >= kBlockSize && !stopped_) {
      // Runs stop short of the block where a find may begin (which may lie
      // in the line under way, before scan_).
      const std::uint64_t run_end = std::max(scan_, std::min(data_end, candidate_));
      if (last_odd_ < static_cast<std::int64_t>(line_start_) && (lf_skip_ < scan_ || lf_skip_ == kNoLineFeedToSkip) &&
          run_end - scan_ >= kBlockSize) {
        const std::size_t marks_before = tally_.marks.size();
        AsciiRun run{scan_, line_start_, kMaxUnit, tally_.lines, due_, tally_.step, kIndexBits, &tally_.marks};
        RunAsciiBlocks(BytesAt(scan_), static_cast<std::size_t>((run_end - scan_) / kBlockSize), run);
        if (run.line_start != line_start_)
          mark_at_line_start_ = tally_.marks.size() > marks_before && tally_.marks.back() == Position(run.line_start, 0);
        scan_ = run.base;
        line_start_ = run.line_start;
        tally_.lines = run.lines;
        due_ = run.due;
        if (data_end - scan_ < kBlockSize || scan_ - line_start_ >= kMaxUnit) break;
      }
      CountBlock(ScanBlock(BytesAt(scan_)), kBlockSize);
    }
    return true;
  }

  // Each line end of the block at scan_ (its first `size` bytes) in turn.
  void CountBlock(const BlockMasks& m, std::size_t size) {
    for (blocks::BlockMask ends = m.ends; ends != 0 && !stopped_; ends &= ends - 1) {
      const std::size_t bit = blocks::FirstIndex(ends);
      const std::uint64_t at = scan_ + bit;
      // Read by offset: converting a line may move the buffer.
      const char end = *BytesAt(at);
      if (at == lf_skip_ && end == '\n') {  // the LF of a CR LF
        line_start_ = at + 1;
        if (mark_at_line_start_) tally_.marks.back() = Position(line_start_, 0);
        mark_at_line_start_ = false;
        continue;
      }
      const blocks::BlockMask below = m.odd & blocks::Below(bit);
      CountLine(at, below != 0 ? static_cast<std::int64_t>(scan_ + blocks::LastIndex(below)) : last_odd_);
      lf_skip_ = end == '\r' ? at + 1 : kNoLineFeedToSkip;
    }
    if (m.odd != 0) last_odd_ = static_cast<std::int64_t>(scan_ + blocks::LastIndex(m.odd));
    scan_ += size;
    if (line_start_ > scan_) scan_ = line_start_;  // a CR LF across the block's end
  }

  // The line from line_start_ that ends at `at`; `last_odd` is the latest
  // byte before `at` that is not printable ASCII.
  void CountLine(std::uint64_t at, std::int64_t last_odd) {
    mark_at_line_start_ = false;
    const std::uint64_t length = at - line_start_;
    const bool ascii = last_odd < static_cast<std::int64_t>(line_start_);
    const bool fits =
        length <= kDisplayWidth && (ascii || FitsWithTabs(BytesAt(line_start_), static_cast<std::size_t>(length)));
    if (find_ != nullptr && MayHoldFind(at, ascii, fits)) {
      if (fits && ascii) {  // the bytes are the display line
        if (BytesHoldFind(line_start_, at)) return Stop(Position(line_start_, 0));
      } else {
        const std::size_t marks_before = tally_.marks.size();
        line_start_ = CountConverted(line_start_);
        if (stopped_) return;
        due_ = tally_.NextDue();
        mark_at_line_start_ = tally_.marks.size() > marks_before && tally_.marks.back() == Position(at + 1, 0);
        return NextCandidate();
      }
    }
    CountUnconverted(at, ascii, fits);
    NextCandidate();
  }

  // The line from line_start_ to `at` counted without a search.
  void CountUnconverted(std::uint64_t at, bool ascii, bool fits) {
    const std::uint64_t length = at - line_start_;
    if (fits) {
      line_start_ = at + 1;
      if (++tally_.lines == due_) {
        tally_.marks.push_back(Position(line_start_, 0));
        mark_at_line_start_ = true;
        due_ = tally_.NextDue();
      }
      return;
    }
    const std::size_t marks_before = tally_.marks.size();
    if (ascii && length <= kMaxUnit) {  // printable ASCII only, but too long: wrapped
      const std::size_t rows = WrappedAsciiLines(std::string_view(BytesAt(line_start_), static_cast<std::size_t>(length)));
      r_.CountUnitLines(line_start_, 0, rows, Position(at + 1, 0), tally_);
      line_start_ = at + 1;
    } else {
      line_start_ = r_.CountConvertedLine(line_start_, tally_);
    }
    due_ = tally_.NextDue();
    mark_at_line_start_ = tally_.marks.size() > marks_before && tally_.marks.back() == Position(at + 1, 0);
  }

  // A last line without a line end.
  void CountLastLine() {
    if (r_.error_ != 0 || scan_ <= line_start_) return;
    const bool ascii_fits = scan_ - line_start_ <= kDisplayWidth && last_odd_ < static_cast<std::int64_t>(line_start_);
    if (find_ != nullptr && ascii_fits && candidate_ < scan_ && BytesHoldFind(line_start_, scan_))
      Stop(Position(line_start_, 0));
    else if (ascii_fits)
      r_.CountUnitLines(line_start_, 0, 1, Position(scan_, 0), tally_);
    else
      scan_ = CountConverted(line_start_);
  }

  // Whether the line from line_start_ to `at` may hold a find: a line of
  // printable ASCII is searched in its bytes (its display lines are parts
  // of it), as is one with tabs that fits unless the text has a space;
  // any other line is converted to be searched.
  bool MayHoldFind(std::uint64_t at, bool ascii, bool fits) const {
    if (ascii || (fits && !tabs_may_match_)) return candidate_ < at;
    return true;
  }

  // The next place from `from` on where the text matches in the bytes, or
  // none, searched as far as the bytes buffered reach; a match that may
  // run on past them is taken as one.
  void FindCandidate(std::uint64_t from) {
    from = std::max(from, line_start_);
    candidate_ = kNone;
    searched_to_ = data_end_;
    if (from >= data_end_) {
      searched_to_ = from;
      return;
    }
    const std::size_t size = static_cast<std::size_t>(data_end_ - from);
    const bool ends = r_.physical_end_ && data_end_ == r_.BytesRead();
    const LineFind::Hit hit = anywhere_->First(reinterpret_cast<const std::uint8_t*>(BytesAt(from)), size, 0, ends);
    if (hit.index < size) candidate_ = from + hit.index;
  }

  // Converts the line at `start` unit by unit and counts its display lines,
  // or, with a find, those before the first that holds one. Returns where
  // the next line starts.
  std::uint64_t CountConverted(std::uint64_t start) {
    if (find_ == nullptr) return r_.CountConvertedLine(start, tally_);
    for (std::uint64_t unit = start;;) {
      if (!r_.LoadUnit(unit)) return unit;
      std::size_t row = 0;
      while (row < r_.lines_.size() && !HoldsFind(r_.lines_[row])) ++row;
      const bool found = row < r_.lines_.size();
      r_.CountUnitLines(unit, 0, row, found ? Position(unit, row) : Position(r_.following_, 0), tally_);
      if (found) {
        Stop(Position(unit, row));
        return unit;
      }
      const bool cut = r_.following_ == unit + r_.lines_length_;
      unit = r_.following_;
      if (!cut) return unit;
    }
  }

  // Once the line that holds the place found is counted, the next place.
  void NextCandidate() {
    if (find_ != nullptr && candidate_ != kNone && candidate_ < line_start_) FindCandidate(line_start_);
  }

  bool BytesHoldFind(std::uint64_t from, std::uint64_t to) const {
    const auto size = static_cast<std::size_t>(to - from);
    return find_->First(reinterpret_cast<const std::uint8_t*>(BytesAt(from)), size, 0, true).index < size;
  }

  bool HoldsFind(const std::string& line) const {
    return find_->First(reinterpret_cast<const std::uint8_t*>(line.data()), line.size(), 0, true).index < line.size();
  }

  void Stop(std::uint64_t position) {
    stopped_ = true;
    stop_ = position;
  }

  const char* BytesAt(std::uint64_t offset) const { return r_.raw_.get() + (offset - r_.raw_start_); }

  PlainTextReader& r_;
  Tally tally_;
  std::uint64_t line_start_ = 0;
  std::uint64_t scan_ = 0;                      // the next byte to scan
  std::int64_t last_odd_ = -1;                  // the latest byte seen that is not printable ASCII
  std::uint64_t lf_skip_ = kNoLineFeedToSkip;   // an LF here ends no line: it follows a CR
  bool mark_at_line_start_ = false;             // the last mark is where line_start_ is
  std::int64_t due_ = INT64_MAX;                // the line count at which the next mark falls due
  std::uint64_t data_end_ = 0;                  // the end of the bytes buffered

  static constexpr std::uint64_t kNone = UINT64_MAX;
  const LineFind* const find_;
  std::optional<LineFind> anywhere_;  // the text, found in the bytes wherever it lies
  bool tabs_may_match_ = false;
  std::uint64_t candidate_ = kNone;   // where the text may be found next, in the bytes
  std::uint64_t searched_to_ = 0;     // the bytes before this hold no other place
  bool stopped_ = false;
  std::uint64_t stop_ = 0;            // the position of the display line with the find
};

// Marks for lines as short as this are reserved before a count: the pages
// of a large block take memory only once written, so the room costs nothing
// where lines are longer, and it spares the copies of a growing vector, which
// held the old and the new block at once (half as much again at the peak).
constexpr std::uint64_t kShortLine = 16;
constexpr std::uint64_t kMostMarksReserved = std::uint64_t{1} << 24;

void PlainTextReader::ReserveMarks(std::vector<std::uint64_t>& marks, std::int64_t step) const {
  struct stat st;
  if (step <= 0 || ::fstat(fd_, &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= unit_start_) return;
  const std::uint64_t more = (static_cast<std::uint64_t>(st.st_size) - unit_start_) / kShortLine /
                             static_cast<std::uint64_t>(step);
  const std::uint64_t wanted = std::min<std::uint64_t>(marks.size() + more + 1, kMostMarksReserved);
  if (wanted > marks.capacity()) marks.reserve(static_cast<std::size_t>(wanted));
}

std::int64_t PlainTextReader::SkipToEnd(std::int64_t lines_read, std::int64_t step,
                                        std::vector<std::uint64_t>& marks) {
  ReserveMarks(marks, step);
  return EndCount(*this, lines_read, step, marks).Run().lines;
}

LineSource::Skipped PlainTextReader::SkipLinesWithoutFind(const LineFind& find, std::int64_t lines_read,
                                                          std::int64_t step, std::vector<std::uint64_t>& marks) {
  ReserveMarks(marks, step);
  return EndCount(*this, lines_read, step, marks, &find).Run();
}

}  // namespace ph
