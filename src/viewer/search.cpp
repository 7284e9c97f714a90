// The search: asks for a word or phrase and scans the chapter for it from its
// first line, letters a to z matching either case. Each find is shown as a
// full screen with the find highlighted; Enter goes on, any other key stops.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "text/line_find.h"
#include "viewer/text_start.h"
#include "viewer/viewer.h"

namespace ph {
namespace {

constexpr std::string_view kSearchQuestion = "          What are you looking for?          ";
constexpr std::string_view kNothingFound =
    "     Nothing found.                               Press any key to continue.";
static_assert(kSearchQuestion.size() == 45);
static_assert(kNothingFound.size() == 76);

constexpr int kLinesBeforeFind = 10;
constexpr int kFindStatusColumn = 9;

// The find screen's status line, written piece after piece from column 9.
struct StatusPiece {
  std::string_view text;
  bool blinking;
};
constexpr StatusPiece kFindStatus[] = {
    {"Press [", false},
    {"Enter", true},
    {"] to continue search. Press ", false},
    {"any other key", true},
    {" to cancel.", false},
};

void ClearPage(Console& console, const Toolkit& tk) {
  console.SetTextWindow(1, 1, kScreenColumns, kPageRows);
  console.SetForeground(tk.TextFore);
  console.SetBackground(tk.TextBack);
  console.ClearWindow();
}

void BackToPageState(Console& console, Toolkit& tk, int page_rows) {
  console.SetForeground(tk.TextFore);
  console.SetBackground(tk.TextBack);
  console.SetTextWindow(1, 1, kScreenColumns, page_rows);
  tk.ParkCursor();
}

void DrawFindStatus(Console& console, const Toolkit& tk) {
  console.SetForeground(tk.BarFore);
  console.SetBackground(tk.BarBack);
  console.SetTextWindow(1, kScreenRows, kScreenColumns, kScreenRows);
  console.ClearWindow();
  console.MoveCursor(kFindStatusColumn, 1);
  for (const StatusPiece& piece : kFindStatus) {
    console.SetForeground(piece.blinking ? tk.BarFore + kBlink : tk.BarFore);
    console.WriteText(piece.text);
  }
}

}  // namespace

// The text searched for as the file's bytes are tested for it: setting bit
// 5 turns both cases of a letter into the lower one, and no other byte into
// it.
LineFind FindInFileBytes(const PString<70>& text) {
  std::vector<std::uint8_t> want, fold;
  for (std::size_t k = 1; k <= text.Length(); ++k) {
    const bool letter = text.At(k) >= 'A' && text.At(k) <= 'Z';
    fold.push_back(letter ? 0x20 : 0);
    want.push_back(static_cast<std::uint8_t>(text.At(k) | fold.back()));
  }
  return LineFind(std::move(want), std::move(fold), PString<80>::kCapacity);
}

PString<70> UpperCasedSearchText(const PString<80>& typed) {
  PString<70> text = typed;
  for (std::size_t k = 0; k < text.Length(); ++k) text.MutableData()[k] = UpperCaseLetter(text.MutableData()[k]);
  return text;
}

void Viewer::AskSearch() {
  LoadFromStart();
  ClearPage(console_, tk_);
  // Esc ends the typing as Enter does; the text typed is searched either way.
  SearchText = UpperCasedSearchText(tk_.AskLine(kSearchQuestion));
  StatusLoading();
  SearchChapter();
  tk_.FlushInput();
}

void Viewer::SearchChapter(std::int64_t finds_to_pass) {
  const TextStart start(SearchText);  // an empty text has no first character and equals nothing
  const LineFind find = FindInFileBytes(SearchText);
  CurrentLine = 1;
  while (CurrentLine <= LastLine) {
    const PString<80>& line = ChapterLines[static_cast<std::size_t>(CurrentLine)];
    const bool go_on = start.ForEachCandidate(line, [&](int column) {
      if (!MatchHere(CurrentLine, column)) return true;
      if (finds_to_pass > 0) return --finds_to_pass, true;
      return ShowFindAndAsk(CurrentLine);
    });
    if (!go_on) return;
    ++CurrentLine;
    if (CurrentLine > kRefillForwardAbove) {
      SkipWindowsWithoutFind(start, find);
      RefillForward();
    }
  }
  ShowNothingFound();
}

bool Viewer::MatchHere(int slot, int column) {
  const PString<80>& line = ChapterLines[static_cast<std::size_t>(slot)];
  const int length = static_cast<int>(line.Length());
  const int wanted = static_cast<int>(SearchText.Length());
  for (int k = 2, j = column + 1; k <= wanted; ++k, ++j) {
    if (j > length) return false;  // a find never runs past the end of its line
    if (UpperCaseLetter(line.At(static_cast<std::size_t>(j))) != SearchText.At(static_cast<std::size_t>(k))) return false;
  }
  return true;
}

// Shows the find in slot `find` with up to 10 lines before it and the lines
// after it down to the page's last row, and asks. True: go on searching. False: the reader
// stopped; CurrentLine is then the last slot shown.
bool Viewer::ShowFindAndAsk(int find) {
  tk_.SoundTriple();
  const int first = std::max(1, find - kLinesBeforeFind);
  console_.SetTextWindow(1, 1, kScreenColumns, kScreenRows);
  console_.SetForeground(tk_.TextFore);
  console_.SetBackground(tk_.TextBack);
  console_.ClearWindow();
  for (int s = first; s < find; ++s) WriteChapterLine(ChapterLines[static_cast<std::size_t>(s)], true);

  console_.SetForeground(tk_.TextBack);  // the find in the text colours swapped
  console_.SetBackground(tk_.TextFore);
  WriteChapterLine(ChapterLines[static_cast<std::size_t>(find)], true);
  console_.SetForeground(tk_.TextFore);
  console_.SetBackground(tk_.TextBack);

  const int after = std::max(0, std::min(PageRows() + 1 - console_.CursorRow(), LastLine - find));
  for (int k = 1; k <= after; ++k) WriteChapterLine(ChapterLines[static_cast<std::size_t>(find + k)], k < after);

  DrawFindStatus(console_, tk_);
  BackToPageState(console_, tk_, PageRows());
  // Only keys answer; a key typed during the scan and still waiting is taken.
  tk_.LastKey = console_.ReadKeyByte();
  if (tk_.LastKey == kEnter) return true;
  CurrentLine = find + after;
  StatusKeys();
  return false;
}

void Viewer::ShowNothingFound() {
  ClearPage(console_, tk_);
  console_.SetTextWindow(1, kScreenRows, kScreenColumns, kScreenRows);
  console_.SetForeground(tk_.BarFore);
  console_.SetBackground(tk_.BarBack);
  console_.ClearWindow();
  console_.WriteText(kNothingFound);
  tk_.SoundFall();
  BackToPageState(console_, tk_, PageRows());
  tk_.WaitAnyKey();
  tk_.SoundFall();
  tk_.SoundRise();
  StatusKeys();
}

}  // namespace ph
