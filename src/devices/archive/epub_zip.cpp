/*
 * Reads members of a zip through libarchive and tells an EPUB from other zips. Opening makes one
 * pass over the headers, noting each named member's position and keeping the bytes of small
 * descriptive members under that position. A later read is answered from those bytes when it can
 * be; otherwise a new reader steps over the headers up to the noted position. The readers share
 * one descriptor and its file offset, which starting a reader moves, so one stream is to be
 * finished before the next is opened.
 */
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
// 1 MiB for one kept member and 4 MiB for all of them: with 3.5 MiB already kept, a member of 600
// KiB is passed over and read when asked for.
constexpr std::uint64_t kKeptMemberLimit = 1 << 20;
constexpr std::uint64_t kKeptLimit = 4 << 20;
constexpr std::string_view kDescriptionEndings[] = {".opf", ".ncx"};
constexpr std::string_view kDocumentEndings[] = {".xhtml", ".html", ".htm"};
constexpr std::string_view kContentsWords[] = {"nav", "toc"};

// A zip reader of the file on `fd` from its start; null when the library
// is missing or the file is no zip.
archive* OpenReader(int fd) {
  const ArchiveLibrary* lib = ArchiveLibrary::Get();
  // An earlier reader leaves the shared offset elsewhere, so each new one rewinds; a descriptor
  // that cannot seek, such as a pipe, gives null here.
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

bool EndsWithNoCase(std::string_view s, std::string_view end) {
  return s.size() >= end.size() && ::strncasecmp(s.data() + s.size() - end.size(), end.data(), end.size()) == 0;
}

bool HoldsNoCase(std::string_view s, std::string_view word) {
  for (std::size_t at = 0; at + word.size() <= s.size(); ++at)
    if (::strncasecmp(s.data() + at, word.data(), word.size()) == 0) return true;
  return false;
}

// The container, the package file, the NCX, the files under META-INF and
// documents named like a navigation document: kept whole in the pass over
// the table. Any other member is read when asked for, as these are when
// the guess misses.
bool IsDescriptionName(std::string_view path) {
  if (path == kMimetypeMember || path.substr(0, 9) == "META-INF/") return true;
  for (std::string_view end : kDescriptionEndings)
    if (EndsWithNoCase(path, end)) return true;
  // Only the last part of the path is searched: "text/toc.xhtml" is kept, "toc/chapter1.xhtml" is
  // not.
  const std::size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  for (std::string_view end : kDocumentEndings) {
    if (!EndsWithNoCase(name, end)) continue;
    for (std::string_view word : kContentsWords)
      if (HoldsNoCase(name, word)) return true;
  }
  return false;
}

}  // namespace

std::unique_ptr<Zip> Zip::Open(const std::string& path, int& error) {
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO.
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

std::unique_ptr<Zip> Zip::OpenEpub(int fd) {
  // The Zip can close the duplicate without closing the caller's descriptor, but both share one
  // file offset, so reading the table moves the caller's position too.
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return nullptr;
  std::unique_ptr<Zip> zip(new Zip(own));
  zip->ReadTable();
  return zip->IsEpub() ? std::move(zip) : nullptr;
}

Zip::~Zip() { ::close(fd_); }

bool Zip::IsEpub() const {
  for (const Member& m : members_)
    if (m.path == kContainerMember) return true;
  // Find also accepts a path in another case, so the exact name is checked again. The content
  // comes from the kept bytes alone: after a table pass that kept nothing, just the container can
  // prove an EPUB.
  const Member* mimetype = Find(kMimetypeMember);
  if (mimetype == nullptr || mimetype->path != kMimetypeMember) return false;
  auto kept = kept_.find(mimetype->index);
  return kept != kept_.end() && Trimmed(kept->second) == kEpubMimetype;
}

bool Zip::KeepsWhole(const Member& member) const {
  // An unknown size (-1) is refused before the cast would make it huge, and the first limit bounds
  // the sum in the second.
  if (!member.regular || member.size < 0 || static_cast<std::uint64_t>(member.size) > kKeptMemberLimit ||
      kept_bytes_ + static_cast<std::uint64_t>(member.size) > kKeptLimit)
    return false;
  return IsDescriptionName(member.path);
}

// A member kept whole that cannot be read may have stopped the reader, and
// the table with it: the table is read again without keeping anything, and
// each member's fault is told when it is asked for.
void Zip::ReadTable() {
  if (ReadTable(true)) return;
  // Members listed before the failure would otherwise stand in the table twice.
  members_.clear();
  kept_.clear();
  kept_bytes_ = 0;
  ReadTable(false);
}

bool Zip::ReadTable(bool keep) {
  Reader a(OpenReader(fd_));
  if (!a) return true;
  const ArchiveLibrary& lib = *ArchiveLibrary::Get();
  archive_entry* entry;
  // The index counts headers, nameless ones included, because OpenStream finds a member by
  // counting the same headers again.
  for (std::size_t index = 0;; ++index) {
    int r = lib.archive_read_next_header(a.get(), &entry);
    // True means that no second pass is wanted: what was listed before the end or the damage
    // stays.
    if (r == ARCHIVE_EOF || r == ARCHIVE_FATAL) return true;
    const char* name = lib.archive_entry_pathname(entry);
    if (name == nullptr) continue;
    bool regular = lib.archive_entry_filetype(entry) == AE_IFREG && lib.archive_entry_hardlink(entry) == nullptr;
    std::int64_t size = lib.archive_entry_size_is_set(entry) ? lib.archive_entry_size(entry) : -1;
    members_.push_back({NormalPath(name), regular, size, index});
    if (!keep || !KeepsWhole(members_.back())) {
      if (lib.archive_read_data_skip(a.get()) == ARCHIVE_FATAL) return true;
      continue;
    }
    std::string bytes;
    char block[kReadBlock];
    la_ssize_t n;
    while ((n = lib.archive_read_data(a.get(), block, sizeof block)) > 0 && bytes.size() <= kKeptMemberLimit)
      bytes.append(block, static_cast<std::size_t>(n));
    if (n < 0 || bytes.size() > kKeptMemberLimit) return false;  // damaged, or longer than the zip said
    kept_bytes_ += bytes.size();
    kept_.emplace(index, std::move(bytes));
  }
}

// The pointer stays valid as long as the Zip, as the table is filled only while opening. With
// "Toc.ncx" and "TOC.ncx" both present, "toc.ncx" finds neither, while repeats of one spelling
// give the last.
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
  // This refuses early on the size the zip states; an unknown or understated size is caught by the
  // count in Stream::Read.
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
  // The stream owns the reader from here but not the descriptor, which the Zip closes, so the Zip
  // must outlive it.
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
  // The total runs over all calls; exactly the limit still passes, and the block that crosses it
  // is reported as an error.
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
  if (auto kept = kept_.find(member->index); kept != kept_.end()) {
    if (kept->second.size() > limit) return EFBIG;
    bytes = kept->second;
    return 0;
  }
  int error = 0;
  std::unique_ptr<Stream> stream = OpenStream(*member, limit, error);
  if (!stream) return error;
  char block[kReadBlock];
  // A failure midway leaves in `bytes` what was read before it.
  for (long n; (n = stream->Read(block, sizeof block, error)) != 0;) {
    if (n < 0) return error;
    bytes.append(block, static_cast<std::size_t>(n));
  }
  return 0;
}

}  // namespace ph::epub
