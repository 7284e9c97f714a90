// --export-html and --export-epub: a book published as a static web site in
// the look of the reader's screens, or as an EPUB for e-readers.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "text/book_source.h"

namespace ph::booktools {

struct PublishRequest {
  enum class Format { kHtml, kEpub };
  Format format = Format::kHtml;
  std::string out;   // the site's directory, or the EPUB file
  std::string book;  // as given, for messages; "" the current directory; the first of `files`
  std::vector<std::string> files;  // every BOOK given: one book, or two or more text files as one
  bool force = false;
  std::string lang = "en";  // the text's language, as a BCP 47 tag
};

// Reads the book through `source` and writes it. Nothing is left behind
// when it fails: one line on `err`, and the exit code (2 refused before
// anything was written, 1 reading or writing failed). On success one line on
// `out` says what was written.
int Publish(const PublishRequest& request, BookSource& source, std::ostream& out, std::ostream& err);

}  // namespace ph::booktools
