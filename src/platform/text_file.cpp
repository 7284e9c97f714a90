#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace ph {
namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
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

  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return given;
  std::string match;
  int matches = 0;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, base.c_str()) == 0) {
      match = e->d_name;
      ++matches;
    }
  }
  ::closedir(d);
  if (matches != 1) return given;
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

bool TextFile::Fill() {
  if (pos_ < end_) return true;
  if (fd_ < 0 || physical_end_ || error_ != 0) return false;
  ssize_t n;
  do {
    // A break signal interrupts the read; the check then ends the program.
    if (break_check_ != nullptr) break_check_->StopIfBreakRequested();
    n = ::read(fd_, buffer_.get(), kBufferSize);
  } while (n < 0 && errno == EINTR);
  buffer_start_ += end_;
  pos_ = end_ = 0;
  if (n < 0) {
    error_ = errno;
    return false;
  }
  if (n == 0) {
    physical_end_ = true;
    return false;
  }
  end_ = static_cast<std::size_t>(n);
  const void* z = std::memchr(buffer_.get(), kCtrlZ, end_);
  next_ctrl_z_ = z ? static_cast<const std::uint8_t*>(z) - buffer_.get() : end_;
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

namespace {

constexpr std::size_t kBlock = 64;

// Bit i set when block[i] is a CR, for the first `size` (at most 64) bytes.
std::uint64_t CarriageReturnMask(const std::uint8_t* block, std::size_t size) {
#if defined(__SSE2__)
  if (size == kBlock) {
    const __m128i cr = _mm_set1_epi8(static_cast<char>(TextFile::kCR));
    std::uint64_t mask = 0;
    for (int part = 3; part >= 0; --part) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
      mask = mask << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
    }
    return mask;
  }
#endif
  std::uint64_t mask = 0;
  for (std::size_t i = 0; i < size; ++i)
    if (block[i] == TextFile::kCR) mask |= std::uint64_t{1} << i;
  return mask;
}

// The machine's baseline has no popcount instruction; the library's
// fallback is a call per mask, this is a handful of operations.
int CountBits(std::uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555ULL);
  x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
  x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((x * 0x0101010101010101ULL) >> 56);
}

}  // namespace

// Counts line ends in 64-byte blocks; only the block where a mark falls due
// is looked at CR by CR. What follows the last CR decides whether an
// unended last line remains.
std::int64_t TextFile::SkipToEnd(std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks) {
  if (plain_) return plain_->SkipToEnd(lines_read, step, marks);
  if (error_ != 0 || text_ended_) return 0;
  constexpr std::int64_t kNever = INT64_MAX;
  auto next_due = [&]() -> std::int64_t {  // lines to count until the next mark
    std::int64_t line = static_cast<std::int64_t>(marks.size()) * step;
    return line > lines_read ? line - lines_read : kNever;
  };
  std::int64_t count = 0;
  std::int64_t due = next_due();
  std::uint64_t line_start = Tell();  // where the line after the last counted one starts
  bool lf_may_follow = false;         // line_start sits where the LF of a CR LF may be
  bool mark_follows_line_start = false;

  auto end_line_at = [&](std::size_t cr) {  // cr: index of a CR in the buffer
    line_start = buffer_start_ + cr + 1;
    lf_may_follow = cr + 1 == end_;
    if (cr + 1 < next_ctrl_z_ && buffer_[cr + 1] == kLF) ++line_start;
  };

  while (Fill()) {
    const std::uint8_t* base = buffer_.get();
    const std::size_t limit = next_ctrl_z_;
    if (lf_may_follow && pos_ < limit && base[pos_] == kLF) {
      ++line_start;
      if (mark_follows_line_start) marks.back() = line_start;
    }
    lf_may_follow = mark_follows_line_start = false;
    while (pos_ < limit) {
      std::size_t size = std::min(kBlock, limit - pos_);
      std::uint64_t mask = CarriageReturnMask(base + pos_, size);
      int found = CountBits(mask);
      if (count + found < due) {
        count += found;
        if (mask != 0) end_line_at(pos_ + 63 - static_cast<std::size_t>(__builtin_clzll(mask)));
      } else {
        for (; mask != 0; mask &= mask - 1) {
          end_line_at(pos_ + static_cast<std::size_t>(__builtin_ctzll(mask)));
          if (++count == due) {
            marks.push_back(line_start);
            mark_follows_line_start = lf_may_follow;
            due = next_due();
          }
        }
      }
      pos_ += size;
    }
    if (limit < end_) {  // a Ctrl-Z ends the text here
      text_ended_ = true;
      break;
    }
  }
  if (error_ != 0) return count;
  if (Tell() > line_start && ++count == due) marks.push_back(Tell());  // a last line without a line end
  return count;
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
