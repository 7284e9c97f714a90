// What the program's argument names, told by what the file is, not by its
// name: a directory is a book, an archive is a book, any other regular file
// is a single text. Anything else (a FIFO, a device, a socket) is refused.
#pragma once

#include <memory>
#include <string>

#include "devices/archive/archive_book.h"

namespace ph {

struct BookOrigin {
  enum class Kind { kDirectory, kArchive, kText, kRefused };
  Kind kind = Kind::kRefused;
  std::unique_ptr<ArchiveBook> archive;  // kArchive
  std::string refusal;                   // kRefused: the line for standard error
  int exit_code = 0;                     // kRefused
};

// Looks at `path` without touching the terminal. Archives extract into
// $TMPDIR (else /tmp).
BookOrigin FindBookOrigin(const std::string& path);

}  // namespace ph
