// The reading history: for each book read, the chapter last open and the
// page reached in each chapter, and its text form (the state file's format,
// described in the README).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "viewer/line_window.h"

namespace ph {

// Enough of a file to notice that it changed: its size and the time of its
// last change.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t mtime_ns = 0;
  bool operator==(const FileStamp&) const = default;
};

struct ChapterPlace {
  int chapter = 0;   // its entry in the menu, from 1 (a single text is chapter 1)
  std::string file;  // its file name as the book lists it
  std::string name;  // its name in the menu
  FileStamp stamp;   // of the file its lines were read from when the place was noted
  WindowPlace place;
  bool operator==(const ChapterPlace&) const = default;

  // The number of the first line on the page.
  std::int64_t TopLine() const;
};

struct BookRecord {
  std::string book;       // its real path (an archive's or a text's own path)
  std::int64_t when = 0;  // seconds since the epoch of the last reading
  int last_chapter = 0;   // the chapter last open; 0 when none was opened
  std::vector<ChapterPlace> chapters;
  bool operator==(const BookRecord&) const = default;

  const ChapterPlace* Find(int chapter) const;
  // Replaces the chapter's place, or adds it.
  void Note(const ChapterPlace& place);
};

struct ReadingHistory {
  static constexpr int kFormat = 1;
  // Beyond this many books, the ones read longest ago are dropped.
  static constexpr std::size_t kMaxBooks = 300;

  std::vector<BookRecord> books;  // newest first
  bool operator==(const ReadingHistory&) const = default;

  const BookRecord* Find(std::string_view book) const;
  // Replaces the book's record, or adds it, keeping the order and the limit.
  void Put(const BookRecord& record);
};

std::string FormatHistory(const ReadingHistory& history);

struct HistoryParse {
  enum class Status { kRead, kDamaged, kNewer };
  Status status = Status::kRead;
  std::string problem;  // kDamaged, kNewer: what is wrong, and where
};
// Reads the text form into `history`, which is left empty unless it is all
// well formed.
HistoryParse ParseHistory(std::string_view text, ReadingHistory& history);

// One line per book, newest first, fields apart by tabs: the date and time
// of the reading (local time), the book, the chapter's number, its name and
// the first line of its page. Tabs, line ends and backslashes inside a field
// are written as \t, \n, \r and \\.
std::string HistoryListing(const ReadingHistory& history);

}  // namespace ph
