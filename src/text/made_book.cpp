/*
 * Serves a book that exists only in memory through the calls used for a book directory. Open
 * compares the requested name with the configuration's name first, then with each chapter's file
 * name, and leaves the chapter's text to the subclass's OpenChapter. BookLine and
 * ChapterFileLabels make strings that fit the limits of the book's form, and the names a book
 * gives its chapters must differ, since Open takes the first match.
 */
#include "text/made_book.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "text/book_format.h"
#include "text/white_space.h"

namespace ph {
namespace {

constexpr const char* kLeftAligned = "left";

// A write may take only part of the bytes, so the rest is offered again until none is left; an
// interrupted call is simply repeated.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::string BaseName(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::string MadeBook::ConfigText() const {
  std::string text;
  auto line = [&](std::string_view s) { text.append(s).append("\r\n"); };
  const std::vector<std::string>& titles = Titles();
  // Lines are known by their position, so missing titles and names become empty lines: the file
  // names then start at the same line however many chapters there are.
  for (int i = 0; i < book_format::kTitleLines; ++i)
    line(i < static_cast<int>(titles.size()) ? std::string_view(titles[i]) : "");
  line(book_format::kNoSound);
  line(kLeftAligned);
  const std::vector<Chapter>& chapters = Chapters();
  for (int i = 0; i < book_format::kNameLines; ++i)
    line(i < static_cast<int>(chapters.size()) ? std::string_view(chapters[i].name) : "");
  for (const Chapter& chapter : chapters) line(chapter.file);
  return text;
}

int MadeBook::Open(TextFile& file, std::string_view name, bool /*regular_only*/) {
  if (name == book_format::kConfigOpenName) {
    int fd = ::memfd_create("pagehaven-book-cfg", MFD_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && !WriteAll(fd, ConfigText())) {
      // Taken before close, which may change errno, and never 0, or the closed descriptor would go
      // on to OpenDescriptor.
      error = errno != 0 ? errno : EIO;
      ::close(fd);
    }
    if (error != 0) {
      file.FailOpen(error);
      return error;
    }
    return file.OpenDescriptor(fd, book_format::kConfigName);
  }
  const std::vector<Chapter>& chapters = Chapters();
  for (std::size_t i = 0; i < chapters.size(); ++i)
    if (chapters[i].file == name) return OpenChapter(file, i);
  file.FailOpen(ENOENT);
  return ENOENT;
}

std::string BookLine(std::string_view text, std::size_t width, bool* cut, ConvertStats* stats) {
  const std::string collapsed = CollapsedSpaces(text);
  std::vector<std::string> lines;
  ConvertLine(collapsed, IsValidUtf8(collapsed), lines, stats);
  std::string joined;
  // ConvertLine wraps at 80 and drops the space it breaks at; joining the pieces puts it back.
  for (const std::string& line : lines) joined += (joined.empty() ? "" : " ") + line;
  if (cut != nullptr) *cut = joined.size() > width;
  if (joined.size() > width) joined.resize(width);
  while (!joined.empty() && joined.back() == ' ') joined.pop_back();
  return joined;
}

std::vector<std::string> ChapterFileLabels(const std::vector<std::string>& paths) {
  std::vector<std::string> labels;
  auto taken = [&](const std::string& label) {
    return ::strcasecmp(label.c_str(), book_format::kConfigOpenName) == 0 ||
           std::find(labels.begin(), labels.end(), label) != labels.end();
  };
  for (std::size_t i = 0; i < paths.size(); ++i) {
    std::string label = BaseName(paths[i]);
    if (label.empty() || label.size() > book_format::kFileNameWidth || taken(label)) {
      std::string number = "~" + std::to_string(i + 1);
      std::string extension;
      // The extension counts its dot: ".txt" is kept, ".html" is not, and a leading dot starts
      // none.
      if (std::size_t dot = label.rfind('.'); dot != std::string::npos && dot > 0 && label.size() - dot <= 4)
        extension = label.substr(dot);
      std::string stem = label.substr(0, label.size() - extension.size());
      // Unsigned, so the width must hold number and extension. With a width of 12, "LONGNAMES.TXT"
      // as third path leaves 12 - 2 - 4 = 6, giving "LONGNA~3.TXT".
      std::size_t room = book_format::kFileNameWidth - number.size() - extension.size();
      label = stem.substr(0, std::min(room, std::size_t{8})) + number + extension;
    }
    labels.push_back(label);
  }
  return labels;
}

int MakeUnnamedFile(const std::string& dir) {
  // O_EXCL with O_TMPFILE keeps the file from being linked to a name later. Not every file system
  // supports O_TMPFILE, hence the fallback.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) fd = ::memfd_create("pagehaven-text", MFD_CLOEXEC);
  return fd;
}

}  // namespace ph
