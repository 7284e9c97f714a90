/*
 * Loads the reading history when resuming or recording is asked for, then picks the book to open
 * and sets up its places from that history. BookToOpen has to run before Open, since it sets the
 * flag that keeps Open from reporting a missing place a second time. Without either option, or
 * without a state directory, store_ stays empty and Open leaves places_ unset.
 */
#include "reading_session.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace ph {

ReadingSession::ReadingSession(const CommandLine& command) : resume_(command.resume), record_(command.record) {
  if (!resume_ && !record_) return;  // the history is not touched at all
  const std::string directory = HistoryStore::DefaultDirectory();
  if (directory.empty()) {
    std::fputs("pagehaven: neither XDG_STATE_HOME nor HOME names a directory; reading places are not kept\n", stderr);
    return;
  }
  store_.emplace(directory);
  history_ = store_->Load();
  TellNow();
}

void ReadingSession::TellNow() {
  const std::string warning = TakeWarning();
  std::fputs(warning.c_str(), stderr);
}

std::vector<std::string> ReadingSession::BookToOpen(const std::string& given) {
  if (!given.empty() || !resume_ || !store_) return given.empty() ? std::vector<std::string>{} : std::vector{given};
  // An empty history yields end(); among records with equal times the first one wins.
  const auto newest = std::max_element(history_.books.begin(), history_.books.end(),
                                       [](const BookRecord& a, const BookRecord& b) { return a.when < b.when; });
  if (newest != history_.books.end()) return SplitBookFiles(newest->book);
  std::fputs("pagehaven: -r: no book has been read yet; starting as usual\n", stderr);
  told_nothing_recorded_ = true;
  return {};
}

void ReadingSession::Open(const std::string& book) {
  if (!store_) return;
  const BookRecord* found = history_.Find(book);
  if (resume_ && found == nullptr && !told_nothing_recorded_)
    std::fprintf(stderr, "pagehaven: -r: no place recorded for %s; starting at its beginning\n", book.c_str());
  // Without recording, the places get a null store; a book not found starts from a fresh record.
  places_.emplace(record_ ? &*store_ : nullptr, found ? *found : BookRecord{book, 0, 0, {}});
}

std::string JoinBookFiles(const std::vector<std::string>& files) {
  std::string book;
  for (const std::string& file : files) book += (book.empty() ? "" : "\n") + file;
  return book;
}

std::vector<std::string> SplitBookFiles(const std::string& book) {
  std::vector<std::string> files;
  for (std::size_t at = 0;;) {
    const std::size_t end = book.find('\n', at);
    // For "a\nb", the first pass takes one character from 0, the second starts at 2, where the
    // huge count from npos is cut at the string's end. An empty string gives one empty name.
    files.push_back(book.substr(at, end - at));
    if (end == std::string::npos) return files;
    at = end + 1;
  }
}

std::string BookKey(const std::string& path, bool made_current) {
  // realpath fails on an empty path, so "." stands in for it.
  const std::string named = made_current || path.empty() ? "." : path;
  char real[PATH_MAX];
  if (::realpath(named.c_str(), real) != nullptr) return real;
  return named;
}

int PrintHistory(std::FILE* out) {
  const std::string directory = HistoryStore::DefaultDirectory();
  if (directory.empty()) {
    std::fputs("pagehaven: neither XDG_STATE_HOME nor HOME names a directory: no history to list\n", stderr);
    return 1;
  }
  HistoryStore store(directory);
  const std::string listing = HistoryListing(store.Load());
  std::fputs(store.TakeWarning().c_str(), stderr);
  std::fputs(listing.c_str(), out);
  // Output may still be buffered, so a failed write can surface only at this flush.
  return std::fflush(out) == 0 ? 0 : 1;
}

}  // namespace ph
