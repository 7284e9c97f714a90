// A book as the exports read it: the title lines, the menu's setting and the
// chapters, read from BOOK.CFG through a book source the way the reader reads
// them, and each chapter's lines as the reader shows them.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "text/book_source.h"

namespace ph::booktools {

struct PublishedBook {
  struct Chapter {
    std::string name;  // code page 437, as the menu shows it
    std::string file;  // its name in the book
  };
  // Code page 437, each as read (at most 75 characters) and then padded to
  // the width of the widest, as the title box shows them.
  std::array<std::string, 3> titles;
  bool centre_menu = false;
  std::vector<Chapter> chapters;
};

// Why an export stops: a message for standard error, naming the file.
struct PublishFailure {
  std::string message;
};

// Reads BOOK.CFG through `source`; `where` names the book in messages.
// Throws PublishFailure when it cannot be read.
PublishedBook ReadPublishedBook(BookSource& source, const std::string& where);

// Calls `line` with each line of chapter `chapter` as the reader shows it
// (code page 437, its first 80 characters), in order. Throws PublishFailure
// when the file cannot be opened or read.
void ReadChapterLines(BookSource& source, const std::string& where, const PublishedBook::Chapter& chapter,
                      const std::function<void(std::string_view)>& line);

// A code page 437 text with the spaces at both ends removed.
std::string_view Trimmed(std::string_view text);

// `text` padded to `width` as the title box and a centred menu pad their
// lines: a space behind, then one in front, until it fits, so that an odd
// difference leaves the extra space behind.
std::string Centred(std::string text, std::size_t width);

// The file of chapter `index` (0-based) in an export: "chapter-01.EXTENSION".
std::string ChapterFileName(std::size_t index, std::string_view extension);

}  // namespace ph::booktools
