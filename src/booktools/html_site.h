// The web site of a book: index.html (the title box and the chapter menu as
// the reader draws them, each entry a link), one page per chapter (its lines
// in an 80-column block in the page colours, with a status line), one
// stylesheet and one small script for the reader's keys. Nothing refers to
// anything outside the site, and every page reads without the script.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "booktools/published_book.h"

namespace ph::booktools {

// Where the site's files go: Begin starts a file, Add appends to it, End
// finishes it (each throws PublishFailure when writing fails).
class SiteSink {
 public:
  virtual ~SiteSink() = default;
  virtual void Begin(const std::string& name) = 0;
  virtual void Add(std::string_view bytes) = 0;
  virtual void End() = 0;
};

// The lines of chapter `index` (0-based), handed to `line` one by one.
using ChapterReader = std::function<void(std::size_t index, const std::function<void(std::string_view)>& line)>;

std::string ChapterPageName(std::size_t index);  // 0-based

void WriteSite(const PublishedBook& book, const std::string& lang, const ChapterReader& chapters, SiteSink& sink);

}  // namespace ph::booktools
