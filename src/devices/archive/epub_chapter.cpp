/*
 * Turns the XHTML documents of a chapter into length-prefixed lines and serves them to readers by
 * byte offset. A reader asks the shared Spool to reach an offset; the spool feeds the parser one
 * block at a time, part after part, until enough lines exist or the text has ended. New bytes wait
 * in `tail_` and then move to the temporary file, with `flushed_` marking the border. A reader
 * must have the spool reach an offset before fetching bytes there. A failed conversion is handed
 * out only after the lines made before it.
 */
#include "devices/archive/epub_chapter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "devices/archive/xhtml_reader.h"
#include "text/made_book.h"

namespace ph::epub {
namespace {

constexpr std::size_t kInputBlock = 64 * 1024;
constexpr std::size_t kSpoolFlush = 256 * 1024;
constexpr std::size_t kReadBuffer = 64 * 1024;
// SkipToEnd asks for this much at once, so that a whole record is in the buffer wherever it
// starts.
constexpr std::size_t kLongestRecord = 1 + kDisplayWidth;  // a length byte and the line

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// The converted lines of one chapter, shared by every reader of it, and
// the conversion that makes more of them on demand.
class Spool {
 public:
  // Keeps a reference to `zip`, which must outlive the spool, and takes over `fd`, closed by the
  // destructor. `losses_` has to stay declared before `lines_`, which is built with its pointer.
  Spool(const Zip& zip, std::vector<Part> parts, int fd, std::shared_ptr<ConvertStats> losses)
      : zip_(zip),
        parts_(std::move(parts)),
        fd_(fd),
        losses_(std::move(losses)),
        lines_([this](std::string_view line) { Append(line); }, losses_.get()) {}
  ~Spool() { ::close(fd_); }
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Converts on until the spool holds more than `offset` bytes or the text
  // has ended; false in the second case.
  bool Reach(std::uint64_t offset, BreakCheck* breaks) {
    while (size_ <= offset && !done_) {
      if (breaks != nullptr && breaks->BreakPending()) breaks->StopIfBreakRequested();
      Step();
    }
    return size_ > offset;
  }
  std::uint64_t Size() const { return size_; }
  int Error() const { return error_; }

  // Copies `size` bytes from `offset` (all of them made already).
  bool Read(std::uint64_t offset, std::uint8_t* dest, std::size_t size) const {
    // A read may straddle the file and the memory. With `flushed_` at 300000, 30 bytes from 299990
    // take 10 from the file and then 20 from the start of `tail_`.
    if (offset < flushed_) {
      std::size_t from_file = static_cast<std::size_t>(std::min<std::uint64_t>(size, flushed_ - offset));
      std::size_t done = 0;
      while (done < from_file) {
        ssize_t n = ::pread(fd_, dest + done, from_file - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
      }
      dest += from_file;
      offset += from_file;
      size -= from_file;
    }
    if (size > 0) std::memcpy(dest, tail_.data() + (offset - flushed_), size);
    return true;
  }

 private:
  // One block of input through the parser, or the move to the next part.
  void Step() {
    if (!reader_ && !BeginPart()) return;
    char block[kInputBlock];
    int error = 0;
    long n = stream_->Read(block, sizeof block, error);
    if (n < 0) {
      Fail(error);
      return;
    }
    // A false from Feed ends the part before its document does: the rest stays unread and Finish
    // is not called. The next Step opens the following part.
    bool more = n > 0 && reader_->Feed(std::string_view(block, static_cast<std::size_t>(n)));
    if (n == 0) reader_->Finish();
    if (n == 0 || !more) {
      reader_.reset();
      stream_.reset();
      ++part_;
    }
  }

  bool BeginPart() {
    // One `lines_` serves the parts in turn, so it is finished only here, after the last of them,
    // or in Fail.
    if (part_ == parts_.size()) {
      lines_.Finish();
      Flush();
      done_ = true;
      return false;
    }
    const Part& part = parts_[part_];
    const Zip::Member* member = zip_.Find(part.path);
    int error = ENOENT;
    if (member != nullptr) stream_ = zip_.OpenStream(*member, ChapterSource::kDocumentLimit, error);
    if (!stream_) {
      Fail(error);
      return false;
    }
    reader_ = XhtmlReader::Make(lines_, part.from, part.until);
    if (!reader_) {
      Fail(ELIBACC);
      return false;
    }
    return true;
  }

  // Finishes the lines first, so that text converted before the failure can still be read. `done_`
  // keeps Reach from trying again.
  void Fail(int error) {
    lines_.Finish();
    Flush();
    error_ = error;
    done_ = true;
    reader_.reset();
    stream_.reset();
  }

  void Append(std::string_view line) {
    // The length has one byte, so a line may hold at most 255 bytes; a longer one would put the
    // following records out of step. A line of 5 bytes adds 6 to `size_`, an empty one adds 1.
    tail_ += static_cast<char>(line.size());
    tail_.append(line);
    size_ += 1 + line.size();
    if (tail_.size() >= kSpoolFlush) Flush();
  }

  void Flush() {
    if (tail_.empty()) return;
    if (!WriteAll(fd_, tail_.data(), tail_.size())) {
      // The lines stay in memory rather than being lost.
      if (error_ == 0) error_ = errno != 0 ? errno : EIO;
      return;
    }
    flushed_ += tail_.size();
    tail_.clear();
  }

  const Zip& zip_;
  std::vector<Part> parts_;
  int fd_;
  std::shared_ptr<ConvertStats> losses_;
  DocumentLines lines_;
  std::size_t part_ = 0;
  std::unique_ptr<Zip::Stream> stream_;
  std::unique_ptr<XhtmlReader> reader_;
  std::string tail_;             // made, not yet in the file
  std::uint64_t flushed_ = 0;    // bytes in the file
  std::uint64_t size_ = 0;       // bytes made
  bool done_ = false;
  int error_ = 0;
};

int ChapterSource::Open(const Zip& zip, std::vector<Part> parts, const std::string& temp_dir,
                        std::shared_ptr<ConvertStats> losses, std::unique_ptr<ChapterSource>& source) {
  // Looks up every part before converting, so that a missing or oversized later document fails the
  // opening and not the middle of the reading.
  for (const Part& part : parts) {
    const Zip::Member* member = zip.Find(part.path);
    if (member == nullptr) return ENOENT;
    if (!member->regular) return EISDIR;
    if (member->size > 0 && static_cast<std::uint64_t>(member->size) > kDocumentLimit) return EFBIG;
  }
  int fd = MakeUnnamedFile(temp_dir);
  if (fd < 0) return errno;
  losses->Reset();
  auto spool = std::make_shared<Spool>(zip, std::move(parts), fd, std::move(losses));
  // The first lines now, so that a document that cannot be read at all is
  // told as the chapter opens.
  spool->Reach(0, nullptr);
  // An error after some lines does not fail the opening; HaveLine reports it once those lines are
  // read.
  if (spool->Size() == 0 && spool->Error() != 0) return spool->Error();
  source = std::make_unique<ChapterSource>(std::move(spool));
  return 0;
}

ChapterSource::ChapterSource(std::shared_ptr<Spool> spool)
    : spool_(std::move(spool)), buffer_(new std::uint8_t[kReadBuffer]) {}

ChapterSource::~ChapterSource() = default;


bool ChapterSource::HaveLine() {
  if (spool_->Reach(position_, break_check_)) return true;
  // Seek clears `error_` but not `told_error_`, so a failure already handed out reads as a plain
  // end of text afterwards.
  if (spool_->Error() != 0 && !told_error_ && error_ == 0) {
    told_error_ = true;
    error_ = spool_->Error();
  }
  return false;
}

// The pointer returned holds until the next call, which may refill the buffer from `offset` on.
// After a failed refill the length is 0, so stale bytes are not served.
const std::uint8_t* ChapterSource::Fetch(std::uint64_t offset, std::size_t size) {
  if (offset < buffer_start_ || offset + size > buffer_start_ + buffer_length_) {
    std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBuffer, spool_->Size() - offset));
    if (length < size || !spool_->Read(offset, buffer_.get(), length)) {
      buffer_length_ = 0;
      return nullptr;
    }
    buffer_start_ = offset;
    buffer_length_ = length;
  }
  return buffer_.get() + (offset - buffer_start_);
}

bool ChapterSource::Eof() {
  if (error_ != 0) return false;
  return !HaveLine() && error_ == 0;
}

std::size_t ChapterSource::ReadLine(std::uint8_t* dest, std::size_t capacity) {
  if (error_ != 0 || !HaveLine()) return 0;
  const std::uint8_t* record = Fetch(position_, 1);
  std::size_t length = record != nullptr ? record[0] : 0;
  // The second Fetch may move the buffer, so `record` is taken anew. With bytes 0 to 65535
  // buffered, an 80-byte line at 65500 needs bytes up to 65580, and the refill starts at 65500.
  if (record == nullptr || (record = Fetch(position_, 1 + length)) == nullptr) {
    error_ = EIO;
    return 0;
  }
  // Passes the whole record even when `capacity` cuts the line, so that the next read starts at a
  // length byte.
  position_ += 1 + length;
  std::size_t kept = std::min(length, capacity);
  if (dest != nullptr && kept > 0) std::memcpy(dest, record + 1, kept);
  return kept;
}

// Converts the rest, then walks the records without copying a line.
std::int64_t ChapterSource::SkipToEnd(std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks) {
  if (error_ != 0) return 0;
  // An offset no spool grows to, so Reach runs until the conversion is done.
  spool_->Reach(UINT64_MAX - 1, break_check_);
  std::int64_t line = lines_read;
  const std::uint64_t end = spool_->Size();
  while (position_ < end) {
    std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kReadBuffer, end - position_));
    const std::uint8_t* block = Fetch(position_, std::min(want, kLongestRecord));
    if (block == nullptr) {
      error_ = EIO;
      break;
    }
    std::size_t available = static_cast<std::size_t>(buffer_start_ + buffer_length_ - position_);
    std::size_t at = 0;
    // Takes only records that lie wholly in the buffer. With 100 bytes available and a length of
    // 50 at 60, the record would end at 111, so the next Fetch starts there.
    while (at < available && at + 1 + block[at] <= available) {
      at += 1 + block[at];
      ++line;
      if (step > 0 && line % step == 0 && static_cast<std::int64_t>(marks.size()) == line / step)
        marks.push_back(position_ + at);
    }
    if (at == 0) {
      error_ = EIO;
      break;
    }
    position_ += at;
    if (break_check_ != nullptr && break_check_->BreakPending()) break_check_->StopIfBreakRequested();
  }
  HaveLine();  // hands out a failure of the conversion
  return line - lines_read;
}

// The copy shares the spool, so no line is converted twice, but it has its own position, buffer
// and report of a failure.
LineSource::Opened ChapterSource::Copy() const { return {std::make_unique<ChapterSource>(spool_), 0}; }

}  // namespace ph::epub
