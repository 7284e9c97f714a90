// S in the chapter menu: the search of the whole book. It asks for a text,
// scans every chapter for it with a status line that names the chapter
// being read (Esc stops it there), and lists the finds; Enter on a find
// opens its chapter at it, as the chapter's own search shows a find.
#include <chrono>
#include <cstring>
#include <string>
#include <string_view>

#include "shell/book_scan.h"
#include "shell/shell.h"
#include "toolkit/list_box.h"

namespace ph {
namespace {

constexpr std::string_view kBookSearchQuestion = "         Search the whole book for:          ";
static_assert(kBookSearchQuestion.size() == 45, "the prompt's field is as wide as the chapter search's");

constexpr std::string_view kNothingFound = "Nothing found.";
constexpr std::string_view kUnreadable = "CANNOT READ FILE: ";
constexpr std::string_view kListKeys = "Enter opens the find; Esc goes back to the menu.";
constexpr std::string_view kEmptyListKeys = "Press any key to go back to the menu.";
constexpr std::string_view kStatusKeys = "Esc stops the search.";

// The list: inside the frame, the chapter's name, the line number and the
// part of the line around the find, one row per find.
constexpr int kListWidth = 74;
constexpr int kListRows = 18;
constexpr std::size_t kNameCells = 16;
constexpr std::size_t kLineNumberCells = 8;
constexpr std::size_t kLineTextCells = kListWidth - kNameCells - 1 - kLineNumberCells - 2;
// The part of a line shown keeps up to this many characters before the find.
constexpr std::size_t kContextBefore = 12;
static_assert(kLineTextCells >= 45, "a find of the longest text fits whole");

// How often the keyboard is looked at while a chapter is read.
constexpr auto kKeyCheckInterval = std::chrono::milliseconds(50);

std::string Counted(std::int64_t n, std::string_view one, std::string_view many) {
  return GroupedNumber(n) + " " + std::string(n == 1 ? one : many);
}

// The scan's status line and the reader's Esc: the keys are looked at as
// each chapter begins and, while one is read, at most every 50 ms.
class StatusLineWatch final : public ScanWatch {
 public:
  StatusLineWatch(Console& console, Toolkit& tk, const Book& book, int chapters)
      : console_(console), tk_(tk), book_(book), chapters_(chapters) {}

  void StopIfBreakRequested() override {
    console_.StopIfBreakRequested();
    const auto now = std::chrono::steady_clock::now();
    if (now - last_look_ < kKeyCheckInterval) return;
    last_look_ = now;
    StopOnEsc();
  }
  bool BreakPending() override { return console_.BreakPending(); }

  void ChapterBegins(int chapter) override {
    DrawStatus(chapter);
    last_look_ = std::chrono::steady_clock::now();
    StopOnEsc();
  }

 private:
  void StopOnEsc() {
    while (console_.KeyWaiting()) {
      const std::uint8_t key = console_.ReadKeyByte();
      if (key == kExtendedKey) {
        console_.ReadKeyByte();  // its scan code, which is no Esc
        continue;
      }
      if (key == kEsc) throw ScanStopped{};
    }
  }

  void DrawStatus(int chapter) {
    std::string line = " Reading chapter " + std::to_string(chapter) + " of " + std::to_string(chapters_) + ": ";
    line += book_.ChapterNames[static_cast<std::size_t>(chapter)].Str();
    const std::size_t room = kScreenColumns - 1 - kStatusKeys.size() - 2;
    if (line.size() > room) line.resize(room);
    line.append(room + 2 - line.size(), ' ');
    line += kStatusKeys;
    console_.SetTextWindow(1, kScreenRows, kScreenColumns, kScreenRows);
    console_.SetForeground(tk_.BarFore);
    console_.SetBackground(tk_.BarBack);
    console_.ClearWindow();
    console_.WriteText(line);
    console_.SetTextWindow(1, 1, kScreenColumns, kScreenRows);
    tk_.ParkCursor();
    console_.ShowNow();
  }

  Console& console_;
  Toolkit& tk_;
  const Book& book_;
  int chapters_;
  std::chrono::steady_clock::time_point last_look_{};
};

std::string Padded(std::string text, std::size_t cells) {
  text.resize(cells, ' ');
  return text;
}

// One row of the list: a find with its line around it, the find marked, or
// a chapter that could not be read and why.
ListRow RowOf(const BookFind& find, const Book& book, std::size_t text_length) {
  const std::string name = Padded(book.ChapterNames[static_cast<std::size_t>(find.chapter)].Str(), kNameCells) + " ";
  if (find.error != 0) {
    const std::string file = book.ChapterFiles[static_cast<std::size_t>(find.chapter)].Str();
    const std::string reason = std::strerror(find.error);
    if (find.line == 0) return {name + std::string(kUnreadable) + file + " (" + reason + ")"};
    return {name + "read failed after line " + GroupedNumber(find.line) + ": " + reason};
  }
  std::string number = GroupedNumber(find.line);
  number.insert(0, number.size() < kLineNumberCells ? kLineNumberCells - number.size() : 0, ' ');
  const std::string line = find.text.Str();
  const std::size_t at = static_cast<std::size_t>(find.column - 1);
  const std::size_t before = std::min(kContextBefore, kLineTextCells - std::min(text_length, kLineTextCells));
  std::size_t start = at > before ? at - before : 0;
  if (line.size() > kLineTextCells) start = std::min(start, line.size() - kLineTextCells);
  else start = 0;
  ListRow row;
  row.text = name + number + "  ";
  row.mark_from = row.text.size() + (at - start);
  row.mark_length = text_length;
  row.text += line.substr(start, kLineTextCells);
  return row;
}

std::vector<std::string> HeaderOf(const BookFinds& finds, int chapters) {
  std::string count = finds.finds == 0 ? std::string(kNothingFound)
                                       : Counted(finds.finds, "find", "finds") + " in " +
                                             Counted(finds.chapters_with_finds, "chapter", "chapters");
  if (finds.finds > static_cast<std::int64_t>(kMostListedFinds))
    count += " (the first " + GroupedNumber(kMostListedFinds) + " are listed)";
  std::string notes;
  if (finds.stopped_in != 0)
    notes = "Stopped in chapter " + std::to_string(finds.stopped_in) + " of " + std::to_string(chapters) + ".";
  if (finds.unreadable != 0) {
    if (!notes.empty()) notes += " ";
    notes += Counted(finds.unreadable, "chapter", "chapters") + " could not be read.";
  }
  std::vector<std::string> header{count};
  if (!notes.empty()) header.push_back(notes);
  header.emplace_back();
  return header;
}

}  // namespace

void Shell::SearchBook() {
  // Esc ends the typing as Enter does, as in the chapter's search.
  const PString<70> text = UpperCasedSearchText(tk_.AskLine(kBookSearchQuestion));
  const int chapters = book_.ChapterCount - 1;  // "QUIT" is no chapter

  BookFinds finds;
  if (!text.Empty()) {  // an empty text is found nowhere: there is nothing to read
    tk_.SaveScreen();
    StatusLineWatch watch(console_, tk_, book_, chapters);
    finds = ScanBook(book_, chapters, *source_, text, watch);
    tk_.RestoreScreen();
    tk_.FlushInput();
  }
  ShowBookFinds(text, finds, chapters);
}

void Shell::ShowBookFinds(const PString<70>& text, const BookFinds& finds, int chapters) {
  ListBox::Layout layout;
  layout.header = HeaderOf(finds, chapters);
  layout.footer = finds.listed.empty() ? kEmptyListKeys : kListKeys;
  layout.width = kListWidth;
  layout.most_visible_rows = kListRows;
  const auto row_at = [&](int row) { return RowOf(finds.listed[static_cast<std::size_t>(row - 1)], book_, text.Length()); };
  int chosen = 1;
  for (;;) {
    ListBox list(tk_, layout, static_cast<int>(finds.listed.size()), row_at);
    if (list.Run(chosen) != kEnter || finds.listed.empty()) return;
    const BookFind& find = finds.listed[static_cast<std::size_t>(chosen - 1)];
    if (find.error != 0) continue;  // nothing to open
    tk_.MenuChoice = static_cast<std::int16_t>(find.chapter);
    book_.CurrentFile = static_cast<std::int16_t>(find.chapter);
    tk_.SaveScreen();
    OpenChapterFileThen([&] { viewer_.ShowChapterAtFind(text, find.ordinal); });
    tk_.RestoreScreen();
    // As after any chapter, the bar is black on light grey again.
    tk_.BarBack = 15;
    tk_.BarFore = 0;
  }
}

}  // namespace ph
