// The page (rows 1 to 24, ending at CurrentLine), the two status lines in
// row 25 and the double-line frame of the help screen.
#include <algorithm>
#include <string_view>

#include "viewer/viewer.h"

namespace ph {
namespace {

constexpr int kStatusRow = 25;

constexpr std::string_view kLoadingText = "                      Loading file, please wait one moment";
constexpr std::string_view kKeysText =
    "     Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit. ";

// One status line, drawn whole, then the page state again.
void DrawStatus(Console& console, Toolkit& tk, int page_rows, int foreground, std::string_view text) {
  console.SetTextWindow(1, kStatusRow, kScreenColumns, kStatusRow);
  console.SetForeground(foreground);
  console.SetBackground(tk.BarBack);
  console.ClearWindow();
  console.WriteText(text);
  console.SetTextWindow(1, 1, kScreenColumns, page_rows);
  console.SetForeground(tk.TextFore);
  console.SetBackground(tk.TextBack);
  console.SetSpareRow(kPageRows);
  tk.ParkCursor();
}

}  // namespace

void Viewer::WriteChapterLine(const PString<80>& line, bool line_end) {
  std::string_view text = line.View();
  if (!text.empty()) {
    console_.WriteText(text.substr(0, text.size() - 1));
    auto last = static_cast<std::uint8_t>(text.back());
    if (console_.CursorScreenColumn() == kScreenColumns && !Console::IsControl(last))
      console_.WriteCharInPlace(last);
    else
      console_.WriteChar(last);
  }
  if (line_end) console_.WriteLineEnd();
}

int Viewer::PageRows() const { return console_.ShownRows() < kScreenRows ? kShortPageRows : kPageRows; }

void Viewer::DrawPage() {
  console_.ClearWindow();
  if (CurrentLine > LastLine) CurrentLine = LastLine;
  // An empty chapter has no slot to show: the page stays blank.
  if (CurrentLine >= 1) {
    for (int slot = std::max(1, CurrentLine - (PageRows() - 1)); slot < CurrentLine; ++slot)
      WriteChapterLine(ChapterLines[slot], true);
    WriteChapterLine(ChapterLines[CurrentLine], false);
  }
  tk_.ParkCursor();
}

// Shown at once: the reading that follows does not wait, and the message is
// there to be seen while it runs.
void Viewer::StatusLoading() {
  DrawStatus(console_, tk_, PageRows(), tk_.BarFore + kBlink, kLoadingText);
  console_.ShowNow();
}

void Viewer::StatusKeys() { DrawStatus(console_, tk_, PageRows(), tk_.BarFore, kKeysText); }

void Viewer::DrawViewerFrame() {
  auto rule = [this](std::uint8_t left, std::uint8_t right) {
    console_.WriteChar(left);
    for (int column = 2; column < kScreenColumns; ++column) console_.WriteChar(kFrameHorizontal);
    console_.WriteChar(right);
  };
  tk_.ClearAll();
  console_.SetSpareRow(kScreenRows);  // the blank row under the frame
  rule(kFrameTopLeft, kFrameTopRight);
  for (int row = 2; row < kPageRows; ++row) {
    console_.MoveCursor(1, row);
    console_.WriteChar(kFrameVertical);
    console_.MoveCursor(kScreenColumns, row);
    console_.WriteChar(kFrameVertical);
  }
  console_.MoveCursor(1, kPageRows);
  rule(kFrameBottomLeft, kFrameBottomRight);
  console_.SetTextWindow(1, kStatusRow, kScreenColumns, kStatusRow);
  console_.SetBackground(0);
  console_.ClearWindow();
  console_.SetTextWindow(2, 2, kScreenColumns - 1, kPageRows - 1);
  console_.SetBackground(tk_.TextBack);
}

}  // namespace ph
