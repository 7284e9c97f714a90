// Box lines and framed boxes: measuring and centring the lines, placing a
// box, drawing its shadowed double frame, and the line and message boxes.
//
// A box is drawn only where it lies on the screen: cells of its shadow, area,
// frame and text that fall outside the 80 x 25 screen are left out, and the
// rest land at their own places. A box that fits is drawn cell for cell as
// the plain sequence of window clears and writes would draw it.
#include <algorithm>

#include "toolkit/toolkit.h"

namespace ph {
namespace {


bool OnScreen(int column, int row) {
  return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

// Blanks the part of the rectangle that lies on the screen, in the current
// attribute, through a text window of that part. Leaves that window set.
void ClearOnScreen(Console& console, int left, int top, int right, int bottom) {
  left = std::max(left, 1);
  top = std::max(top, 1);
  right = std::min(right, kScreenColumns);
  bottom = std::min(bottom, kScreenRows);
  if (left > right || top > bottom) return;
  console.SetTextWindow(left, top, right, bottom);
  console.ClearWindow();
}

// In the full-screen window: one glyph at its place, when that is on the
// screen. Written in place so that the bottom-right cell does not scroll.
void PutOnScreen(Console& console, int column, int row, std::uint8_t c) {
  if (!OnScreen(column, row)) return;
  console.MoveCursor(column, row);
  console.WriteCharInPlace(c);
}

void DrawEdge(Console& console, int left, int row, int width, std::uint8_t first, std::uint8_t last) {
  PutOnScreen(console, left, row, first);
  for (int column = left + 1; column <= left + width + 2; ++column)
    PutOnScreen(console, column, row, kFrameHorizontal);
  PutOnScreen(console, left + width + 3, row, last);
}

// In the full-screen window. A line that lies on one screen row without
// reaching the last column is written as text; one that runs off the screen
// is cut to its cells on the screen.
void WriteBoxLine(Console& console, int column, int row, const BoxLine& line) {
  const int last_column = column + static_cast<int>(line.Length()) - 1;
  if (OnScreen(column, row) && row < kScreenRows && last_column < kScreenColumns) {
    console.MoveCursor(column, row);
    console.WriteText(line);
    return;
  }
  for (std::size_t i = 1; i <= line.Length(); ++i)
    PutOnScreen(console, column + static_cast<int>(i) - 1, row, line.At(i));
}

}  // namespace

void Toolkit::CountBoxLines() {
  int n = kBoxLineSlots;
  while (n > 1 && BoxLines[static_cast<std::size_t>(n)].Empty()) --n;
  BoxLineCount = static_cast<std::int16_t>(n);
}

void Toolkit::MeasureBoxLines() {
  CountBoxLines();
  std::size_t widest = 0;
  for (int i = 1; i <= BoxLineCount; ++i)
    widest = std::max(widest, BoxLines[static_cast<std::size_t>(i)].Length());
  BoxWidth = static_cast<std::int16_t>(widest);
  if (CentreLines == 1) CentreBoxLines();
}

void Toolkit::CentreBoxLines() {
  const auto width = static_cast<std::size_t>(BoxWidth);
  for (int i = 1; i <= BoxLineCount; ++i) {
    BoxLine& line = BoxLines[static_cast<std::size_t>(i)];
    while (line.Length() < width) {
      line.Append(' ');
      if (line.Length() < width) line.Prepend(' ');
    }
  }
}

// Works from BoxWidth and BoxLineCount, and sets both coordinates (the
// three-column rule only the column).
void Toolkit::PlaceBox() {
  if (ThreeColumnMode == 1) {
    const int menu_width = 3 * BoxWidth + 10;
    BoxLeft = static_cast<std::int16_t>(39 - menu_width);
    return;
  }
  BoxLeft = static_cast<std::int16_t>(TwoColumnMode == 1 ? 35 - BoxWidth : 38 - BoxWidth / 2);
  BoxTop = static_cast<std::int16_t>(11 - BoxLineCount / 2);
}

void Toolkit::DrawBox(int left, int top, int width, int height) {
  BoxLeft = static_cast<std::int16_t>(left);
  BoxTop = static_cast<std::int16_t>(top);
  if (left < 1 || top < 1) PlaceBox();
  // A box never starts left of the screen or above it: one too wide or too
  // tall for its place starts at the edge, and what does not fit on the
  // right or at the bottom is clipped.
  BoxLeft = std::max<std::int16_t>(BoxLeft, 1);
  BoxTop = std::max<std::int16_t>(BoxTop, 1);
  SaveScreen();
  const int l = BoxLeft;
  const int t = BoxTop;

  console_.SetBackground(ShadowBack);
  ClearOnScreen(console_, l + 1, t + 1, l + width + 4, t + height + 2);
  console_.SetBackground(BoxBack);
  ClearOnScreen(console_, l, t, l + width + 3, t + height + 1);
  console_.SetTextWindow(1, 1, kScreenColumns, kScreenRows);
  console_.SetForeground(FrameFore);

  DrawEdge(console_, l, t, width, kFrameTopLeft, kFrameTopRight);
  for (int row = t + 1; row <= t + height; ++row) {
    PutOnScreen(console_, l, row, kFrameVertical);
    PutOnScreen(console_, l + width + 3, row, kFrameVertical);
  }
  DrawEdge(console_, l, t + height + 1, width, kFrameBottomLeft, kFrameBottomRight);
  ParkCursor();
}

void Toolkit::ShowLinesBox(int left, int top) {
  BoxLeft = static_cast<std::int16_t>(left);
  BoxTop = static_cast<std::int16_t>(top);
  MeasureBoxLines();
  DrawBox(BoxLeft, BoxTop, BoxWidth, BoxLineCount);
  console_.SetForeground(BoxFore);
  console_.SetBackground(BoxBack);
  for (int i = 1; i <= BoxLineCount; ++i)
    WriteBoxLine(console_, BoxLeft + 2, BoxTop + i, BoxLines[static_cast<std::size_t>(i)]);
  ParkCursor();
}

void Toolkit::ShowMessage(int left, int top) {
  FlushInput();
  ShowLinesBox(left, top);
  LastKey = ReadKeyOrMouse();  // any key or mouse action, not upper-cased
  RestoreScreen();
}

void Toolkit::SetBoxLines(std::span<const std::string_view> lines) {
  for (int i = 1; i <= kBoxLineSlots; ++i) {
    const auto at = static_cast<std::size_t>(i - 1);
    if (at < lines.size()) BoxLines[static_cast<std::size_t>(i)].Assign(lines[at]);
    else BoxLines[static_cast<std::size_t>(i)].Clear();
  }
}

void Toolkit::ShowMessage(std::span<const std::string_view> lines, BoxPlace place) {
  SetBoxLines(lines);
  ShowMessage(place.left, place.top);
}

}  // namespace ph
