#include "devices/archive/archive_book.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "devices/archive/archive_library.h"
#include "text/book_format.h"

namespace ph {
namespace {

constexpr std::size_t kReadBlock = 256 * 1024;
constexpr std::string_view kConfigName = book_format::kConfigName;  // matched without regard to case
constexpr std::size_t kNoMember = std::numeric_limits<std::size_t>::max();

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

bool WriteAllAt(int fd, const char* data, std::size_t size, std::uint64_t offset) {
  while (size > 0) {
    ssize_t n = ::pwrite(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    offset += static_cast<std::uint64_t>(n);
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

std::string MiB(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(bytes) / (1 << 20));
  return text;
}

// The memory the system can still give without swapping, in bytes; 0 when
// it cannot be told.
std::uint64_t AvailableMemory() {
  std::FILE* info = std::fopen("/proc/meminfo", "re");
  if (info == nullptr) return 0;
  char line[128];
  unsigned long long kib = 0;
  while (std::fgets(line, sizeof line, info) != nullptr)
    if (std::sscanf(line, "MemAvailable: %llu kB", &kib) == 1) break;
  std::fclose(info);
  return std::uint64_t{kib} * 1024;
}

// A reader of the archive on `fd` from its start. Only formats and filters
// that libarchive decodes in process (built with zlib, bzip2, xz and zstd,
// as Debian's is); the filters that run outside programs are left out.
// Without the library no file is taken for an archive.
archive* NewReader(int fd) {
  const ArchiveLibrary* lib = ArchiveLibrary::Get();
  if (lib == nullptr || ::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  archive* a = lib->archive_read_new();
  if (a == nullptr) return nullptr;
  lib->archive_read_support_format_zip(a);
  lib->archive_read_support_format_tar(a);
  lib->archive_read_support_format_gnutar(a);
  lib->archive_read_support_format_7zip(a);
  lib->archive_read_support_format_cpio(a);
  lib->archive_read_support_filter_gzip(a);
  lib->archive_read_support_filter_bzip2(a);
  lib->archive_read_support_filter_xz(a);
  lib->archive_read_support_filter_zstd(a);
  if (lib->archive_read_open_fd(a, fd, kReadBlock) != ARCHIVE_OK) {
    lib->archive_read_free(a);
    return nullptr;
  }
  return a;
}

// What libarchive says went wrong, in parentheses.
std::string Damage(archive* a) {
  const char* text = ArchiveLibrary::Get()->archive_error_string(a);
  std::string why = text != nullptr ? text : "unreadable data";
  while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
  return "damaged (" + why + ")";
}

}  // namespace

void ArchiveBook::ReaderCloser::operator()(archive* a) const { ArchiveLibrary::Get()->archive_read_free(a); }

// A member's unnamed file, kept for the run, extracted as far as `written`.
// A failure stays with it: the member is not tried again.
class ArchiveBook::KeptFile final : public GrowingFile {
 public:
  KeptFile(ArchiveBook& book, std::size_t number) : book_(book), number_(number) {}
  ~KeptFile() {
    if (fd >= 0) ::close(fd);
  }
  int GrowTo(std::uint64_t size) override { return book_.Grow(number_, size, false); }

  // The unnamed file and the most it may hold: the temporary directory's
  // free space there, a share of the free memory in memory.
  int MakeFile(const std::string& temp_dir, std::uint64_t member_limit) {
    if (fd >= 0) return 0;
    limit = member_limit;
    fd = ::open(temp_dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
      struct statvfs space;
      if (::fstatvfs(fd, &space) == 0 && space.f_blocks > 0) {
        const std::uint64_t free = std::uint64_t{space.f_bavail} * space.f_frsize;
        if (free < limit) limit_text = "the " + MiB(free) + " free in " + temp_dir;
        limit = std::min(limit, free);
      }
    } else {
      fd = ::memfd_create("pagehaven-chapter", MFD_CLOEXEC);
      if (fd < 0) return errno;
      const std::uint64_t share = AvailableMemory() / kMemoryShareDivisor;
      if (share < limit) limit_text = MiB(share) + ", a quarter of the free memory (" + temp_dir + " cannot be used)";
      limit = std::min(limit, share);
    }
    if (limit_text.empty()) limit_text = "the limit of " + MiB(limit);
    return 0;
  }

  // Ends the file where it stands, for `why`. Returns `error`.
  int Fail(int error, std::string why) {
    this->error = error;
    reason = std::move(why) + (opened ? "; extracted only in part" : "; not extracted");
    return error;
  }

  int fd = -1;
  std::uint64_t written = 0;  // the extent of the bytes extracted
  std::uint64_t limit = 0;
  std::string limit_text;     // what the limit is, for a reason
  bool complete = false;
  bool opened = false;        // handed to a reader at least once
  int error = 0;
  std::string reason;         // of the error
  bool reason_taken = false;

 private:
  ArchiveBook& book_;
  std::size_t number_;
};

ArchiveBook::ArchiveBook(int fd, std::string temp_dir, std::uint64_t member_limit)
    : fd_(fd), temp_dir_(std::move(temp_dir)), member_limit_(member_limit) {}

ArchiveBook::~ArchiveBook() {
  cursor_.reset();
  kept_.clear();
  ::close(fd_);
}

// libarchive chooses the format when the reader opens, by a few bytes of
// magic that a text may well begin with ("070707", "PK\3\4"); only a member
// header read whole tells an archive. A damaged archive whose first header
// is whole stays an archive and fails later.
bool ArchiveBook::IsArchive(int fd) {
  Reader a(NewReader(fd));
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

std::unique_ptr<ArchiveBook> ArchiveBook::Read(int fd, std::string temp_dir, std::uint64_t member_limit) {
  std::unique_ptr<ArchiveBook> book(new ArchiveBook(fd, std::move(temp_dir), member_limit));
  book->ReadTable();
  if (book->headers_read_ == 0) return nullptr;
  book->FindRoot();
  return book;
}

bool ArchiveBook::ShouldKeepOnTableRead(const Member& m, std::uint64_t kept_so_far) const {
  if (!m.regular || m.encrypted || m.size < 0) return false;
  const auto size = static_cast<std::uint64_t>(m.size);
  const bool config = SameIgnoringCase(BaseOf(m.path), kConfigName);
  return (compressed_ || config) && size <= kKeptOnTableReadEach && kept_so_far + size <= kKeptOnTableReadTotal;
}

// One pass over the headers. In a compressed archive each member's data is
// decompressed on the way anyway, so the small ones are kept as they pass;
// BOOK.CFG, read at once in any case, is kept from this pass too.
void ArchiveBook::ReadTable() {
  Reader a(NewReader(fd_));
  if (!a) return;
  const ArchiveLibrary& lib = *ArchiveLibrary::Get();
  archive_entry* entry;
  std::uint64_t kept_total = 0;
  for (std::size_t index = 0;; ++index) {
    int r = lib.archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) break;  // damage ends the table
    ++headers_read_;
    if (index == 0) compressed_ = lib.archive_filter_count(a.get()) > 1;
    const char* name = lib.archive_entry_pathname(entry);
    if (name == nullptr) continue;
    bool regular = lib.archive_entry_filetype(entry) == AE_IFREG && lib.archive_entry_hardlink(entry) == nullptr;
    std::int64_t size = lib.archive_entry_size_is_set(entry) ? lib.archive_entry_size(entry) : -1;
    members_.push_back({NormalPath(name), regular, lib.archive_entry_is_encrypted(entry) != 0, size, index});
    kept_.emplace_back();
    const std::size_t number = members_.size() - 1;
    if (ShouldKeepOnTableRead(members_.back(), kept_total)) {
      int error = 0;
      KeptFile* kept = Kept(number, error);
      if (kept != nullptr && Pump(a.get(), number, std::numeric_limits<std::uint64_t>::max(), false) == EIO) break;
      if (kept != nullptr) kept_total += kept->written;
      continue;
    }
    if (lib.archive_read_data_skip(a.get()) == ARCHIVE_FATAL) break;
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
  if (folders.size() > 1) top_folders_ = folders;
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

ArchiveBook::KeptFile* ArchiveBook::Kept(std::size_t number, int& error) {
  std::unique_ptr<KeptFile>& kept = kept_[number];
  if (!kept) kept = std::make_unique<KeptFile>(*this, number);
  const Member& m = members_[number];
  if (kept->error != 0) {
    // What was shown before the failure is shown again, ending there.
    if (kept->opened) {
      error = 0;
      return kept.get();
    }
  } else if (m.encrypted) {
    kept->Fail(EACCES, "encrypted");
  } else if (int e = kept->MakeFile(temp_dir_, member_limit_); e != 0) {
    kept->Fail(e, std::string("cannot make a temporary file: ") + std::strerror(e));
  } else if (m.size >= 0 && static_cast<std::uint64_t>(m.size) > kept->limit) {
    kept->Fail(EFBIG, MiB(static_cast<std::uint64_t>(m.size)) + ", more than " + kept->limit_text);
  }
  error = kept->error;
  return error == 0 ? kept.get() : nullptr;
}

int ArchiveBook::Open(TextFile& file, std::string_view name, bool regular_only) {
  const Member* member = name.empty() && regular_only ? nullptr : Find(root_ + NormalPath(name));
  int error = member == nullptr ? ENOENT : !member->regular ? EISDIR : 0;
  KeptFile* kept = nullptr;
  if (error == 0) kept = Kept(MemberNumber(*member), error);
  // The first block before the reader starts, so that what fails at once is
  // told as a file that cannot be read.
  if (error == 0 && kept->error == 0) error = Grow(MemberNumber(*member), TextFile::kLineReadSize, true);
  int fd = -1;
  if (error == 0) {
    const std::string entry = "/proc/self/fd/" + std::to_string(kept->fd);
    fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) error = errno;
  }
  if (error != 0) {
    file.FailOpen(error);
    return error;
  }
  kept->opened = true;
  return file.OpenDescriptor(fd, member->path, kept->complete && kept->error == 0 ? nullptr : kept);
}

int ArchiveBook::Check(bool opening) {
  if (breaks_ != nullptr && breaks_->BreakPending()) breaks_->StopIfBreakRequested();
  if (opening && opening_ != nullptr && !opening_->GoOn()) return ECANCELED;
  return 0;
}

int ArchiveBook::Grow(std::size_t number, std::uint64_t size, bool opening) {
  KeptFile& kept = *kept_[number];
  if (kept.complete || kept.error != 0 || kept.written >= size) return kept.error;
  if (opening && opening_ != nullptr) opening_->Begin(members_[number].path);
  int result = 0;
  if (!cursor_ || cursor_->number != number) result = Reach(members_[number], opening);
  if (result == 0) result = Pump(cursor_->reader.get(), number, size, opening);
  if (kept.error != 0) cursor_.reset();  // it stood in the data that failed
  if (opening && opening_ != nullptr) opening_->End();
  return result;
}

// Moves the cursor to the start of `member`'s data: on from where it stands
// when that lies before, else from the archive's start. In a compressed
// archive the data passed over is read block by block, so that a long way
// can be stopped.
int ArchiveBook::Reach(const Member& member, bool opening) {
  const ArchiveLibrary& lib = *ArchiveLibrary::Get();
  if (cursor_ && cursor_->headers_read > member.index) cursor_.reset();
  if (!cursor_) {
    cursor_ = std::make_unique<Cursor>();
    cursor_->reader.reset(NewReader(fd_));
    if (!cursor_->reader) {
      cursor_.reset();
      return kept_[MemberNumber(member)]->Fail(EIO, "the archive cannot be read again");
    }
  }
  Cursor& c = *cursor_;
  c.number = kNoMember;
  while (c.headers_read <= member.index) {
    if (compressed_ && c.headers_read > 0) {
      const void* data;
      std::size_t size;
      la_int64_t offset;
      int r = ARCHIVE_OK;
      while (r == ARCHIVE_OK) {
        if (int e = Check(opening); e != 0) return e;
        r = lib.archive_read_data_block(c.reader.get(), &data, &size, &offset);
      }
    }
    archive_entry* entry;
    const int r = lib.archive_read_next_header(c.reader.get(), &entry);
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) {
      std::string why = Damage(c.reader.get());
      cursor_.reset();
      return kept_[MemberNumber(member)]->Fail(EIO, why);
    }
    ++c.headers_read;
  }
  c.number = MemberNumber(member);
  return 0;
}

// Extracts blocks of members_[number] from `a`, which stands in its data,
// until the file holds `until` bytes or is complete. A member may never
// grow past its limit, nor past the size its header tells: a member whose
// size is not told, or is told wrong, cannot fill the disk or the memory.
int ArchiveBook::Pump(archive* a, std::size_t number, std::uint64_t until, bool opening) {
  const ArchiveLibrary& lib = *ArchiveLibrary::Get();
  KeptFile& kept = *kept_[number];
  const Member& member = members_[number];
  while (!kept.complete && kept.error == 0 && kept.written < until) {
    if (int e = Check(opening); e != 0) return e;
    const void* data;
    std::size_t size;
    la_int64_t offset;
    const int r = lib.archive_read_data_block(a, &data, &size, &offset);
    if (r == ARCHIVE_EOF) {
      // A sparse member may end in a hole.
      if (member.size > static_cast<std::int64_t>(kept.written) && ::ftruncate(kept.fd, member.size) == 0)
        kept.written = static_cast<std::uint64_t>(member.size);
      kept.complete = true;
      break;
    }
    if (r != ARCHIVE_OK) return kept.Fail(EIO, Damage(a));
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + size;
    if (member.size >= 0 && end > static_cast<std::uint64_t>(member.size))
      return kept.Fail(EFBIG, "larger than its header says");
    if (end > kept.limit) return kept.Fail(EFBIG, "larger than " + kept.limit_text);
    if (!WriteAllAt(kept.fd, static_cast<const char*>(data), size, static_cast<std::uint64_t>(offset))) {
      const int e = errno != 0 ? errno : EIO;
      return kept.Fail(e, std::strerror(e));
    }
    kept.written = std::max(kept.written, end);
  }
  return kept.error;
}

std::string ArchiveBook::TakeReason(std::string_view name) {
  const Member* member = name.empty() ? nullptr : Find(root_ + NormalPath(name));
  if (member == nullptr) {
    if (top_folders_.size() < 2 || !SameIgnoringCase(BaseOf(name), kConfigName)) return {};
    std::string folders;
    for (const std::string& f : top_folders_) folders += (folders.empty() ? "" : ", ") + f;
    return std::string(kConfigName) + " in " + std::to_string(top_folders_.size()) + " top folders (" + folders +
           "), so no one book to read";
  }
  KeptFile* kept = kept_[MemberNumber(*member)].get();
  if (kept == nullptr || kept->error == 0 || kept->reason_taken) return {};
  kept->reason_taken = true;
  return member->path + ": " + kept->reason;
}

std::vector<std::string> ArchiveBook::Problems() const {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < kept_.size(); ++i)
    if (kept_[i] && kept_[i]->error != 0 && !kept_[i]->reason_taken)
      lines.push_back(members_[i].path + ": " + kept_[i]->reason);
  return lines;
}

}  // namespace ph
