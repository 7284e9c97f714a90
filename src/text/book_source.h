// Where the files of a book are read from: a directory on disk, or another
// store that hands each file over as an open descriptor (an archive).
#pragma once

#include <string>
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
  // Why `name` could not be opened, where the source knows more than the
  // errno value tells ("" otherwise): for the line on standard error, which
  // then names it only once.
  virtual std::string TakeReason(std::string_view /*name*/) { return {}; }
};

// A book in a directory, the current one unless another is given: names are
// opened as the reader opens any file, relative to it.
class DirectoryBookSource final : public BookSource {
 public:
  DirectoryBookSource() = default;
  explicit DirectoryBookSource(std::string directory) : prefix_(directory.empty() ? "" : directory + "/") {}

  int Open(TextFile& file, std::string_view name, bool regular_only) override {
    if (prefix_.empty() || name.empty() || name.front() == '/') return file.Open(name, regular_only);
    return file.Open(prefix_ + std::string(name), regular_only);
  }

 private:
  std::string prefix_;
};

}  // namespace ph
