// The search: asks for a word or phrase and scans the chapter for it from its
// first line, letters a to z matching either case. Each find is shown as a
// full screen with the find highlighted; Enter goes on, any other key stops.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "viewer/viewer.h"

namespace ph {
namespace {

constexpr std::string_view kSearchQuestion = "          What are you looking for?          ";
constexpr std::string_view kNothingFound =
    "     Nothing found.                               Press any key to continue.";
static_assert(kSearchQuestion.size() == 45);
static_assert(kNothingFound.size() == 76);

constexpr int kLinesBeforeFind = 10;
constexpr int kRefillAbove = 375;  // a scan past this slot slides the window on
constexpr int kFindStatusColumn = 9;
constexpr int kBlink = 128;
constexpr std::uint8_t kEnter = 13;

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

std::uint8_t UpperCase(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

// The first column from `from` on (1-based) whose character, upper-cased, is
// `first`; 0 when there is none. `first` is itself upper-cased, so a letter
// is looked for in both cases and any other byte only as itself.
int NextCandidate(const PString<80>& line, int from, std::uint8_t first) {
  if (from > static_cast<int>(line.Length())) return 0;
  const std::uint8_t* start = line.Data() + (from - 1);
  std::size_t span = line.Length() - static_cast<std::size_t>(from - 1);
  const void* hit = std::memchr(start, first, span);
  if (first >= 'A' && first <= 'Z') {
    std::size_t before_hit = hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - start) : span;
    if (const void* lower = std::memchr(start, first + 32, before_hit)) hit = lower;
  }
  if (hit == nullptr) return 0;
  return from + static_cast<int>(static_cast<const std::uint8_t*>(hit) - start);
}

void ClearPage(Console& console, const Toolkit& tk) {
  console.SetTextWindow(1, 1, kScreenColumns, kScreenRows - 1);
  console.SetForeground(tk.TextFore);
  console.SetBackground(tk.TextBack);
  console.ClearWindow();
}

void BackToPageState(Console& console, Toolkit& tk) {
  console.SetForeground(tk.TextFore);
  console.SetBackground(tk.TextBack);
  console.SetTextWindow(1, 1, kScreenColumns, kScreenRows - 1);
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

void Viewer::AskSearch() {
  LoadFromStart();
  ClearPage(console_, tk_);
  tk_.BoxLines[1] = kSearchQuestion;
  // Esc ends the typing as Enter does; the text typed is searched either way.
  tk_.AskLine(-1, 1);
  SearchText = tk_.PromptText;
  for (std::size_t k = 0; k < SearchText.Length(); ++k)
    SearchText.MutableData()[k] = UpperCase(SearchText.MutableData()[k]);
  StatusLoading();
  SearchChapter();
  tk_.FlushInput();
}

void Viewer::SearchChapter() {
  CurrentLine = 1;
  while (CurrentLine <= LastLine) {
    if (!SearchText.Empty()) {
      const std::uint8_t first = SearchText.At(1);
      const PString<80>& line = ChapterLines[static_cast<std::size_t>(CurrentLine)];
      for (int c = NextCandidate(line, 1, first); c != 0; c = NextCandidate(line, c + 1, first)) {
        if (MatchHere(CurrentLine, c) && !ShowFindAndAsk(CurrentLine)) return;
      }
    }
    ++CurrentLine;
    if (CurrentLine > kRefillAbove) RefillForward();
  }
  ShowNothingFound();
}

bool Viewer::MatchHere(int slot, int column) {
  const PString<80>& line = ChapterLines[static_cast<std::size_t>(slot)];
  const int length = static_cast<int>(line.Length());
  const int wanted = static_cast<int>(SearchText.Length());
  for (int k = 2, j = column + 1; k <= wanted; ++k, ++j) {
    if (j > length) return false;  // a find never runs past the end of its line
    if (UpperCase(line.At(static_cast<std::size_t>(j))) != SearchText.At(static_cast<std::size_t>(k))) return false;
  }
  return true;
}

// Shows the find in slot `find` with up to 10 lines before it and the lines
// after it down to row 24, and asks. True: go on searching. False: the reader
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

  const int after = std::max(0, std::min(kScreenRows - console_.CursorRow(), LastLine - find));
  for (int k = 1; k <= after; ++k) WriteChapterLine(ChapterLines[static_cast<std::size_t>(find + k)], k < after);

  DrawFindStatus(console_, tk_);
  BackToPageState(console_, tk_);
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
  BackToPageState(console_, tk_);
  tk_.WaitAnyKey();
  tk_.SoundFall();
  tk_.SoundRise();
  StatusKeys();
}

}  // namespace ph
