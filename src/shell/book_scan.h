// The scan behind the search of the whole book: every chapter read once, in
// the order of the menu, for a text, with the matching rules of the
// viewer's search (letters a to z in either case, anywhere within the part
// of a line that the viewer shows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/break_check.h"
#include "core/pstring.h"
#include "text/book_source.h"
#include "viewer/book.h"

namespace ph {

// The finds listed at most; those after them are counted only, so that the
// memory a scan takes stays bounded whatever the book holds.
constexpr std::size_t kMostListedFinds = 1000;

// A find, or a chapter that could not be read (error set).
struct BookFind {
  int chapter = 0;            // entry of the chapter table
  std::int64_t line = 0;      // file line from 1; for an error, the lines read before it
  int column = 0;             // where the find begins, from 1
  std::int64_t ordinal = 0;   // the find's place among its chapter's finds, from 1
  PString<80> text;           // the line as the viewer shows it
  int error = 0;              // errno of the failed open or read, or 0
};

struct BookFinds {
  std::vector<BookFind> listed;  // in menu order: finds up to the limit, and every chapter not read
  std::int64_t finds = 0;        // every find, listed or not
  int chapters_with_finds = 0;
  int unreadable = 0;
  int stopped_in = 0;            // the chapter the reader stopped the scan in, or 0
};

// Thrown by a ScanWatch to stop the scan where it is; the finds so far stay.
struct ScanStopped {};

// Asked as the scan goes: between its reads (as any long read asks about
// Ctrl-Break) and as each chapter begins. Either may throw ScanStopped.
class ScanWatch : public BreakCheck {
 public:
  virtual void ChapterBegins(int chapter) = 0;

 protected:
  ~ScanWatch() = default;
};

// Scans chapters 1 to `chapters` of `book` (the files as `source` opens
// them) for `text`, whose letters a to z are upper-cased. Chapters whose
// file is the book's configuration are no chapters to read and are passed
// over, as the menu opens nothing for them.
BookFinds ScanBook(const Book& book, int chapters, BookSource& source, const PString<70>& text,
                   ScanWatch& watch);

}  // namespace ph
