// Where the files of a book are read from: a directory on disk, or another
// store that hands each file over as an open descriptor (an archive).
#pragma once

#include <string_view>

#include "text/text_file.h"

namespace ph {

class BookSource {
 public:
  virtual ~BookSource() = default;
  // Opens the book's file `name` on `file`, from its start; with
  // `regular_only` anything but a regular file is refused. Returns 0 or the
  // errno value of the failure.
  virtual int Open(TextFile& file, std::string_view name, bool regular_only) = 0;
};

// A book in the current directory: names are opened as the reader opens any
// file, relative to it.
class DirectoryBookSource final : public BookSource {
 public:
  int Open(TextFile& file, std::string_view name, bool regular_only) override {
    return file.Open(name, regular_only);
  }
};

}  // namespace ph
