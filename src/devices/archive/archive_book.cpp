#include "devices/archive/archive_book.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "devices/archive/archive_library.h"
#include "text/book_format.h"

namespace ph {
namespace {

constexpr std::size_t kCopyBlock = 256 * 1024;
constexpr std::string_view kConfigName = book_format::kConfigName;

struct ArchiveCloser {
  void operator()(archive* a) const { ArchiveLibrary::Get()->archive_read_free(a); }
};
using ArchiveReader = std::unique_ptr<archive, ArchiveCloser>;

// A reader of the archive on `fd` from its start. Only formats and filters
// that libarchive decodes in process (built with zlib, bzip2, xz and zstd,
// as Debian's is); the filters that run outside programs are left out.
// Without the library no file is taken for an archive.
ArchiveReader OpenReader(int fd) {
  const ArchiveLibrary* lib = ArchiveLibrary::Get();
  if (lib == nullptr || ::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  ArchiveReader a(lib->archive_read_new());
  if (!a) return nullptr;
  lib->archive_read_support_format_zip(a.get());
  lib->archive_read_support_format_tar(a.get());
  lib->archive_read_support_format_gnutar(a.get());
  lib->archive_read_support_format_7zip(a.get());
  lib->archive_read_support_format_cpio(a.get());
  lib->archive_read_support_filter_gzip(a.get());
  lib->archive_read_support_filter_bzip2(a.get());
  lib->archive_read_support_filter_xz(a.get());
  lib->archive_read_support_filter_zstd(a.get());
  if (lib->archive_read_open_fd(a.get(), fd, kCopyBlock) != ARCHIVE_OK) return nullptr;
  return a;
}

// "./a//b/" -> "a/b": the form members and names are compared in.
std::string NormalPath(std::string_view path) {
  std::string out;
  std::size_t i = 0;
  while (i < path.size()) {
    std::size_t slash = path.find('/', i);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view part = path.substr(i, slash - i);
    if (!part.empty() && part != ".") {
      if (!out.empty()) out += '/';
      out += part;
    }
    i = slash + 1;
  }
  return out;
}

std::string_view DirectoryOf(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

std::string_view BaseOf(std::string_view path) { return path.substr(DirectoryOf(path).size()); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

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

// libarchive chooses the format when the reader opens, by a few bytes of
// magic that a text may well begin with ("070707", "PK\3\4"); only a member
// header read whole tells an archive. A damaged archive whose first header
// is whole stays an archive and fails later.
bool ArchiveBook::IsArchive(int fd) {
  ArchiveReader a = OpenReader(fd);
  archive_entry* entry = nullptr;
  if (!a) return false;
  const int r = ArchiveLibrary::Get()->archive_read_next_header(a.get(), &entry);
  return r == ARCHIVE_OK || r == ARCHIVE_WARN;
}

std::unique_ptr<ArchiveBook> ArchiveBook::Load(const std::string& path, std::string temp_dir,
                                               std::uint64_t member_limit, int& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  std::unique_ptr<ArchiveBook> book(new ArchiveBook(fd, std::move(temp_dir), member_limit));
  book->ReadTable();
  book->FindRoot();
  error = 0;
  return book;
}

ArchiveBook::~ArchiveBook() { ::close(fd_); }

void ArchiveBook::ReadTable() {
  ArchiveReader a = OpenReader(fd_);
  if (!a) return;
  const ArchiveLibrary& lib = *ArchiveLibrary::Get();
  archive_entry* entry;
  for (std::size_t index = 0;; ++index) {
    int r = lib.archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) return;  // damage ends the table
    const char* name = lib.archive_entry_pathname(entry);
    if (name == nullptr) continue;
    bool regular = lib.archive_entry_filetype(entry) == AE_IFREG && lib.archive_entry_hardlink(entry) == nullptr;
    std::int64_t size = lib.archive_entry_size_is_set(entry) ? lib.archive_entry_size(entry) : -1;
    members_.push_back({NormalPath(name), regular, size, index});
    if (lib.archive_read_data_skip(a.get()) == ARCHIVE_FATAL) return;
  }
}

// BOOK.CFG at the root, else in exactly one top folder.
void ArchiveBook::FindRoot() {
  std::vector<std::string> folders;
  for (const Member& m : members_) {
    if (!SameIgnoringCase(BaseOf(m.path), kConfigName)) continue;
    std::string_view dir = DirectoryOf(m.path);
    if (dir.empty()) {
      root_.clear();
      return;
    }
    if (dir.find('/') == dir.size() - 1 && std::find(folders.begin(), folders.end(), dir) == folders.end())
      folders.emplace_back(dir);
  }
  if (folders.size() == 1) root_ = folders.front();
}

// The exact path, else the single member of the same folder whose last part
// differs only in case. The last of several members of one path counts, as
// when the archive is unpacked.
const ArchiveBook::Member* ArchiveBook::Find(const std::string& path) const {
  const Member* exact = nullptr;
  for (const Member& m : members_)
    if (m.path == path) exact = &m;
  if (exact != nullptr) return exact;
  const Member* match = nullptr;
  std::string_view dir = DirectoryOf(path);
  for (const Member& m : members_) {
    if (DirectoryOf(m.path) != dir || !SameIgnoringCase(BaseOf(m.path), BaseOf(path))) continue;
    if (match != nullptr && match->path != m.path) return nullptr;
    match = &m;
  }
  return match;
}

int ArchiveBook::Open(TextFile& file, std::string_view name, bool regular_only) {
  int fd = -1;
  const Member* member = name.empty() && regular_only ? nullptr : Find(root_ + NormalPath(name));
  int error = member == nullptr ? ENOENT : !member->regular ? EISDIR : Extract(*member, fd);
  if (error != 0) {
    file.FailOpen(error);
    return error;
  }
  return file.OpenDescriptor(fd, member->path);
}

int ArchiveBook::MakeTemporaryFile() const {
  int fd = ::open(temp_dir_.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) fd = ::memfd_create("pagehaven-chapter", MFD_CLOEXEC);
  return fd;
}

// Copies the member's bytes into a fresh unnamed file, stopping at the
// limit: a member whose size is not told, or is told wrong, cannot fill the
// disk.
int ArchiveBook::Extract(const Member& member, int& out_fd) const {
  ArchiveReader a = OpenReader(fd_);
  if (!a) return EIO;
  const ArchiveLibrary& lib = *ArchiveLibrary::Get();
  archive_entry* entry = nullptr;
  for (std::size_t i = 0; i <= member.index; ++i) {
    int r = lib.archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) return EIO;
  }
  int fd = MakeTemporaryFile();
  if (fd < 0) return errno;
  std::uint64_t limit = member_limit_;
  struct statvfs space;
  if (::fstatvfs(fd, &space) == 0 && space.f_blocks > 0)
    limit = std::min<std::uint64_t>(limit, std::uint64_t{space.f_bavail} * space.f_frsize);
  int result = 0;
  if (member.size > 0 && static_cast<std::uint64_t>(member.size) > limit) result = EFBIG;
  std::unique_ptr<char[]> block(new char[kCopyBlock]);
  std::uint64_t total = 0;
  while (result == 0) {
    if (breaks_ != nullptr && breaks_->BreakPending()) {
      ::close(fd);
      breaks_->StopIfBreakRequested();
    }
    la_ssize_t n = lib.archive_read_data(a.get(), block.get(), kCopyBlock);
    if (n == 0) break;
    if (n < 0) {
      result = EIO;
    } else if ((total += static_cast<std::uint64_t>(n)) > limit) {
      result = EFBIG;
    } else if (!WriteAll(fd, block.get(), static_cast<std::size_t>(n))) {
      result = errno != 0 ? errno : EIO;
    }
  }
  if (result != 0) {
    ::close(fd);
    return result;
  }
  out_fd = fd;
  return 0;
}

}  // namespace ph
