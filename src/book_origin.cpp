#include "book_origin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "devices/archive/epub_book.h"
#include "text/file_list_book.h"
#include "text/plain_text.h"

#include "core/shell_words.h"

namespace ph {
namespace {

constexpr int kExitCannotOpen = 1;
constexpr int kExitNotAFile = 2;

BookOrigin Refused(const std::string& path, std::string reason, int exit_code) {
  BookOrigin origin;
  origin.refusal = "pagehaven: " + MessageName(path) + ": " + reason;
  origin.exit_code = exit_code;
  return origin;
}

// libarchive (and the libraries it needs) takes milliseconds and megabytes
// to load, so a file is offered to it only when its bytes leave room for an
// archive of a format read there. Every such format begins with bytes no
// text holds (a NUL or another control byte, or bytes that are no UTF-8)
// within its first header, except those whose start is printable: cpio's
// ASCII headers (a NUL ends the first name, but only after it) and bzip2.
// A zip may also be found by its end record, after anything at all.
constexpr std::size_t kHeadLooked = 16 * 1024;
constexpr std::size_t kTailLooked = 64 * 1024 + 22;  // a zip's end record with the longest comment
constexpr std::string_view kPrintableStarts[] = {"0707", "BZh"};
constexpr std::string_view kZipEndRecord = "PK\x05\x06";

bool HoldsNoTextByte(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != 0x1B) return true;
    if (c == 0x7F) return true;
  }
  // The look may end inside a character: only bytes that cannot go on
  // as UTF-8 count.
  return !Utf8Validator().Feed(bytes);
}

bool StartsPrintableArchive(std::string_view head) {
  for (std::string_view start : kPrintableStarts) {
    if (head.substr(0, start.size()) == start) return true;
  }
  return false;
}

std::string ReadAt(int fd, off_t offset, std::size_t size) {
  std::string bytes(size, '\0');
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = ::pread(fd, bytes.data() + got, size - got, offset + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  bytes.resize(got);
  return bytes;
}

// False only when the file on `fd` (of `size` bytes) cannot be an archive
// that libarchive reads here. A read error leaves the question to it.
bool MayBeArchive(int fd, off_t size) {
  const std::string head = ReadAt(fd, 0, kHeadLooked);
  if (head.size() < std::min<std::size_t>(kHeadLooked, static_cast<std::size_t>(size))) return true;
  if (HoldsNoTextByte(head) || StartsPrintableArchive(head)) return true;
  if (static_cast<std::size_t>(size) <= head.size()) return false;
  const std::size_t tail_size = std::min<std::size_t>(kTailLooked, static_cast<std::size_t>(size));
  const std::string tail = ReadAt(fd, size - static_cast<off_t>(tail_size), tail_size);
  return tail.size() < tail_size || tail.find(kZipEndRecord) != std::string::npos;
}

std::string TemporaryDirectory() {
  const char* dir = std::getenv("TMPDIR");
  return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

}  // namespace

BookOrigin FindBookOrigin(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return Refused(path, std::strerror(errno), kExitCannotOpen);
  BookOrigin origin;
  if (S_ISDIR(st.st_mode)) {
    origin.kind = BookOrigin::Kind::kDirectory;
    return origin;
  }
  const std::string not_a_file = "not a book directory, an archive or a text file";
  if (!S_ISREG(st.st_mode)) return Refused(path, not_a_file, kExitNotAFile);

  // Non-blocking, and checked again once open, so that a FIFO put in its
  // place meanwhile cannot hang the start.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return Refused(path, std::strerror(errno), kExitCannotOpen);
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Refused(path, not_a_file, kExitNotAFile);
  }
  if (!MayBeArchive(fd, st.st_size)) {
    ::close(fd);
    origin.kind = BookOrigin::Kind::kText;
    return origin;
  }
  if (std::unique_ptr<epub::Zip> zip = epub::Zip::OpenEpub(fd)) {
    ::close(fd);
    std::string reason;
    origin.made = epub::EpubBook::Load(std::move(zip), path, TemporaryDirectory(), reason);
    if (!origin.made) return Refused(path, reason, kExitCannotOpen);
    origin.kind = BookOrigin::Kind::kMadeBook;
    return origin;
  }
  // Whether it is an archive, and its table, in one pass over the file.
  origin.archive = ArchiveBook::Read(fd, TemporaryDirectory(), ArchiveBook::kMemberLimit);
  origin.kind = origin.archive ? BookOrigin::Kind::kArchive : BookOrigin::Kind::kText;
  return origin;
}

std::unique_ptr<MadeBook> OpenEpub(const std::string& path, std::string& reason) {
  reason.clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  std::unique_ptr<epub::Zip> zip = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? epub::Zip::OpenEpub(fd) : nullptr;
  ::close(fd);
  return zip ? epub::EpubBook::Load(std::move(zip), path, TemporaryDirectory(), reason) : nullptr;
}

BookOrigin FindFilesOrigin(const std::vector<std::string>& paths) {
  for (const std::string& path : paths) {
    BookOrigin one = FindBookOrigin(path);
    if (one.kind == BookOrigin::Kind::kRefused) return one;
    if (one.kind != BookOrigin::Kind::kText) {
      return Refused(path, "is a book of its own; several FILEs are read as one book only when each is a text",
                     kExitNotAFile);
    }
  }
  std::error_code error;
  std::filesystem::path folder = std::filesystem::absolute(paths.front(), error).parent_path();
  std::string title = folder.filename().string();
  BookOrigin origin;
  origin.kind = BookOrigin::Kind::kMadeBook;
  origin.made = std::make_unique<FileListBook>(paths, title.empty() ? "Notes" : title);
  return origin;
}

}  // namespace ph
