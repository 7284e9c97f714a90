#include "text/book_text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "core/break_check.h"
#include "text/file_open.h"
#include "text/line_count.h"

namespace ph {
namespace {

using blocks::kBlockSize;

// Room for the marks that the file's bytes after `from` can hold, as each
// line is at least its CR, up to a bound. Grown a doubling at a time, a list
// of the marks of a chapter of short lines is copied again and again, and
// each of its pages is touched twice; that costs more than the counting.
// Room reserved and never written costs nothing.
void ReserveMarks(int fd, std::uint64_t from, std::int64_t step, std::vector<std::uint64_t>& marks) {
  constexpr std::uint64_t kMostMarksReserved = std::uint64_t{1} << 22;
  struct stat st{};
  if (step <= 0 || ::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) <= from) return;
  const std::uint64_t room = (static_cast<std::uint64_t>(st.st_size) - from) / static_cast<std::uint64_t>(step) + 1;
  const std::size_t wanted = marks.size() + static_cast<std::size_t>(std::min(room, kMostMarksReserved));
  if (wanted <= marks.capacity()) return;
  try {
    // At least half as much again, as growth would: a later skip from
    // further on may want a mark more than this one, and each search skips.
    marks.reserve(std::max(wanted, marks.capacity() + marks.capacity() / 2));
  } catch (const std::bad_alloc&) {
    // Only a saving: the list grows as it must.
  }
}

// Bit i: byte i of the block at `block` is a CR / an LF.
void LineEndMasks(const std::uint8_t* block, blocks::BlockMask& crs, blocks::BlockMask& lfs) {
  crs = lfs = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8(static_cast<char>(BookTextReader::kCR));
  const __m128i lf = _mm_set1_epi8(static_cast<char>(BookTextReader::kLF));
  constexpr int kParts = kBlockSize / 16;
  for (int part = kParts - 1; part >= 0; --part) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
    crs = crs << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
    lfs = lfs << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
  }
#else
  for (std::size_t i = 0; i < kBlockSize; ++i) {
    crs |= static_cast<blocks::BlockMask>(block[i] == BookTextReader::kCR) << i;
    lfs |= static_cast<blocks::BlockMask>(block[i] == BookTextReader::kLF) << i;
  }
#endif
}

}  // namespace

BookTextReader::BookTextReader(int fd, std::string path, Origin origin, bool regular_only)
    : fd_(fd),
      path_(std::move(path)),
      origin_(origin),
      regular_only_(regular_only),
      buffer_(new std::uint8_t[kBufferSize]) {}

BookTextReader::~BookTextReader() { Close(); }

int BookTextReader::Close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  ResetBuffer(0);
  return result;
}

int BookTextReader::Rewind() {
  if (origin_ == Origin::kDescriptor) {
    if (fd_ < 0) return EBADF;
    error_ = 0;
    if (::lseek(fd_, 0, SEEK_SET) != 0) return error_ = errno;
    ResetBuffer(0);
    return 0;
  }
  // By name: the file may have been replaced since; a failure leaves
  // nothing open and the error pending, so the text ends there.
  Close();
  int fd = -1;
  error_ = OpenForReading(path_, regular_only_, fd);
  if (error_ == 0) fd_ = fd;
  return error_;
}

LineSource::Opened BookTextReader::Copy() const {
  int fd = -1;
  int e = 0;
  if (origin_ == Origin::kDescriptor) {
    if (fd_ < 0) return {nullptr, EBADF};
    // A file without a name (an unnamed temporary file) is opened anew
    // through its descriptor's entry, which gives it an offset of its own.
    const std::string entry = "/proc/self/fd/" + std::to_string(fd_);
    fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {nullptr, errno};
  } else if ((e = OpenForReading(path_, true, fd)) != 0) {
    return {nullptr, e};
  }
  auto copy = std::make_unique<BookTextReader>(fd, path_, origin_, true);
  copy->WatchBreaks(break_check_);
  copy->ReadWhileGrowing(growing_);
  return {std::move(copy), 0};
}

void BookTextReader::ResetBuffer(std::uint64_t start) {
  buffer_start_ = start;
  pos_ = end_ = next_ctrl_z_ = 0;
  physical_end_ = false;
  text_ended_ = false;
}

void BookTextReader::FindNextCtrlZ() {
  const void* z = std::memchr(buffer_.get() + pos_, kCtrlZ, end_ - pos_);
  next_ctrl_z_ = z ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - buffer_.get()) : end_;
}

bool BookTextReader::Fill(ReadFor purpose) {
  if (pos_ < end_) return true;
  if (fd_ < 0 || physical_end_ || error_ != 0) return false;
  const std::size_t n = ReadBufferAt(0, purpose == ReadFor::kCount ? kBufferSize : kLineReadSize);
  buffer_start_ += end_;
  pos_ = end_ = 0;
  if (n == 0) return false;
  end_ = n;
  next_ctrl_z_ = end_;
  if (purpose == ReadFor::kLines) FindNextCtrlZ();
  return true;
}

bool BookTextReader::SlowEof() {
  if (error_ != 0) return false;
  if (text_ended_) return true;
  if (!Fill()) return error_ == 0;
  return buffer_[pos_] == kCtrlZ;
}

std::size_t BookTextReader::ReadLineSlow(std::uint8_t* dest, std::size_t capacity) {
  std::size_t length = 0;
  if (error_ != 0 || text_ended_) return 0;
  while (Fill()) {
    const std::uint8_t* base = buffer_.get();
    std::size_t limit = next_ctrl_z_;  // never beyond the first Ctrl-Z
    std::size_t stop = static_cast<std::size_t>(FindCarriageReturn(base + pos_, base + limit) - base);
    std::size_t take = std::min(stop - pos_, capacity - length);
    if (take > 0) {
      std::memcpy(dest + length, base + pos_, take);
      length += take;
    }
    pos_ = stop;
    if (stop == end_) continue;  // the line goes on in the next block
    if (base[pos_] == kCtrlZ) {
      text_ended_ = true;
      break;
    }
    ++pos_;  // the CR
    if (Fill() && buffer_[pos_] == kLF) ++pos_;
    break;
  }
  return error_ != 0 ? 0 : length;
}

// Whole windows of short lines are read this way without a call and its end
// tests per line: the CRs and LFs of a block are found once for all the
// lines that end in it.
std::size_t BookTextReader::ReadLinesInBuffer(WindowLine* lines, std::size_t count) {
  constexpr std::size_t N = WindowLine::kCapacity;
  if (error_ != 0 || text_ended_) return 0;
  const std::uint8_t* const base = buffer_.get();
  const std::uint8_t* const limit = base + next_ctrl_z_;
  const std::uint8_t* const end = base + end_;
  const std::uint8_t* at = base + pos_;
  // The CRs (before `limit`) and LFs of the block at `block`.
  const std::uint8_t* block = at;
  blocks::BlockMask crs = 0;
  blocks::BlockMask lfs = 0;
  std::size_t n = 0;
  for (; n < count && at < limit && static_cast<std::size_t>(end - at) > N; ++n) {
    std::size_t offset = static_cast<std::size_t>(at - block);
    blocks::BlockMask ahead = offset < kBlockSize ? crs >> offset : 0;
    if (ahead == 0) {  // no CR left in the block: the next one
      if (static_cast<std::size_t>(end - at) < kBlockSize) break;
      block = at;
      offset = 0;
      LineEndMasks(block, crs, lfs);
      crs &= blocks::FirstBytes(static_cast<std::size_t>(limit - block));
      ahead = crs;
    }
    const std::uint8_t* cr;
    if (ahead != 0) {
      cr = at + blocks::FirstIndex(ahead);
    } else {  // a line longer than the block
      cr = FindCarriageReturn(at, limit);
      if (cr >= limit) break;
    }
    if (cr + 1 >= end) break;
    std::size_t length = static_cast<std::size_t>(cr - at);
    if (length > N) length = N;
    CopyBlocks<N>(lines[n].MutableData(), at, length);
    lines[n].SetLength(length);
    const std::size_t after = static_cast<std::size_t>(cr + 1 - block);
    at = cr + 1;
    if (after < kBlockSize ? (lfs >> after & 1) != 0 : *at == kLF) ++at;
  }
  pos_ = static_cast<std::size_t>(at - base);
  return n;
}

// A count of the lines to the end of the text, or to the first find, a
// buffer at a time with the bulk scanner, which finds a Ctrl-Z and places
// the CRs where marks fall due in the same pass. What follows the last CR
// decides whether an unended last line remains. With a find, each buffer is
// counted only up to the first find in it; a find that may run on into the
// next bytes is decided once they are read in after the bytes not yet
// counted.
class BookTextReader::Count {
 public:
  Count(BookTextReader& file, const LineFind* find, std::int64_t lines_read, std::int64_t step,
        std::vector<std::uint64_t>& marks)
      : file_(file), find_(find), step_(step), marks_(marks), line_start_(file.Tell()) {
    const std::int64_t first_due = static_cast<std::int64_t>(marks.size()) * step;
    due_ = first_due > lines_read ? first_due - lines_read : line_count::kNoMark;
  }

  Skipped Run() {
    // The buffers are read without Fill's own search for a Ctrl-Z: the scan
    // finds it.
    while (!stopped_ && !file_.text_ended_ && file_.Fill(ReadFor::kCount)) {
      TakeCarriedLineFeed();
      bool undecided = false;
      CountBytes(BytesBeforeFind(undecided));
      // A find that may run on past the buffer is decided with the bytes
      // that follow, or where the file ends.
      if (undecided && !file_.text_ended_ && !file_.ReadMoreAfterRest() && file_.error_ != 0) break;
    }
    return Finish();
  }

 private:
  // The byte that starts a new buffer may be the LF of the last CR counted.
  void TakeCarriedLineFeed() {
    if (lf_may_follow_ && file_.buffer_[file_.pos_] == kLF) {
      ++line_start_;
      if (mark_follows_line_start_) marks_.back() = line_start_;
    }
    lf_may_follow_ = mark_follows_line_start_ = false;
    last_marked_ = SIZE_MAX;
  }

  // The bytes of the buffer before the first find in it (all of them
  // without one). `undecided`: the find needs bytes that are not read yet.
  std::size_t BytesBeforeFind(bool& undecided) {
    const std::size_t size = file_.end_ - file_.pos_;
    undecided = false;
    if (find_ == nullptr) return size;
    const auto line_start = static_cast<std::ptrdiff_t>(line_start_ - file_.Tell());
    const LineFind::Hit hit = find_->First(file_.buffer_.get() + file_.pos_, size, line_start, file_.physical_end_);
    if (hit.index >= size) return size;
    stopped_ = hit.decided;
    undecided = !hit.decided;
    return hit.index;
  }

  // Counts the CRs of the next `size` bytes, noting the marks that fall due.
  void CountBytes(std::size_t size) {
    const std::int64_t due = due_ == line_count::kNoMark ? line_count::kNoMark : due_ - count_;
    const line_count::Scan bulk = scan_(file_.buffer_.get() + file_.pos_, size, due, step_, &Count::Mark, this);
    if (due_ != line_count::kNoMark && bulk.line_ends >= due) due_ += ((bulk.line_ends - due) / step_ + 1) * step_;
    count_ += bulk.line_ends;
    if (bulk.line_ends > 0) {
      const std::size_t cr = file_.pos_ + bulk.last_line_end;
      line_start_ = StartAfter(cr, lf_may_follow_);
      mark_follows_line_start_ = lf_may_follow_ && last_marked_ == cr;
    }
    file_.pos_ += bulk.consumed;
    file_.text_ended_ = bulk.text_ended;
  }

  Skipped Finish() {
    if (file_.text_ended_) file_.next_ctrl_z_ = file_.pos_;
    if (stopped_ && !file_.text_ended_) {
      file_.FindNextCtrlZ();
      return {count_, true, line_start_};
    }
    if (file_.error_ != 0) return {count_, false};
    if (file_.Tell() > line_start_ && ++count_ == due_) marks_.push_back(file_.Tell());  // a last line without a line end
    return {count_, false};
  }

  // cr: index of a CR before any Ctrl-Z; the byte after it is no Ctrl-Z's
  // successor, so it is an LF of the line end or not, whatever follows.
  std::uint64_t StartAfter(std::size_t cr, bool& at_buffer_end) const {
    std::uint64_t start = file_.buffer_start_ + cr + 1;
    at_buffer_end = cr + 1 == file_.end_;
    if (cr + 1 < file_.end_ && file_.buffer_[cr + 1] == kLF) ++start;
    return start;
  }

  static void Mark(void* context, std::size_t line_end) {
    Count& count = *static_cast<Count*>(context);
    const std::size_t cr = count.file_.pos_ + line_end;
    bool at_buffer_end;
    count.marks_.push_back(count.StartAfter(cr, at_buffer_end));
    count.last_marked_ = cr;
  }

  BookTextReader& file_;
  const LineFind* const find_;
  const std::int64_t step_;
  std::vector<std::uint64_t>& marks_;
  const line_count::Scanner scan_ = line_count::BestScanner();
  std::int64_t count_ = 0;
  std::int64_t due_;                  // the count at which the next mark falls due
  std::uint64_t line_start_;          // where the line after the last counted one starts
  bool lf_may_follow_ = false;        // line_start_ sits where the LF of a CR LF may be
  bool mark_follows_line_start_ = false;
  std::size_t last_marked_ = SIZE_MAX;  // buffer index of the CR of the last mark placed in this buffer
  bool stopped_ = false;
};

LineSource::Skipped BookTextReader::SkipLines(const LineFind* find, std::int64_t lines_read, std::int64_t step,
                                              std::vector<std::uint64_t>& marks) {
  if (error_ != 0 || text_ended_) return {};
  ReserveMarks(fd_, Tell(), step, marks);
  return Count(*this, find, lines_read, step, marks).Run();
}

bool BookTextReader::ReadMoreAfterRest() {
  if (fd_ < 0 || physical_end_ || error_ != 0) return false;
  const std::size_t rest = end_ - pos_;
  std::memmove(buffer_.get(), buffer_.get() + pos_, rest);
  buffer_start_ += pos_;
  pos_ = 0;
  end_ = next_ctrl_z_ = rest;
  const std::size_t n = ReadBufferAt(rest, kBufferSize - rest);
  if (n == 0) return false;
  end_ = next_ctrl_z_ = rest + n;
  return true;
}

std::size_t BookTextReader::ReadBufferAt(std::size_t at, std::size_t size) {
  int growth_error = 0;
  if (growing_ != nullptr) {
    const off_t offset = ::lseek(fd_, 0, SEEK_CUR);
    if (offset >= 0) growth_error = growing_->GrowTo(static_cast<std::uint64_t>(offset) + size);
  }
  const ssize_t n = ReadAnsweringBreak(fd_, buffer_.get() + at, size, break_check_);
  if (n < 0) error_ = errno;
  if (n == 0 && growth_error != 0) error_ = growth_error;  // the file ends early, and says why
  if (n == 0 && error_ == 0) physical_end_ = true;
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool BookTextReader::ShrankUnderReader() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_size) < buffer_start_ + end_;
}

void BookTextReader::Seek(std::uint64_t offset) {
  if (fd_ < 0) return;
  error_ = 0;
  text_ended_ = false;
  if (offset >= buffer_start_ && offset < buffer_start_ + end_) {
    pos_ = static_cast<std::size_t>(offset - buffer_start_);
    FindNextCtrlZ();
    return;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error_ = errno;
    return;
  }
  ResetBuffer(offset);
}

}  // namespace ph
