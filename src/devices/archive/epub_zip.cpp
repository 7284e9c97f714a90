#include "devices/archive/epub_zip.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>

#include "devices/archive/archive_library.h"

namespace ph::epub {
namespace {

constexpr std::size_t kReadBlock = 64 * 1024;
constexpr std::string_view kMimetypeMember = "mimetype";
constexpr std::string_view kContainerMember = "META-INF/container.xml";
constexpr std::string_view kEpubMimetype = "application/epub+zip";

// A zip reader of the file on `fd` from its start; null when the library
// is missing or the file is no zip.
archive* OpenReader(int fd) {
  const ArchiveLibrary* lib = ArchiveLibrary::Get();
  if (lib == nullptr || ::lseek(fd, 0, SEEK_SET) != 0) return nullptr;
  archive* a = lib->archive_read_new();
  if (a == nullptr) return nullptr;
  lib->archive_read_support_format_zip(a);
  if (lib->archive_read_open_fd(a, fd, kReadBlock) != ARCHIVE_OK) {
    lib->archive_read_free(a);
    return nullptr;
  }
  return a;
}

struct ReaderCloser {
  void operator()(archive* a) const {
    if (a != nullptr) ArchiveLibrary::Get()->archive_read_free(a);
  }
};
using Reader = std::unique_ptr<archive, ReaderCloser>;

std::string NormalPath(std::string_view path) {
  while (path.substr(0, 2) == "./") path.remove_prefix(2);
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return std::string(path);
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.remove_suffix(1);
  return s;
}

}  // namespace

bool Zip::LooksLikeEpub(int fd) {
  Reader a(OpenReader(fd));
  if (!a) return false;
  const ArchiveLibrary& lib = *ArchiveLibrary::Get();
  archive_entry* entry;
  while (lib.archive_read_next_header(a.get(), &entry) == ARCHIVE_OK) {
    const char* name = lib.archive_entry_pathname(entry);
    std::string path = NormalPath(name != nullptr ? name : "");
    if (path == kContainerMember) return true;
    if (path == kMimetypeMember) {
      char bytes[64];
      la_ssize_t n = lib.archive_read_data(a.get(), bytes, sizeof bytes);
      if (n > 0 && Trimmed(std::string_view(bytes, static_cast<std::size_t>(n))) == kEpubMimetype) return true;
    }
  }
  return false;
}

std::unique_ptr<Zip> Zip::Open(const std::string& path, int& error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    error = errno;
    return nullptr;
  }
  std::unique_ptr<Zip> zip(new Zip(fd));
  zip->ReadTable();
  error = 0;
  return zip;
}

Zip::~Zip() { ::close(fd_); }

void Zip::ReadTable() {
  Reader a(OpenReader(fd_));
  if (!a) return;
  const ArchiveLibrary& lib = *ArchiveLibrary::Get();
  archive_entry* entry;
  for (std::size_t index = 0;; ++index) {
    int r = lib.archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) return;
    const char* name = lib.archive_entry_pathname(entry);
    if (name == nullptr) continue;
    bool regular = lib.archive_entry_filetype(entry) == AE_IFREG && lib.archive_entry_hardlink(entry) == nullptr;
    std::int64_t size = lib.archive_entry_size_is_set(entry) ? lib.archive_entry_size(entry) : -1;
    members_.push_back({NormalPath(name), regular, size, index});
    if (lib.archive_read_data_skip(a.get()) == ARCHIVE_FATAL) return;
  }
}

const Zip::Member* Zip::Find(std::string_view path) const {
  const Member* exact = nullptr;
  for (const Member& m : members_)
    if (m.path == path) exact = &m;  // the last of one path counts, as when unpacked
  if (exact != nullptr) return exact;
  const Member* match = nullptr;
  for (const Member& m : members_) {
    if (m.path.size() != path.size() || ::strncasecmp(m.path.data(), path.data(), path.size()) != 0) continue;
    if (match != nullptr && match->path != m.path) return nullptr;
    match = &m;
  }
  return match;
}

std::unique_ptr<Zip::Stream> Zip::OpenStream(const Member& member, std::uint64_t limit, int& error) const {
  if (!member.regular) {
    error = EISDIR;
    return nullptr;
  }
  if (member.size > 0 && static_cast<std::uint64_t>(member.size) > limit) {
    error = EFBIG;
    return nullptr;
  }
  Reader a(OpenReader(fd_));
  if (!a) {
    error = EIO;
    return nullptr;
  }
  const ArchiveLibrary& lib = *ArchiveLibrary::Get();
  archive_entry* entry = nullptr;
  for (std::size_t i = 0; i <= member.index; ++i) {
    int r = lib.archive_read_next_header(a.get(), &entry);
    if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) {
      error = EIO;
      return nullptr;
    }
  }
  error = 0;
  return std::unique_ptr<Stream>(new Stream(a.release(), limit));
}

Zip::Stream::~Stream() { ReaderCloser()(reader_); }

long Zip::Stream::Read(char* buffer, std::size_t size, int& error) {
  la_ssize_t n = ArchiveLibrary::Get()->archive_read_data(reader_, buffer, size);
  if (n < 0) {
    error = EIO;
    return -1;
  }
  total_ += static_cast<std::uint64_t>(n);
  if (total_ > limit_) {
    error = EFBIG;
    return -1;
  }
  return static_cast<long>(n);
}

int Zip::ReadWhole(std::string_view path, std::uint64_t limit, std::string& bytes) const {
  bytes.clear();
  const Member* member = Find(path);
  if (member == nullptr) return ENOENT;
  int error = 0;
  std::unique_ptr<Stream> stream = OpenStream(*member, limit, error);
  if (!stream) return error;
  char block[kReadBlock];
  for (long n; (n = stream->Read(block, sizeof block, error)) != 0;) {
    if (n < 0) return error;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace ph::epub
