/*
 * Keeps reading places on disk, one record per save. Save makes the directory, takes the lock,
 * reads the history afresh, puts the record in and writes the whole back; Load only reads and
 * takes no lock, because a rename swaps the file in one step. What ReadHistory returns decides
 * whether Save may write: kKeep forbids it, the other outcomes allow it. Problems on either path
 * go to Warn, and the caller collects the text with TakeWarning.
 */
#include "shell/history_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace ph {
namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kPrivateDirectory = 0700;
constexpr auto kLockRetry = std::chrono::milliseconds(10);

std::string Reason(int error) { return std::strerror(error); }

// Makes `directory` and any parents it lacks. Returns 0 or the errno value.
int MakeDirectories(const std::string& directory) {
  // The search starts at 1 to step over a leading slash. For "/a/b" the first slash found is at 2,
  // giving "/a"; the next search finds none, so substr takes all of "/a/b" and the loop ends.
  for (std::size_t slash = directory.find('/', 1);; slash = directory.find('/', slash + 1)) {
    const std::string part = directory.substr(0, slash);
    if (::mkdir(part.c_str(), kPrivateDirectory) != 0 && errno != EEXIST) return errno;
    if (slash == std::string::npos) break;
  }
  // EEXIST also comes back when a plain file has that name, so the final path is checked to be a
  // directory.
  struct stat st;
  if (::stat(directory.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// An exclusive lock on the store's lock file, held while it lives. Waits a
// bounded time for another run that holds it.
class StoreLock {
 public:
  StoreLock(const std::string& path, int wait_ms) : wait_ms_(wait_ms) {
    // The lock is on a file of its own because WriteHistory renames a new file over the history; a
    // lock on the old one would not stop a run that opens the new one.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFile);
    if (fd_ < 0) {
      error_ = errno;
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    // The lock is tried before the deadline is looked at, so even a wait of 0 ms gets one try.
    // LOCK_NB keeps flock from blocking past the deadline.
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) {
        error_ = errno;
        return;
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        timed_out_ = true;
        return;
      }
      std::this_thread::sleep_for(kLockRetry);
    }
    held_ = true;
  }
  ~StoreLock() {
    if (fd_ >= 0) ::close(fd_);  // closing lets the lock go
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

  bool Held() const { return held_; }
  // Has a meaning only when Held() is false.
  std::string Problem() const {
    if (timed_out_) return "another PageHaven kept it locked for " + std::to_string(wait_ms_) + " ms";
    return Reason(error_);
  }

 private:
  int wait_ms_;
  int fd_ = -1;
  int error_ = 0;
  bool timed_out_ = false;
  bool held_ = false;
};

// Writes all of `text` to `fd`. Returns 0 or the errno value.
int WriteAll(int fd, const std::string& text) {
  // write may take fewer bytes than offered: of 10 bytes it may take 6, and the next call then
  // offers the 4 from position 6.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace

// The members are set in the order the class declares them, so path_ can build on directory_ and
// lock_path_ on path_: "/s" gives "/s/history" and "/s/history.lock".
HistoryStore::HistoryStore(std::string directory, int lock_wait_ms)
    : directory_(std::move(directory)),
      path_(directory_ + "/" + kFileName),
      lock_path_(path_ + ".lock"),
      lock_wait_ms_(lock_wait_ms) {}

std::string HistoryStore::DefaultDirectory() {
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/pagehaven";
  const char* home = std::getenv("HOME");
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/pagehaven";
  return "";
}

// warned_ stays set after TakeWarning has emptied the text, so later problems of the same store
// are dropped.
void HistoryStore::Warn(const std::string& problem) {
  if (warned_) return;
  warned_ = true;
  warning_ = "pagehaven: " + problem + "\n";
}

std::string HistoryStore::TakeWarning() { return std::exchange(warning_, std::string()); }

HistoryStore::Read HistoryStore::ReadHistory(ReadingHistory& history) {
  history.books.clear();
  // Non-blocking, so that a FIFO put in its place cannot hold the run.
  const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return Read::kMissing;
    Warn(path_ + ": " + Reason(errno) + "; reading places are not kept");
    return Read::kKeep;
  }
  struct stat st;
  std::string text;
  // fstat asks about the file actually opened, not whatever has the name by now. The first error
  // found skips the later checks and the read loop.
  int error = ::fstat(fd, &st) != 0 ? errno : 0;
  if (error == 0 && S_ISDIR(st.st_mode)) error = EISDIR;
  if (error == 0 && !S_ISREG(st.st_mode)) error = EINVAL;
  if (error == 0 && static_cast<std::uint64_t>(st.st_size) > kMaxFileBytes) {
    ::close(fd);
    Warn(path_ + ": too long for a reading history; ignored, and written anew");
    return Read::kReplaceable;
  }
  char buffer[64 * 1024];
  // The size is limited here too, since the file can grow after fstat; the text ends at most one
  // buffer over the limit.
  while (error == 0 && text.size() <= kMaxFileBytes) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  if (error != 0) {
    Warn(path_ + ": " + (error == EINVAL ? std::string("not a regular file") : Reason(error)) +
         "; reading places are not kept");
    return Read::kKeep;
  }
  const HistoryParse parse = ParseHistory(text, history);
  switch (parse.status) {
    case HistoryParse::Status::kRead:
      return Read::kRead;
    case HistoryParse::Status::kDamaged:
      Warn(path_ + ": damaged (" + parse.problem + "); ignored, and written anew");
      return Read::kReplaceable;
    case HistoryParse::Status::kNewer:
      Warn(path_ + ": " + parse.problem + "; left as it is, reading places are not kept");
      return Read::kKeep;
  }
  return Read::kKeep;
}

ReadingHistory HistoryStore::Load() {
  ReadingHistory history;
  ReadHistory(history);
  return history;
}

bool HistoryStore::WriteHistory(const ReadingHistory& history) {
  // The process number keeps runs from sharing a temporary file. It lies beside the history
  // because rename cannot cross file systems.
  const std::string temporary = path_ + ".new." + std::to_string(::getpid());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kPrivateFile);
  int error = fd < 0 ? errno : WriteAll(fd, FormatHistory(history));
  if (fd >= 0) {
    // The data must reach the disk before the rename, or a crash could leave the history's name on
    // an incomplete file.
    if (error == 0 && ::fsync(fd) != 0) error = errno;
    if (::close(fd) != 0 && error == 0) error = errno;
  }
  if (error == 0 && ::rename(temporary.c_str(), path_.c_str()) != 0) error = errno;
  if (error != 0) {
    if (fd >= 0) ::unlink(temporary.c_str());
    Warn("cannot keep the reading place in " + path_ + ": " + Reason(error));
    return false;
  }
  return true;
}

bool HistoryStore::Save(const BookRecord& record) {
  if (const int error = MakeDirectories(directory_); error != 0) {
    Warn("cannot keep the reading place in " + directory_ + ": " + Reason(error));
    return false;
  }
  // Held until the function returns, over reading, changing and writing. Otherwise two runs could
  // start from the same history and the later rename would drop the other's record.
  const StoreLock lock(lock_path_, lock_wait_ms_);
  if (!lock.Held()) {
    Warn("cannot keep the reading place in " + path_ + ": " + lock.Problem());
    return false;
  }
  ReadingHistory history;
  if (ReadHistory(history) == Read::kKeep) return false;
  history.Put(record);
  return WriteHistory(history);
}

}  // namespace ph
