// The reading places of one run of the reader: the history loaded at the
// start, the book to open when -r names none, and the places the shell
// keeps for the book opened. Problems with the history are told on standard
// error, once, and never stop the run.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "cli_options.h"
#include "shell/history_store.h"
#include "shell/reading_places.h"

namespace ph {

class ReadingSession {
 public:
  explicit ReadingSession(const CommandLine& command);

  // What to open: `given`, or with -r and no book the book read last (the
  // files of one made of several; none: the current directory).
  std::vector<std::string> BookToOpen(const std::string& given);
  // The book is known now by its real path (or its path, when that cannot
  // be told).
  void Open(const std::string& book);

  ReadingPlaces* Places() { return places_ ? &*places_ : nullptr; }
  bool Resume() const { return resume_; }
  // A problem met while the terminal was the reader's, as a line for
  // standard error once it is given back.
  std::string TakeWarning() { return store_ ? store_->TakeWarning() : std::string(); }

 private:
  void TellNow();

  bool resume_;
  bool record_;
  bool told_nothing_recorded_ = false;
  std::optional<HistoryStore> store_;
  ReadingHistory history_;
  std::optional<ReadingPlaces> places_;
};

// A book made of several files is known by their paths, one a line.
std::string JoinBookFiles(const std::vector<std::string>& files);
std::vector<std::string> SplitBookFiles(const std::string& book);

// The real path of the book at `path` ("" or a directory made current: the
// current directory).
std::string BookKey(const std::string& path, bool made_current);

// --history: the books read, newest first, on `out`. Returns the exit code.
int PrintHistory(std::FILE* out);

}  // namespace ph
