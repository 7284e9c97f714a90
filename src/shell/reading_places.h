// What one run keeps of where its book is read: the book's record from the
// history, noted as each chapter is left and saved at once, so that the run
// may end at any moment and lose at most the chapter open then.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/history_store.h"
#include "shell/reading_history.h"

namespace ph {

// The stamp of the file at `path`; an impossible one (which no later stamp
// equals) when it cannot be read.
FileStamp StampOf(const std::string& path);

class ReadingPlaces {
 public:
  // With no store, nothing is saved; the record still tells where to resume.
  ReadingPlaces(HistoryStore* store, BookRecord record) : store_(store), record_(std::move(record)) {}

  const BookRecord& Record() const { return record_; }
  // Where `chapter` was left, as long as it is still the file `file` read
  // then, unchanged since.
  std::optional<WindowPlace> PlaceOf(int chapter, std::string_view file, const FileStamp& stamp) const;
  // Notes the chapter as the one open last, at `place`, and saves.
  void Note(const ChapterPlace& place);
  void Save();

 private:
  HistoryStore* store_;
  BookRecord record_;
};

}  // namespace ph
