/*
 * Reads a book's configuration file and its chapters for the exports, throwing PublishFailure on
 * an open or read error. The configuration has no keys: a line's meaning is its position, so the
 * reads in ReadPublishedBook must keep their order and number. The chapters' text is not held
 * there but streamed later by ReadChapterLines.
 */
#include "booktools/published_book.h"

#include <algorithm>
#include <cstring>

#include "core/pstring.h"
#include "core/shell_words.h"
#include "text/book_format.h"
#include "text/text_file.h"

namespace ph::booktools {
namespace {

namespace format = book_format;

constexpr std::size_t kMinTitleWidth = 4;
constexpr std::size_t kTitleReadWidth = 76;  // as read; the title box shows format::kTitleWidth of it
constexpr std::size_t kLineBatch = 256;

std::string Reason(int error) {
  // kNotRegularFile is TextFile's own code, not an errno value that strerror could explain.
  return error == TextFile::kNotRegularFile ? "not a regular file" : std::strerror(error);
}

[[noreturn]] void Fail(const std::string& where, const std::string& file, int error) {
  throw PublishFailure{where + ": " + MessageName(file) + ": " + Reason(error)};
}

template <std::size_t N>
std::string ReadConfigLine(TextFile& file, const std::string& where) {
  PString<N> line;
  file.ReadLine(line);
  if (file.Error() != 0) Fail(where, format::kConfigName, file.Error());
  return std::string(line.View());
}

}  // namespace

// "abc" to width 6 becomes "abc ", " abc ", then " abc  ". Text already wide enough comes back
// uncut.
std::string Centred(std::string text, std::size_t width) {
  while (text.size() < width) {
    text.push_back(' ');
    if (text.size() < width) text.insert(text.begin(), ' ');
  }
  return text;
}

std::string ChapterFileName(std::size_t index, std::string_view extension) {
  const std::string number = std::to_string(index + 1);
  return "chapter-" + std::string(number.size() < 2 ? 1 : 0, '0') + number + "." + std::string(extension);
}

// The result points into the caller's text and lives no longer than it; text of spaces alone gives
// an empty view.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

PublishedBook ReadPublishedBook(BookSource& source, const std::string& where) {
  TextFile file;
  if (int error = source.Open(file, format::kConfigOpenName, true); error != 0) Fail(where, format::kConfigName, error);
  PublishedBook book;
  // Padded as read, then cut to what the title box shows.
  std::size_t width = kMinTitleWidth;
  for (std::string& title : book.titles) {
    title = ReadConfigLine<kTitleReadWidth>(file, where);
    width = std::max(width, title.size());
  }
  // A second pass, because the widest title is known only when all have been read.
  for (std::string& title : book.titles) {
    title = Centred(title, width);
    if (title.size() > format::kTitleWidth) title.resize(format::kTitleWidth);
  }
  // The value is dropped, but the call is needed to move on to the next line.
  ReadConfigLine<format::kNameWidth>(file, where);  // the sound setting means nothing on a page
  book.centre_menu = ReadConfigLine<format::kNameWidth>(file, where) == format::kCentre;
  for (int i = 0; i < format::kNameLines; ++i) {
    std::string name = ReadConfigLine<format::kNameWidth>(file, where);
    if (!name.empty()) book.chapters.push_back({name, ""});
  }
  // File names are matched to the non-empty names by order: with names A, blank, C, the first file
  // line goes to A and the second to C.
  for (PublishedBook::Chapter& chapter : book.chapters) chapter.file = ReadConfigLine<format::kFileNameWidth>(file, where);
  if (int error = file.Close(); error != 0) Fail(where, format::kConfigName, error);
  return book;
}

void ReadChapterLines(BookSource& source, const std::string& where, const PublishedBook::Chapter& chapter,
                      const std::function<void(std::string_view)>& line) {
  TextFile file;
  if (int error = source.Open(file, chapter.file, true); error != 0) Fail(where, chapter.file, error);
  // The batch is reused, so a view passed to `line` holds good only during that call.
  std::vector<PString<format::kChapterLineWidth>> lines(kLineBatch);
  while (!file.Eof()) {
    std::size_t n = file.ReadLinesInBuffer(lines.data(), lines.size());
    // When the buffer yields no line, one is read singly, so each round of the loop has at least
    // one to deliver.
    if (n == 0) file.ReadLine(lines[n++]);
    if (file.Error() != 0) Fail(where, chapter.file, file.Error());
    for (std::size_t i = 0; i < n; ++i) line(lines[i].View());
  }
  // Eof may end the loop before the check inside it has seen an error, so it is asked for once
  // more.
  if (file.Error() != 0) Fail(where, chapter.file, file.Error());
  file.Close();
}

}  // namespace ph::booktools
