// The scan of the whole book: each chapter is passed through the line
// finder of the viewer's search in the file's bytes, and only the lines that
// hold a find are read as lines.
#include "shell/book_scan.h"

#include <limits>

#include "text/book_format.h"
#include "text/line_find.h"
#include "text/text_file.h"
#include "viewer/viewer.h"

namespace ph {
namespace {

// The configuration file is known by this exact name in the chapter table.
constexpr std::string_view kConfigName = book_format::kConfigOpenName;

// The scan notes no line positions: one mark would fall due only after
// this many lines.
constexpr std::int64_t kNoMarks = std::numeric_limits<std::int64_t>::max();
// Lines without a find, read one by one after one with a find, before the
// scan skips again: about the bytes of a read buffer.
constexpr std::int64_t kQuietLinesBeforeSkipping = 4096;

BookFind Unreadable(int chapter, std::int64_t lines_read, int error) {
  BookFind failed;
  failed.chapter = chapter;
  failed.line = lines_read;
  failed.error = error;
  return failed;
}

class ChapterScan {
 public:
  ChapterScan(int chapter, const LineFind& find, BookFinds& out) : chapter_(chapter), find_(find), out_(out) {}

  // Reads `file` to its end (or to a failed read, which is listed).
  void Run(TextFile& file) {
    std::vector<std::uint64_t> no_marks;
    for (;;) {
      const TextFile::Skipped skipped = file.SkipLinesWithoutFind(find_, line_, kNoMarks, no_marks);
      line_ += skipped.lines;
      if (!skipped.stopped || file.Error() != 0 || file.Eof()) break;
      // The line of the find, read from its start as the viewer reads it.
      if (file.Tell() != skipped.line_start) file.Seek(skipped.line_start);
      ReadWhileFindsAreNear(file);
      if (file.Error() != 0) break;
    }
    if (file.Error() != 0) {
      out_.listed.push_back(Unreadable(chapter_, line_, file.Error()));
      ++out_.unreadable;
    }
  }

 private:
  // Reads lines one by one from a line with a find on, until many lines in
  // a row have none: each skip that stops at a find costs a search of the
  // rest of its buffer, which lines read one by one do not.
  void ReadWhileFindsAreNear(TextFile& file) {
    PString<80> text;
    for (std::int64_t quiet = 0; quiet < kQuietLinesBeforeSkipping && !file.Eof();) {
      file.ReadLine(text);
      if (file.Error() != 0) return;
      ++line_;
      quiet = TakeFinds(text) ? 0 : quiet + 1;
    }
  }

  // Every find in the line, overlapping ones too, as the viewer's search
  // meets them column after column. True when there was one.
  bool TakeFinds(const PString<80>& text) {
    const std::uint8_t* bytes = text.Data();
    const std::size_t size = text.Length();
    std::size_t from = 0;
    while (from < size) {
      const LineFind::Hit hit =
          find_.First(bytes + from, size - from, -static_cast<std::ptrdiff_t>(from), true);
      if (hit.index >= size - from) break;
      const std::size_t at = from + hit.index;
      if (++ordinal_ == 1) ++out_.chapters_with_finds;
      ++out_.finds;
      if (ListedFinds() < kMostListedFinds) {
        BookFind listed;
        listed.chapter = chapter_;
        listed.line = line_;
        listed.column = static_cast<int>(at) + 1;
        listed.ordinal = ordinal_;
        listed.text = text;
        out_.listed.push_back(listed);
      }
      from = at + 1;
    }
    return from > 0;
  }

  std::size_t ListedFinds() const {
    return out_.listed.size() - static_cast<std::size_t>(out_.unreadable);
  }

  int chapter_;
  const LineFind& find_;
  BookFinds& out_;
  std::int64_t line_ = 0;
  std::int64_t ordinal_ = 0;
};

// A failure to close changes nothing for the reader.
void Done(TextFile& file) {
  file.Close();
  file.TakeError();
}

}  // namespace

BookFinds ScanBook(const Book& book, int chapters, BookSource& source, const PString<70>& text,
                   ScanWatch& watch) {
  BookFinds out;
  const LineFind find = FindInFileBytes(text);
  TextFile file;
  file.WatchBreaks(&watch);
  int chapter = 1;
  try {
    for (; chapter <= chapters; ++chapter) {
      const PString<12>& name = book.ChapterFiles[static_cast<std::size_t>(chapter)];
      if (name == kConfigName) continue;
      watch.ChapterBegins(chapter);
      if (const int error = source.Open(file, name.View(), true); error != 0) {
        out.listed.push_back(Unreadable(chapter, 0, error));
        ++out.unreadable;
        continue;
      }
      ChapterScan(chapter, find, out).Run(file);
      Done(file);
    }
  } catch (const ScanStopped&) {
    out.stopped_in = chapter;
  }
  Done(file);
  return out;
}

}  // namespace ph
