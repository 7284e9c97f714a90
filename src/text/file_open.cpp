#include "text/file_open.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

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

int NotRegularError(const struct stat& st) { return S_ISDIR(st.st_mode) ? EISDIR : kNotRegularFile; }

// A socket cannot be opened at all (ENXIO); where only a regular file will
// do, it is refused as any other file that is not one.
int OpenFailure(const std::string& path, int error, bool regular_only) {
  struct stat st;
  if (error == ENXIO && regular_only && ::stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
    return NotRegularError(st);
  }
  return error;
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

// Non-blocking, so that opening a FIFO cannot hang; switched back once the
// file is known to be one that may be read.
int OpenForReading(const std::string& path, bool regular_only, int& fd) {
  const int opened = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (opened < 0) return OpenFailure(path, errno, regular_only);
  struct stat st;
  int e = ::fstat(opened, &st) != 0 ? errno : 0;
  if (e == 0 && regular_only && !S_ISREG(st.st_mode)) e = NotRegularError(st);
  if (e != 0) {
    ::close(opened);
    return e;
  }
  const int flags = ::fcntl(opened, F_GETFL);
  if (flags >= 0) ::fcntl(opened, F_SETFL, flags & ~O_NONBLOCK);
  fd = opened;
  return 0;
}

int CheckRegularAtStart(int fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return errno;
  return S_ISREG(st.st_mode) ? 0 : NotRegularError(st);
}

}  // namespace ph
