/*
 * Turns a reading history into lines of tab-separated fields and back, and into a listing for
 * people. FormatHistory writes a header, then each book followed by its chapters, then an end line
 * with the number of books. ParseHistory checks the header itself and hands the later records to
 * Parser, which fills the caller's history as it goes; a chapter belongs to the book last read, so
 * the order of lines matters. One bad line empties the history again, so a caller gets all of it
 * or nothing.
 */
#include "shell/reading_history.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <limits>
#include <optional>

#include "viewer/viewer.h"

namespace ph {
namespace {

// The format number follows the trailing space directly; writing and parsing share this text.
constexpr std::string_view kHeader = "pagehaven-history ";
// Must start with '#', which makes ParseHistory skip the line.
constexpr std::string_view kComment =
    "# PageHaven's reading places; written anew as a whole, see the README for the format.";
constexpr int kMaxChapter = 100000;

// The escapes of a free-text field, so that each record stays one line of
// fields apart by tabs.
struct Escape {
  char byte;
  char letter;
};
// Read in both directions. The backslash needs an escape of its own, or a backslash followed by a
// plain "t" in a path would come back as a tab.
constexpr Escape kEscapes[] = {{'\\', '\\'}, {'\t', 't'}, {'\n', 'n'}, {'\r', 'r'}};

std::string EscapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto* escape = std::find_if(std::begin(kEscapes), std::end(kEscapes), [c](const Escape& e) { return e.byte == c; });
    if (escape == std::end(kEscapes)) {
      out += c;
    } else {
      out += '\\';
      out += escape->letter;
    }
  }
  return out;
}

// Gives nothing for a backslash at the very end or before a letter that is not in the table.
std::optional<std::string> UnescapeField(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    const char letter = text[i];
    const auto* escape =
        std::find_if(std::begin(kEscapes), std::end(kEscapes), [letter](const Escape& e) { return e.letter == letter; });
    if (escape == std::end(kEscapes)) return std::nullopt;
    out += escape->byte;
  }
  return out;
}

// Gives at least one field, even for an empty line, so fields[0] exists; two tabs in a row give an
// empty field between them. The views point into the parsed text and must not outlive it.
std::vector<std::string_view> SplitFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

// A whole field of decimal digits (a leading minus where T is signed) within
// [low, high].
template <typename T>
std::optional<T> Number(std::string_view field, T low, T high) {
  T value{};
  const char* end = field.data() + field.size();
  const auto [at, error] = std::from_chars(field.data(), end, value);
  // from_chars stops at the first character that does not fit, so "12x" is caught by at != end; a
  // number too big for T comes back as an error.
  if (field.empty() || error != std::errc() || at != end || value < low || value > high) return std::nullopt;
  return value;
}

template <typename T>
constexpr T kMax = std::numeric_limits<T>::max();

struct Parser {
  ReadingHistory& history;
  int line_number = 0;
  std::string problem;

  // Returns false so that a check can report and leave in one statement.
  bool Fail(std::string_view what) {
    problem = "line " + std::to_string(line_number) + ": " + std::string(what);
    return false;
  }

  bool Book(const std::vector<std::string_view>& f) {
    if (f.size() != 4) return Fail("a book needs 4 fields");
    const auto when = Number<std::int64_t>(f[1], 0, kMax<std::int64_t>);
    // 0 is allowed and stands for no last chapter; HistoryListing then prints dashes.
    const auto last = Number<int>(f[2], 0, kMaxChapter);
    const auto path = UnescapeField(f[3]);
    if (!when || !last || !path || path->empty()) return Fail("bad book");
    // Find gives the first match, so a second record of the same book could never be reached.
    if (history.Find(*path) != nullptr) return Fail("the book is listed twice");
    history.books.push_back({*path, *when, *last, {}});
    return true;
  }

  bool Chapter(const std::vector<std::string_view>& f) {
    if (history.books.empty()) return Fail("a chapter before any book");
    if (f.size() != 9) return Fail("a chapter needs 9 fields");
    const auto number = Number<int>(f[1], 1, kMaxChapter);
    const auto size = Number<std::uint64_t>(f[2], 0, kMax<std::uint64_t>);
    const auto mtime = Number<std::int64_t>(f[3], std::numeric_limits<std::int64_t>::min(), kMax<std::int64_t>);
    // The upper limit leaves room for kWindowSlots, the most current_line may be, so that the sum
    // in TopLine cannot overflow.
    const auto before = Number<std::int64_t>(f[4], 0, kMax<std::int64_t> - kWindowSlots);
    const auto offset = Number<std::uint64_t>(f[5], 0, kMax<std::uint64_t>);
    const auto current = Number<int>(f[6], 0, kWindowSlots);
    const auto file = UnescapeField(f[7]);
    const auto name = UnescapeField(f[8]);
    if (!number || !size || !mtime || !before || !offset || !current || !file || !name) return Fail("bad chapter");
    if (*before % kRefillStep != 0) return Fail("a window that starts between refill steps");
    BookRecord& book = history.books.back();
    if (book.Find(*number) != nullptr) return Fail("the chapter is listed twice");
    // The values go in the order of ChapterPlace's members, not of the line, which has file and
    // name last.
    book.chapters.push_back({*number, *file, *name, {*size, *mtime}, {*before, *offset, *current}});
    return true;
  }

  // The count covers books only, not chapters; it shows when whole book lines have gone missing
  // although the end line is there.
  bool End(const std::vector<std::string_view>& f) {
    if (f.size() != 2) return Fail("bad end");
    const auto count = Number<std::size_t>(f[1], 0, kMax<std::size_t>);
    if (!count || *count != history.books.size()) return Fail("the end does not count the books listed");
    return true;
  }
};

std::string LocalTime(std::int64_t when) {
  const auto seconds = static_cast<std::time_t>(when);
  std::tm local{};
  // The "?" stays when localtime_r cannot express the time, as with a year too large for tm. Even
  // a ten-digit year makes only 25 characters, so the buffer is large enough.
  char text[32] = "?";
  if (localtime_r(&seconds, &local) != nullptr) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

}  // namespace

std::int64_t ChapterPlace::TopLine() const {
  return std::max<std::int64_t>(1, place.lines_before + place.current_line - (kPageRows - 1));
}

// The pointer leads into chapters and holds only until that vector changes.
const ChapterPlace* BookRecord::Find(int chapter) const {
  const auto it = std::find_if(chapters.begin(), chapters.end(), [chapter](const ChapterPlace& c) { return c.chapter == chapter; });
  return it == chapters.end() ? nullptr : &*it;
}

// Replacing in place keeps one entry per chapter, which the parser insists on when the file is
// read back. The book's when and last_chapter are not touched here.
void BookRecord::Note(const ChapterPlace& place) {
  const auto it = std::find_if(chapters.begin(), chapters.end(), [&](const ChapterPlace& c) { return c.chapter == place.chapter; });
  if (it == chapters.end())
    chapters.push_back(place);
  else
    *it = place;
}

const BookRecord* ReadingHistory::Find(std::string_view book) const {
  const auto it = std::find_if(books.begin(), books.end(), [book](const BookRecord& b) { return b.book == book; });
  return it == books.end() ? nullptr : &*it;
}

// The record must not be an element of books itself, since erasing moves or destroys elements
// before it is copied in.
void ReadingHistory::Put(const BookRecord& record) {
  std::erase_if(books, [&](const BookRecord& b) { return b.book == record.book; });
  books.insert(books.begin(), record);  // before any read in the same second
  // A stable sort leaves equal times in order: a new record at 50 put before 50 and 40 stays
  // first. With the newest in front, the cut below drops the oldest, which can be the new record
  // if its own time is old enough.
  std::stable_sort(books.begin(), books.end(), [](const BookRecord& a, const BookRecord& b) { return a.when > b.when; });
  if (books.size() > kMaxBooks) books.resize(kMaxBooks);
}

std::string FormatHistory(const ReadingHistory& history) {
  std::string text = std::string(kHeader) + std::to_string(ReadingHistory::kFormat) + "\n" + std::string(kComment) + "\n";
  for (const BookRecord& book : history.books) {
    text += "book\t" + std::to_string(book.when) + "\t" + std::to_string(book.last_chapter) + "\t" + EscapeField(book.book) + "\n";
    for (const ChapterPlace& c : book.chapters) {
      // The order of fields here must match the indexes in Parser::Chapter, and that of the book
      // line those in Parser::Book.
      text += "chapter\t" + std::to_string(c.chapter) + "\t" + std::to_string(c.stamp.size) + "\t" +
              std::to_string(c.stamp.mtime_ns) + "\t" + std::to_string(c.place.lines_before) + "\t" +
              std::to_string(c.place.offset) + "\t" + std::to_string(c.place.current_line) + "\t" +
              EscapeField(c.file) + "\t" + EscapeField(c.name) + "\n";
    }
  }
  return text + "end\t" + std::to_string(history.books.size()) + "\n";
}

HistoryParse ParseHistory(std::string_view text, ReadingHistory& history) {
  history.books.clear();
  using Status = HistoryParse::Status;
  // Clears what Parser has already added, so a damaged file never yields part of a history.
  const auto damaged = [&history](std::string problem) {
    history.books.clear();
    return HistoryParse{Status::kDamaged, std::move(problem)};
  };
  const std::size_t first_end = text.find('\n');
  const std::string_view header = text.substr(0, first_end);
  if (header.substr(0, kHeader.size()) != kHeader) return damaged("line 1: not a reading history");
  const auto format = Number<int>(header.substr(kHeader.size()), 1, std::numeric_limits<int>::max());
  if (!format) return damaged("line 1: no format number");
  // Judged before any later line is looked at: a newer format may hold records unknown here, which
  // would count as damage, and HistoryStore replaces a damaged file but leaves a newer one alone.
  if (*format > ReadingHistory::kFormat)
    return {Status::kNewer, "format " + std::to_string(*format) + ", newer than this PageHaven reads"};
  if (first_end == std::string_view::npos) return damaged("cut short after line 1");

  Parser parser{history, 0, {}};
  parser.line_number = 1;
  std::string_view rest = text.substr(first_end + 1);
  bool ended = false;
  while (!rest.empty()) {
    ++parser.line_number;
    const std::size_t end = rest.find('\n');
    // Each line must end in a newline, so even a complete "end" record without one counts as cut
    // short.
    if (end == std::string_view::npos) return damaged("line " + std::to_string(parser.line_number) + ": cut short");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end + 1);
    // Comes before the skipping of blank and comment lines, so those are refused after the end as
    // well.
    if (ended) return damaged("line " + std::to_string(parser.line_number) + ": text after the end");
    if (line.empty() || line.front() == '#') continue;
    const std::vector<std::string_view> fields = SplitFields(line);
    // Stays false for an unknown record, whose branch only sets the problem.
    bool ok = false;
    if (fields[0] == "book")
      ok = parser.Book(fields);
    else if (fields[0] == "chapter")
      ok = parser.Chapter(fields);
    else if (fields[0] == "end")
      ok = ended = parser.End(fields);
    else
      parser.Fail("unknown record");
    if (!ok) return damaged(parser.problem);
  }
  // Catches a file cut exactly between two lines, where each line left is whole.
  if (!ended) return damaged("cut short: no end line");
  return {};
}

std::string HistoryListing(const ReadingHistory& history) {
  // Pointers are sorted because the history is const and its records need no copying; a parsed
  // history keeps the order of the file, which need not be by time.
  std::vector<const BookRecord*> newest_first;
  for (const BookRecord& book : history.books) newest_first.push_back(&book);
  std::stable_sort(newest_first.begin(), newest_first.end(), [](const BookRecord* a, const BookRecord* b) { return a->when > b->when; });
  std::string out;
  for (const BookRecord* entry : newest_first) {
    const BookRecord& book = *entry;
    out += LocalTime(book.when) + "\t" + EscapeField(book.book) + "\t";
    if (const ChapterPlace* c = book.Find(book.last_chapter))
      out += std::to_string(c->chapter) + "\t" + EscapeField(c->name) + "\t" + std::to_string(c->TopLine());
    else if (book.last_chapter > 0)
      out += std::to_string(book.last_chapter) + "\t\t1";
    else
      out += "-\t-\t-";
    out += "\n";
  }
  return out;
}

}  // namespace ph
