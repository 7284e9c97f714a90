/*
 * Collects files of one directory as pending entries and gives them their names in one final pass.
 * For each file, Begin opens an unnamed inode or a mkstemp file, appended bytes gather in a buffer
 * that Flush empties, and End settles that file's errors; one file must be ended before the next
 * begins, since buffer, descriptor and error are shared. Commit then places the entries in the
 * order they were begun, so the caller decides which name shows up last. Any failure there, or
 * destruction without a commit, runs Abandon, which works from the pending and placed lists.
 */
#include "booktools/book_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/shell_words.h"
#include "text/book_format.h"

namespace ph::booktools {
namespace {

constexpr std::string_view kConfigFile = book_format::kConfigName;
constexpr std::string_view kChapterExtension = ".TXT";
constexpr std::size_t kMaxStem = 8;
constexpr std::size_t kSuffixLength = 6;  // as mkstemp makes it
constexpr std::string_view kSuffixCharacters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr int kNameAttempts = 100;

std::string TemporaryTemplate(const std::string& dir, std::string_view name) {
  return dir + "/." + std::string(name) + "." + std::string(kSuffixLength, 'X');
}

// A template's X's replaced by random characters, as mkstemp would.
std::string RandomName(std::string pattern) {
  unsigned char random[kSuffixLength] = {};
  if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
    return pattern;  // X's, a name that is taken or free like any other
  }
  for (std::size_t i = 0; i < kSuffixLength; ++i) {
    pattern[pattern.size() - kSuffixLength + i] = kSuffixCharacters[random[i] % kSuffixCharacters.size()];
  }
  return pattern;
}

// The file systems and kernels that cannot make a file without a name.
bool UnnamedUnsupported(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Accepts one to eight digits, capitals or tildes before the extension, so "01.TXT" passes while
// "a.TXT" and a bare ".TXT" do not. IsOwnTemporary relies on this strictness to keep other hidden
// files from being deleted.
bool IsChapterFileName(std::string_view name) {
  if (name.size() <= kChapterExtension.size() || name.substr(name.size() - kChapterExtension.size()) != kChapterExtension)
    return false;
  std::string_view stem = name.substr(0, name.size() - kChapterExtension.size());
  if (stem.size() > kMaxStem) return false;
  for (char c : stem) {
    auto u = static_cast<unsigned char>(c);
    if (!(std::isdigit(u) != 0 || (u >= 'A' && u <= 'Z') || c == '~')) return false;
  }
  return true;
}

}  // namespace

BookWriter::~BookWriter() {
  if (!committed_) Abandon();
}

int BookWriter::OpenUnnamed(mode_t mode) {
  if (naming_ == Naming::kTemporaryNames) {
    // Sets the errno of a file system without unnamed files, so Begin takes its mkstemp path
    // exactly as it would there.
    errno = EOPNOTSUPP;
    return -1;
  }
  return ::open(dir_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
}

std::string BookWriter::Begin(const std::string& name, mode_t mode) {
  mode &= 0666;
  Pending pending{dir_ + "/" + name, "", -1, false};
  struct stat st;
  // lstat rather than stat, so even a dangling symbolic link counts as a name already taken.
  pending.existed = ::lstat(pending.final_path.c_str(), &st) == 0;
  fd_ = OpenUnnamed(mode);
  if (fd_ < 0 && UnnamedUnsupported(errno)) {
    std::string temp = TemporaryTemplate(dir_, name);
    fd_ = ::mkstemp(temp.data());
    if (fd_ >= 0) {
      pending.temp_path = temp;
      // mkstemp gives 0600 whatever the umask says.
      mode_t mask = ::umask(0);
      ::umask(mask);
      ::fchmod(fd_, mode & ~mask);
    }
  }
  if (fd_ < 0) return "cannot write in " + MessageName(dir_) + ": " + std::strerror(errno);
  pending.fd = fd_;
  pending_.push_back(pending);
  error_ = 0;
  flushed_ = 0;
  buffer_.clear();
  // The buffer is flushed only after an append has crossed kBufferSize; the extra 4096 bytes let a
  // usual last line fit without reallocation.
  buffer_.reserve(kBufferSize + 4096);
  return "";
}

// Loops because write may accept only part of the buffer. After the first error nothing more is
// written, but flushed_ still advances, so Offset stays consistent and the error surfaces in End.
void BookWriter::Flush() {
  std::size_t done = 0;
  while (error_ == 0 && done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    else done += static_cast<std::size_t>(n);
  }
  flushed_ += buffer_.size();
  buffer_.clear();
}

void BookWriter::Overwrite(std::uint64_t offset, std::string_view bytes) {
  // The range to be replaced may still be in the buffer, so that must reach the file first. pwrite
  // leaves the file position alone, and later appends continue at the end.
  Flush();
  std::size_t done = 0;
  while (error_ == 0 && done < bytes.size()) {
    ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    else done += static_cast<std::size_t>(n);
  }
}

std::string BookWriter::End() {
  Flush();
  Pending& current = pending_.back();
  // An unnamed file stays open: closing it would lose it.
  if (!current.temp_path.empty()) {
    // close can report a write error that was held back, but it must not hide an earlier one.
    if (::close(fd_) != 0 && error_ == 0) error_ = errno;
    // Marks the descriptor as closed, so that Abandon does not close it a second time.
    current.fd = -1;
  }
  fd_ = -1;
  if (error_ != 0) return "cannot write " + MessageName(current.final_path) + ": " + std::strerror(error_);
  return "";
}

// Returns 0 or an errno. linkat never replaces an existing name, so a taken one comes back as
// EEXIST, which Place depends on.
int BookWriter::LinkUnnamed(int fd, const std::string& path) const {
  if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
  if (errno != ENOENT && errno != EPERM) return errno;
  // Without the capability that AT_EMPTY_PATH needs, through /proc.
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  // AT_SYMLINK_FOLLOW is needed to link the open file itself and not the /proc entry that points
  // to it.
  return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
}

// Names one pending file. A new name is linked at once; a file that
// replaces another gets a temporary name first, then takes the old one's
// place in one rename.
std::string BookWriter::Place(Pending& p) {
  auto failed = [&](int error) { return "cannot write " + MessageName(p.final_path) + ": " + std::strerror(error); };
  if (p.temp_path.empty()) {
    // A name seen in Begin skips the attempt and goes straight to the temporary route; one that
    // appeared since then gets there through linkat's own EEXIST.
    int error = p.existed ? EEXIST : LinkUnnamed(p.fd, p.final_path);
    if (error == 0) {
      ::close(p.fd);
      p.fd = -1;
      return "";
    }
    if (error != EEXIST) return failed(error);
    std::string pattern = TemporaryTemplate(dir_, p.final_path.substr(dir_.size() + 1));
    // Only a collision is worth another random name; any other error would repeat, so it ends the
    // attempts at once.
    for (int attempt = 0; attempt < kNameAttempts && p.temp_path.empty(); ++attempt) {
      std::string candidate = RandomName(pattern);
      error = LinkUnnamed(p.fd, candidate);
      if (error == 0) p.temp_path = candidate;
      else if (error != EEXIST) return failed(error);
    }
    if (p.temp_path.empty()) return failed(EEXIST);
    ::close(p.fd);
    p.fd = -1;
  }
  if (::rename(p.temp_path.c_str(), p.final_path.c_str()) != 0) return failed(errno);
  // The temporary name no longer exists, and clearing it keeps Abandon from trying to unlink it.
  p.temp_path.clear();
  return "";
}

std::string BookWriter::Commit() {
  for (Pending& p : pending_) {
    if (std::string why = Place(p); !why.empty()) {
      Abandon();
      return why;
    }
    // Only names that were free in Begin are recorded, so Abandon does not delete a file that took
    // the place of an earlier one.
    if (!p.existed) placed_.push_back(p.final_path);
  }
  committed_ = true;
  return "";
}

// May run twice, from Commit and again from the destructor; the emptied lists make the second pass
// harmless. Files go before the directory because rmdir removes only an empty one, which also
// spares a directory holding anything else.
void BookWriter::Abandon() {
  for (const Pending& p : pending_) {
    if (p.fd >= 0) ::close(p.fd);
    if (!p.temp_path.empty()) ::unlink(p.temp_path.c_str());
  }
  fd_ = -1;
  for (const std::string& path : placed_) ::unlink(path.c_str());
  pending_.clear();
  placed_.clear();
  if (created_dir_) ::rmdir(dir_.c_str());
}

bool BookWriter::IsOwnTemporary(std::string_view name) {
  if (name.size() < 2 + kSuffixLength || name[0] != '.' || name[name.size() - kSuffixLength - 1] != '.') return false;
  std::string_view suffix = name.substr(name.size() - kSuffixLength);
  if (suffix.find_first_not_of(kSuffixCharacters) != std::string_view::npos) return false;
  // Drops the leading dot, the dot before the suffix and the suffix: ".01.TXT.aB3xY9" has 14
  // characters, so the 6 from index 1 give "01.TXT".
  std::string_view file = name.substr(1, name.size() - kSuffixLength - 2);
  return file == kConfigFile || IsChapterFileName(file);
}

int BookWriter::RemoveStaleTemporaries(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return 0;
  int removed = 0;
  while (dirent* e = ::readdir(d)) {
    if (!IsOwnTemporary(e->d_name)) continue;
    struct stat st;
    // Checks the entry itself without following links, so a directory or symbolic link with a
    // matching name is left alone and not counted.
    if (::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        ::unlinkat(::dirfd(d), e->d_name, 0) == 0) {
      ++removed;
    }
  }
  ::closedir(d);
  return removed;
}

}  // namespace ph::booktools
