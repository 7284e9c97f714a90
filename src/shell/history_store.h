// The reading history on disk: one small text file in the user's state
// directory, read whole, and written whole under a lock to a temporary file
// that is then renamed over it, so a reader never sees half of it and two
// runs at once lose nothing. Nothing here is ever fatal: each problem is
// told once, as a line for standard error, and reading goes on.
#pragma once

#include <string>

#include "shell/reading_history.h"

namespace ph {

class HistoryStore {
 public:
  static constexpr const char* kFileName = "history";
  // The longest the store waits for another run to finish writing.
  static constexpr int kLockWaitMs = 2000;
  // A longer file is no history this program wrote.
  static constexpr std::size_t kMaxFileBytes = 16 * 1024 * 1024;

  // The store in `directory`, made (with its parents) when first written.
  explicit HistoryStore(std::string directory, int lock_wait_ms = kLockWaitMs);

  // $XDG_STATE_HOME/pagehaven when that is an absolute path, else
  // $HOME/.local/state/pagehaven; empty when neither can be told.
  static std::string DefaultDirectory();

  const std::string& Path() const { return path_; }

  // The history as it is on disk; empty when there is none, and when it
  // cannot be read (which is told).
  ReadingHistory Load();
  // Puts `record` into the history on disk, in place of the book's earlier
  // one. False when it could not (which is told). A damaged file is
  // replaced; one that cannot be read, or that a newer PageHaven wrote, is
  // left as it is.
  bool Save(const BookRecord& record);

  // The first problem met, as one line with its end, the first time it is
  // asked for; empty after that and when there was none.
  std::string TakeWarning();

 private:
  enum class Read { kRead, kMissing, kReplaceable, kKeep };
  Read ReadHistory(ReadingHistory& history);
  bool WriteHistory(const ReadingHistory& history);
  void Warn(const std::string& problem);

  std::string directory_;
  std::string path_;
  std::string lock_path_;
  int lock_wait_ms_;
  std::string warning_;
  bool warned_ = false;
};

}  // namespace ph
