// --make-book: a complete book written from ordinary text files.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "text/book_format.h"
#include "text/made_book.h"

namespace ph::booktools {

struct MakeBookRequest {
  std::string dir;
  std::vector<std::string> titles;  // at most three; none: DIR's base name
  bool no_sound = false;
  bool center = false;
  bool force = false;               // write into a DIR that is not empty
  std::vector<std::string> files;   // one chapter each, in this order
  // Opens a FILE that is a book of another kind (an EPUB), null when it is
  // none (with `reason` set when it is one that cannot be read). A single
  // such FILE gives the book its chapters, titles and names.
  MadeBookOpener open_book;
};

using book_format::kMaxChapters;
inline constexpr int kExitRefused = 2;  // nothing was written
inline constexpr int kExitFailed = 1;   // writing failed; nothing was left behind

// Writes the book; the report of lossy changes goes to `err`, the closing
// "wrote DIR: ..." line to `out`. Returns the exit code.
int MakeBook(const MakeBookRequest& request, std::ostream& out, std::ostream& err);

}  // namespace ph::booktools
