#include "book_origin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "devices/archive/epub_book.h"
#include "text/file_list_book.h"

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
  if (epub::Zip::LooksLikeEpub(fd)) {
    ::close(fd);
    std::string reason;
    origin.made = epub::EpubBook::Load(path, TemporaryDirectory(), reason);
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
  const bool epub = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && epub::Zip::LooksLikeEpub(fd);
  ::close(fd);
  return epub ? epub::EpubBook::Load(path, TemporaryDirectory(), reason) : nullptr;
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
