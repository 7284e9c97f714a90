// A terminal of 24 rows, one short of the PC screen, shows every row of the
// screen but one: the spare row, which the screen on show names as the one
// that carries no text (the blank row above the title box, the row under a
// page that is one line shorter, the blank row under the help frame).
#pragma once

#include <cstring>

#include "core/console.h"

namespace ph {

constexpr int kShortScreenRows = kScreenRows - 1;

// The screen row that a short terminal shows on its row `terminal_row`
// (both 1-based).
constexpr int ScreenRowAt(int terminal_row, int spare_row) {
  return terminal_row < spare_row ? terminal_row : terminal_row + 1;
}

// The terminal row that shows `screen_row`; 0 for the spare row.
constexpr int TerminalRowOf(int screen_row, int spare_row) {
  if (screen_row == spare_row) return 0;
  return screen_row < spare_row ? screen_row : screen_row - 1;
}

// The screen as a short terminal shows it, row for row from the top: the
// spare row left out, the rows under it one higher, and the last row blank.
inline ScreenMemory FoldedScreen(const ScreenMemory& memory, int spare_row) {
  constexpr std::size_t kRowBytes = kScreenColumns * 2;
  ScreenMemory folded{};
  for (int row = 1; row <= kShortScreenRows; ++row)
    std::memcpy(&folded[CellOffset(1, row)], &memory[CellOffset(1, ScreenRowAt(row, spare_row))], kRowBytes);
  return folded;
}

}  // namespace ph
