#include "text/text_file.h"

#include "text/line_count.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace ph {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// How many names in `dir` equal `base` but for case (0 when it cannot be
// read); `match` is the last of them. The entries are read into a buffer on
// the stack: opendir's 32 KB buffer grew the heap and closedir shrank it
// again, two more system calls and a page fault at every start.
int CaseMatches(const std::string& dir, const std::string& base, std::string& match) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_DIRECTORY);
  if (fd < 0) return 0;
  int matches = 0;
  alignas(dirent64) char entries[8192];
  ssize_t size;
  while ((size = ::getdents64(fd, entries, sizeof entries)) > 0) {
    for (ssize_t at = 0; at < size;) {
      const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
      if (::strcasecmp(entry->d_name, base.c_str()) == 0) {
        match = entry->d_name;
        ++matches;
      }
      at += entry->d_reclen;
    }
  }
  ::close(fd);
  return matches;
}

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

}  // namespace

std::string ResolveFileName(std::string_view name) {
  std::string given(name);
  if (given.empty() || Exists(given)) return given;
  auto slash = given.rfind('/');
  std::string dir = slash == std::string::npos ? "." : given.substr(0, slash);
  std::string base = slash == std::string::npos ? given : given.substr(slash + 1);
  if (base.empty()) return given;
  if (slash == 0) dir = "/";

  std::string match;
  if (CaseMatches(dir, base, match) != 1) return given;
  return slash == std::string::npos ? match : given.substr(0, slash + 1) + match;
}

TextFile::TextFile() : buffer_(new std::uint8_t[kBufferSize]) {}

TextFile::~TextFile() { Close(); }

int TextFile::Open(std::string_view name, bool regular_only) {
  Close();
  path_.clear();
  error_ = regular_only && name.empty() ? ENOENT : OpenPath(ResolveFileName(name), regular_only);
  return error_;
}

int TextFile::OpenDescriptor(int fd, std::string display_path) {
  Close();
  path_.clear();
  struct stat st;
  int e = 0;
  if (::fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_SET) != 0)
    e = errno;
  else if (!S_ISREG(st.st_mode))
    e = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
  if (e != 0) {
    ::close(fd);
    error_ = e;
    return e;
  }
  fd_ = fd;
  path_ = std::move(display_path);
  by_descriptor_ = true;
  regular_only_ = true;
  error_ = 0;
  ResetBuffer(0);
  return 0;
}

void TextFile::FailOpen(int error) {
  Close();
  path_.clear();
  error_ = error;
}

int TextFile::OpenCopyOf(const TextFile& other) {
  if (other.plain_) return OpenPlainText(other.path_);
  if (!other.by_descriptor_) return Open(other.path_, true);
  if (other.fd_ < 0) return EBADF;
  // A file without a name (an unnamed temporary file) is opened anew
  // through its descriptor's entry, which gives it an offset of its own.
  std::string entry = "/proc/self/fd/" + std::to_string(other.fd_);
  int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return error_ = errno;
  return OpenDescriptor(fd, other.path_);
}

int TextFile::OpenPlainText(std::string_view path) {
  if (int e = Open(path, true); e != 0) return e;
  // A position keeps the offset in the bits above the display line's index.
  struct stat st;
  if (::fstat(fd_, &st) == 0 && static_cast<std::uint64_t>(st.st_size) >> (64 - PlainTextReader::kIndexBits) != 0) {
    FailOpen(EFBIG);
    return EFBIG;
  }
  plain_ = std::make_unique<PlainTextReader>(fd_, error_, break_check_);
  return 0;
}

int TextFile::Reopen() {
  if (plain_) {
    plain_->Rewind();
    return error_;
  }
  if (by_descriptor_) {
    if (fd_ < 0) return EBADF;
    error_ = 0;
    if (::lseek(fd_, 0, SEEK_SET) != 0) return error_ = errno;
    ResetBuffer(0);
    return 0;
  }
  if (path_.empty()) return ENOENT;
  std::string path = path_;
  Close();
  error_ = OpenPath(path, regular_only_);
  return error_;
}

// Non-blocking, so that opening a FIFO cannot hang; switched back once the
// file is known to be one that may be read.
int TextFile::OpenPath(const std::string& path, bool regular_only) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st;
  int e = ::fstat(fd, &st) != 0 ? errno : 0;
  if (e == 0 && regular_only && !S_ISREG(st.st_mode)) e = S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile;
  if (e != 0) {
    ::close(fd);
    return e;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  path_ = path;
  regular_only_ = regular_only;
  error_ = 0;
  ResetBuffer(0);
  return 0;
}

int TextFile::Close() {
  by_descriptor_ = false;
  plain_.reset();
  if (fd_ < 0) return 0;
  int result = ::close(fd_) == 0 ? 0 : errno;
  fd_ = -1;
  ResetBuffer(0);
  return result;
}

void TextFile::ResetBuffer(std::uint64_t start) {
  buffer_start_ = start;
  pos_ = end_ = next_ctrl_z_ = 0;
  physical_end_ = false;
  text_ended_ = false;
}

bool TextFile::Fill(ReadFor purpose) {
  if (pos_ < end_) return true;
  if (fd_ < 0 || physical_end_ || error_ != 0) return false;
  const std::size_t n = ReadBufferAt(0, purpose == ReadFor::kCount ? kBufferSize : kLineReadSize);
  buffer_start_ += end_;
  pos_ = end_ = 0;
  if (n == 0) return false;
  end_ = n;
  next_ctrl_z_ = end_;
  if (purpose == ReadFor::kLines) {
    const void* z = std::memchr(buffer_.get(), kCtrlZ, end_);
    if (z != nullptr) next_ctrl_z_ = static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - buffer_.get());
  }
  return true;
}

bool TextFile::SlowEof() {
  if (plain_) return plain_->Eof();
  if (error_ != 0) return false;
  if (text_ended_) return true;
  if (!Fill()) return error_ == 0;
  return buffer_[pos_] == kCtrlZ;
}

std::size_t TextFile::ReadLine(std::uint8_t* dest, std::size_t capacity) {
  if (plain_) return plain_->ReadLine(dest, capacity);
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

// Counts line ends a buffer at a time with the bulk scanner, which finds a
// Ctrl-Z and places the CRs where marks fall due in the same pass. What
// follows the last CR decides whether an unended last line remains. With a
// `find`, each buffer is counted only up to the first find in it; a find
// that may run on into the next bytes is decided once they are read in
// after the bytes not yet counted.
TextFile::Skipped TextFile::SkipLines(const LineFind* find, std::int64_t lines_read, std::int64_t step,
                                      std::vector<std::uint64_t>& marks) {
  if (plain_) {
    if (find != nullptr) return {0, true};  // a converted text is not made of the bytes read
    return {plain_->SkipToEnd(lines_read, step, marks), false};
  }
  if (error_ != 0 || text_ended_) return {};
  ReserveMarks(fd_, Tell(), step, marks);
  const line_count::Scanner scan = line_count::BestScanner();
  struct Skip {
    TextFile& file;
    std::vector<std::uint64_t>& marks;
    std::int64_t count = 0;
    std::int64_t due;                // the count at which the next mark falls due
    std::uint64_t line_start;        // where the line after the last counted one starts
    bool lf_may_follow = false;      // line_start sits where the LF of a CR LF may be
    bool mark_follows_line_start = false;
    std::size_t last_marked = SIZE_MAX;  // buffer index of the CR of the last mark placed in this buffer

    // cr: index of a CR before any Ctrl-Z; the byte after it is no Ctrl-Z's
    // successor, so it is an LF of the line end or not, whatever follows.
    std::uint64_t StartAfter(std::size_t cr, bool& at_buffer_end) const {
      std::uint64_t start = file.buffer_start_ + cr + 1;
      at_buffer_end = cr + 1 == file.end_;
      if (cr + 1 < file.end_ && file.buffer_[cr + 1] == kLF) ++start;
      return start;
    }
    static void Mark(void* context, std::size_t line_end) {
      Skip& skip = *static_cast<Skip*>(context);
      const std::size_t cr = skip.file.pos_ + line_end;
      bool at_buffer_end;
      skip.marks.push_back(skip.StartAfter(cr, at_buffer_end));
      skip.last_marked = cr;
    }
  };
  const std::int64_t first_due = static_cast<std::int64_t>(marks.size()) * step;
  Skip skip{*this, marks, 0, first_due > lines_read ? first_due - lines_read : line_count::kNoMark, Tell()};

  // The buffers are read without Fill's own search for a Ctrl-Z: the scan
  // finds it.
  bool stopped = false;
  while (!stopped && !text_ended_ && Fill(ReadFor::kCount)) {
    const std::uint8_t* base = buffer_.get();
    if (skip.lf_may_follow && base[pos_] == kLF) {
      ++skip.line_start;
      if (skip.mark_follows_line_start) marks.back() = skip.line_start;
    }
    skip.lf_may_follow = skip.mark_follows_line_start = false;
    skip.last_marked = SIZE_MAX;
    std::size_t size = end_ - pos_;
    bool undecided = false;
    if (find != nullptr) {
      const auto line_start = static_cast<std::ptrdiff_t>(skip.line_start - Tell());
      const LineFind::Hit hit = find->First(base + pos_, size, line_start, physical_end_);
      if (hit.index < size) {
        size = hit.index;
        stopped = hit.decided;
        undecided = !hit.decided;
      }
    }
    const std::int64_t due = skip.due == line_count::kNoMark ? line_count::kNoMark : skip.due - skip.count;
    const line_count::Scan bulk = scan(base + pos_, size, due, step, &Skip::Mark, &skip);
    if (skip.due != line_count::kNoMark && bulk.line_ends >= due)
      skip.due += ((bulk.line_ends - due) / step + 1) * step;
    skip.count += bulk.line_ends;
    if (bulk.line_ends > 0) {
      const std::size_t cr = pos_ + bulk.last_line_end;
      skip.line_start = skip.StartAfter(cr, skip.lf_may_follow);
      skip.mark_follows_line_start = skip.lf_may_follow && skip.last_marked == cr;
    }
    pos_ += bulk.consumed;
    text_ended_ = bulk.text_ended;
    // A find that may run on past the buffer is decided with the bytes that
    // follow, or where the file ends.
    if (undecided && !text_ended_ && !ReadMoreAfterRest() && error_ != 0) break;
  }
  if (text_ended_) next_ctrl_z_ = pos_;
  if (stopped && !text_ended_) {
    const void* z = std::memchr(buffer_.get() + pos_, kCtrlZ, end_ - pos_);
    next_ctrl_z_ = z ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(z) - buffer_.get()) : end_;
    return {skip.count, true};
  }
  if (error_ != 0) return {skip.count, false};
  if (Tell() > skip.line_start && ++skip.count == skip.due) marks.push_back(Tell());  // a last line without a line end
  return {skip.count, false};
}

bool TextFile::ReadMoreAfterRest() {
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

std::size_t TextFile::ReadBufferAt(std::size_t at, std::size_t size) {
  const ssize_t n = ReadAnsweringBreak(fd_, buffer_.get() + at, size, break_check_);
  if (n < 0) error_ = errno;
  if (n == 0) physical_end_ = true;
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

bool TextFile::ShrankUnderReader() const {
  struct stat st;
  if (fd_ < 0 || ::fstat(fd_, &st) != 0) return false;
  return static_cast<std::uint64_t>(st.st_size) < (plain_ ? plain_->BytesRead() : buffer_start_ + end_);
}

void TextFile::Seek(std::uint64_t offset) {
  if (plain_) {
    plain_->Seek(offset);
    return;
  }
  if (fd_ < 0) return;
  error_ = 0;
  text_ended_ = false;
  if (offset >= buffer_start_ && offset < buffer_start_ + end_) {
    pos_ = static_cast<std::size_t>(offset - buffer_start_);
    const void* z = std::memchr(buffer_.get() + pos_, kCtrlZ, end_ - pos_);
    next_ctrl_z_ = z ? static_cast<const std::uint8_t*>(z) - buffer_.get() : end_;
    return;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error_ = errno;
    return;
  }
  ResetBuffer(offset);
}

}  // namespace ph
