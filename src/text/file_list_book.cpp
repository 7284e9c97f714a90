/*
 * Makes one book of several text files: the constructor reads the start of each file to name its
 * chapter, and OpenChapter later opens the text itself. paths_ and chapters_ keep the same order,
 * so one index serves both.
 */
#include "text/file_list_book.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "text/book_format.h"

namespace ph {
namespace {

// A name stands near the start; more is not read for it.
constexpr std::size_t kNameScan = 64 * 1024;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kUnnamed = "Chapter";

// Non-blocking, so that a FIFO without a writer cannot hang the open. A file that cannot be opened
// gives an empty string, and its chapter is then named after the file.
std::string Prefix(const std::string& path) {
  std::string bytes(kNameScan, '\0');
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  std::size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

std::string NameFromFileName(const std::string& path) {
  std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
  // "a/one.two.txt" gives "one.two"; a dot in first place does not count, so ".notes" stays whole.
  if (auto dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  std::string name = BookLine(base, book_format::kNameWidth);
  return name.empty() ? kUnnamed : name;
}

}  // namespace

std::string ChapterNameOfFile(const std::string& path) {
  const std::string bytes = Prefix(path);
  std::string_view text = bytes;
  if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = text.substr(0, end);
    // "## One" gives "One"; a line of these characters alone is passed over, as is the empty one
    // between CR and LF.
    std::size_t start = line.find_first_not_of("# \t\f");
    if (start != std::string_view::npos) {
      std::string name = BookLine(line.substr(start), book_format::kNameWidth);
      if (!name.empty()) return name;
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return NameFromFileName(path);
}

FileListBook::FileListBook(std::vector<std::string> paths, const std::string& title) : paths_(std::move(paths)) {
  titles_ = {BookLine(title, book_format::kTitleWidth)};
  // Works from paths_, since the parameter has been moved from.
  std::vector<std::string> labels = ChapterFileLabels(paths_);
  for (std::size_t i = 0; i < paths_.size(); ++i) chapters_.push_back({ChapterNameOfFile(paths_[i]), labels[i]});
}

int FileListBook::OpenChapter(TextFile& file, std::size_t index) { return file.OpenPlainText(paths_[index]); }

}  // namespace ph
