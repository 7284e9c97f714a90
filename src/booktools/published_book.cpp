#include "booktools/published_book.h"

#include <algorithm>
#include <cstring>

#include "core/pstring.h"
#include "core/shell_words.h"
#include "text/text_file.h"

namespace ph::booktools {
namespace {

constexpr const char* kConfigName = "book.cfg";
constexpr std::size_t kTitleWidth = 75;
constexpr std::size_t kMinTitleWidth = 4;
constexpr int kChapterNameLines = 45;
constexpr const char* kCentreLine = "center";
constexpr std::size_t kLineBatch = 256;

std::string Reason(int error) {
  return error == TextFile::kNotRegularFile ? "not a regular file" : std::strerror(error);
}

[[noreturn]] void Fail(const std::string& where, const std::string& file, int error) {
  throw PublishFailure{where + ": " + MessageName(file) + ": " + Reason(error)};
}

template <std::size_t N>
std::string ReadConfigLine(TextFile& file, const std::string& where) {
  PString<N> line;
  file.ReadLine(line);
  if (file.Error() != 0) Fail(where, "BOOK.CFG", file.Error());
  return std::string(line.View());
}

// A space behind, then one in front, until it fits: an odd difference leaves
// the extra space behind, as the title box centres its lines.
std::string Padded(std::string text, std::size_t width) {
  while (text.size() < width) {
    text.push_back(' ');
    if (text.size() < width) text.insert(text.begin(), ' ');
  }
  return text;
}

}  // namespace

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

PublishedBook ReadPublishedBook(BookSource& source, const std::string& where) {
  TextFile file;
  if (int error = source.Open(file, kConfigName, true); error != 0) Fail(where, "BOOK.CFG", error);
  PublishedBook book;
  std::size_t width = kMinTitleWidth;
  for (std::string& title : book.titles) {
    title = ReadConfigLine<76>(file, where);
    if (title.size() > kTitleWidth) title.resize(kTitleWidth);
    width = std::max(width, title.size());
  }
  for (std::string& title : book.titles) title = Padded(title, width);
  ReadConfigLine<70>(file, where);  // the sound setting means nothing on a page
  book.centre_menu = ReadConfigLine<70>(file, where) == kCentreLine;
  for (int i = 0; i < kChapterNameLines; ++i) {
    std::string name = ReadConfigLine<70>(file, where);
    if (!name.empty()) book.chapters.push_back({name, ""});
  }
  for (PublishedBook::Chapter& chapter : book.chapters) chapter.file = ReadConfigLine<12>(file, where);
  if (int error = file.Close(); error != 0) Fail(where, "BOOK.CFG", error);
  return book;
}

void ReadChapterLines(BookSource& source, const std::string& where, const PublishedBook::Chapter& chapter,
                      const std::function<void(std::string_view)>& line) {
  TextFile file;
  if (int error = source.Open(file, chapter.file, true); error != 0) Fail(where, chapter.file, error);
  std::vector<PString<80>> lines(kLineBatch);
  while (!file.Eof()) {
    std::size_t n = file.ReadLinesInBuffer(lines.data(), lines.size());
    if (n == 0) file.ReadLine(lines[n++]);
    if (file.Error() != 0) Fail(where, chapter.file, file.Error());
    for (std::size_t i = 0; i < n; ++i) line(lines[i].View());
  }
  if (file.Error() != 0) Fail(where, chapter.file, file.Error());
  file.Close();
}

}  // namespace ph::booktools
