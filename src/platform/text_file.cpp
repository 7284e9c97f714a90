#include "platform/text_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace ph {
namespace {

constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kCtrlZ = 26;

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
  if (regular_only && name.empty()) return ENOENT;
  std::string path = ResolveFileName(name);
  // Non-blocking so that opening a FIFO cannot hang; switched back below.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno;
  struct stat st;
  if (::fstat(fd, &st) != 0 || (regular_only && !S_ISREG(st.st_mode))) {
    int e = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return e;
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  fd_ = fd;
  path_ = path;
  error_ = 0;
  ResetBuffer(0);
  return 0;
}

int TextFile::Reopen() {
  if (path_.empty()) return ENOENT;
  std::string path = path_;
  Close();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno;
  fd_ = fd;
  path_ = path;
  error_ = 0;
  ResetBuffer(0);
  return 0;
}

int TextFile::Close() {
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

bool TextFile::Eof() {
  if (error_ != 0) return false;
  if (text_ended_) return true;
  if (!Fill()) return error_ == 0;
  return buffer_[pos_] == kCtrlZ;
}

std::size_t TextFile::ReadLine(std::uint8_t* dest, std::size_t capacity) {
  std::size_t length = 0;
  if (error_ != 0 || text_ended_) return 0;
  while (Fill()) {
    const std::uint8_t* base = buffer_.get();
    std::size_t limit = next_ctrl_z_;  // never beyond the first Ctrl-Z
    const void* cr = std::memchr(base + pos_, kCR, limit - pos_);
    std::size_t stop = cr ? static_cast<const std::uint8_t*>(cr) - base : limit;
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

void TextFile::Seek(std::uint64_t offset) {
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
