/*
 * Reads a chapter's source through once to judge it and keeps the descriptor open, so that the
 * conversion later gets the same file even if its path has been replaced meanwhile. Inspect has to
 * come first: it opens the descriptor and settles the encoding, the byte order mark, the identity
 * and the mode that the getters hand out. ReadAll rewinds that descriptor and reads through the
 * same ReadChunk.
 */
#include "booktools/input_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "text/plain_text.h"

namespace ph::booktools {

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)),
      fd_(other.fd_),
      utf8_(other.utf8_),
      byte_order_mark_(other.byte_order_mark_),
      device_(other.device_),
      inode_(other.inode_),
      mode_(other.mode_) {
  // The moved-from object must give up the descriptor, or its destructor would close the file
  // under the new owner.
  other.fd_ = -1;
}

std::string InputFile::Inspect() {
  // Non-blocking, so that a FIFO given by mistake cannot hang the open.
  fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd_ < 0) return std::strerror(errno);
  struct stat st;
  if (::fstat(fd_, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  device_ = st.st_dev;
  inode_ = st.st_ino;
  mode_ = st.st_mode & 07777;
  int flags = ::fcntl(fd_, F_GETFL);
  if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);

  Utf8Validator utf8;
  std::string buffer(kChunkSize, '\0');
  bool first = true;
  for (;;) {
    long n = ReadChunk(buffer.data(), buffer.size());
    if (n < 0) return std::strerror(static_cast<int>(-n));
    if (n == 0) break;
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    if (chunk.find('\0') != std::string_view::npos) return "is a binary file (it holds NUL bytes), not text";
    if (first) byte_order_mark_ = chunk.substr(0, 3) == "\xEF\xBB\xBF";
    first = false;
    utf8.Feed(chunk);
  }
  utf8_ = utf8.Finish();
  // In a file that is not valid UTF-8 those three bytes are ordinary text and must not be skipped.
  byte_order_mark_ = byte_order_mark_ && utf8_;
  return "";
}

int InputFile::Rewind() { return ::lseek(fd_, 0, SEEK_SET) < 0 ? errno : 0; }

long InputFile::ReadChunk(char* into, std::size_t size) {
  ssize_t n;
  do {
    n = ::read(fd_, into, size);
  } while (n < 0 && errno == EINTR);
  return n < 0 ? -static_cast<long>(errno) : static_cast<long>(n);
}

}  // namespace ph::booktools
