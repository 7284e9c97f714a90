// What the program's argument names, told by what the file is, not by its
// name: a directory is a book, an EPUB is a book, an archive is a book, any
// other regular file is a single text. Anything else (a FIFO, a device, a
// socket) is refused. Several files are one book of text files.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/archive/archive_book.h"
#include "text/made_book.h"

namespace ph {

struct BookOrigin {
  enum class Kind { kDirectory, kArchive, kText, kMadeBook, kRefused };
  Kind kind = Kind::kRefused;
  std::unique_ptr<ArchiveBook> archive;  // kArchive
  std::string refusal;                   // kRefused: the line for standard error
  int exit_code = 0;                     // kRefused
  std::unique_ptr<MadeBook> made{};      // kMadeBook: an EPUB, or several text files
};

// Looks at `path` without touching the terminal. Archives extract into
// $TMPDIR (else /tmp).
BookOrigin FindBookOrigin(const std::string& path);
// Two or more text files as one book (each a regular file that is not a
// book itself); refused, exit code 2, when one is not.
BookOrigin FindFilesOrigin(const std::vector<std::string>& paths);
// The EPUB at `path` as a book, null when it is not one; `reason` then says
// why when it looked like one ("" when it is no EPUB at all).
std::unique_ptr<MadeBook> OpenEpub(const std::string& path, std::string& reason);

}  // namespace ph
