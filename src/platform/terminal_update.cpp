#include "platform/terminal_update.h"

#include <cstring>

namespace ph {
namespace {

constexpr std::size_t kRowBytes = kScreenColumns * 2;

std::size_t RowStart(int row) { return static_cast<std::size_t>(row) * kRowBytes; }

}  // namespace

bool ScreenHandover::RowChanged(const ScreenMemory& memory, int row) const {
  return !known_[static_cast<std::size_t>(row)] ||
         std::memcmp(&memory[RowStart(row)], &held_[RowStart(row)], kRowBytes) != 0;
}

bool ScreenHandover::RowMovedFrom(const ScreenMemory& memory, int row, int from) const {
  return known_[static_cast<std::size_t>(from)] &&
         std::memcmp(&memory[RowStart(row)], &held_[RowStart(from)], kRowBytes) == 0;
}

// The distance by which the rows first..last moved as a block: positive when
// the text moved up (a scroll forward), negative when it moved down, 0 when
// they did not move as one.
int ScreenHandover::ShiftOf(const ScreenMemory& memory, int first, int last) const {
  for (int shift = 1; shift <= last - first; ++shift) {
    bool up = true;
    bool down = true;
    for (int row = first; row <= last - shift && (up || down); ++row) {
      up = up && RowMovedFrom(memory, row, row + shift);
      down = down && RowMovedFrom(memory, row + shift, row);
    }
    if (up) return shift;
    if (down) return -shift;
  }
  return 0;
}

// Scrolls curses' copy of the block as the text did, so that only the rows
// brought in are handed over; curses then sends the terminal a scroll too.
void ScreenHandover::Scroll(int first, int last, int shift) {
  wsetscrreg(stdscr, first, last);
  scrollok(stdscr, TRUE);
  wscrl(stdscr, shift);
  scrollok(stdscr, FALSE);
  wsetscrreg(stdscr, 0, LINES - 1);
  const int kept = last - first + 1 - (shift > 0 ? shift : -shift);
  const int from = shift > 0 ? first + shift : first;
  const int to = shift > 0 ? first : first - shift;
  std::memmove(&held_[RowStart(to)], &held_[RowStart(from)], static_cast<std::size_t>(kept) * kRowBytes);
  const int blank_first = shift > 0 ? first + kept : first;
  for (int row = blank_first; row < blank_first + last - first + 1 - kept; ++row)
    known_[static_cast<std::size_t>(row)] = false;
}

// Hands the row's cells from its first changed one to its last.
void ScreenHandover::HandRow(const ScreenMemory& memory, int row) {
  const std::uint8_t* now = &memory[RowStart(row)];
  const std::uint8_t* held = &held_[RowStart(row)];
  int begin = 0;
  int end = kScreenColumns;
  if (known_[static_cast<std::size_t>(row)]) {
    auto same = [&](int x) { return now[2 * x] == held[2 * x] && now[2 * x + 1] == held[2 * x + 1]; };
    while (begin < end && same(begin)) ++begin;
    while (end > begin && same(end - 1)) --end;
    if (begin == end) return;
  }
  std::array<cchar_t, kScreenColumns> cells;
  for (int x = begin; x < end; ++x)
    cells[static_cast<std::size_t>(x - begin)] = painter_.Cell(now[2 * x], now[2 * x + 1]);
  // Writes without wrapping or moving the cursor on, so that the
  // bottom-right cell can be filled too.
  mvwadd_wchnstr(stdscr, row, begin, cells.data(), end - begin);
  std::memcpy(&held_[RowStart(row)], now, kRowBytes);
  known_[static_cast<std::size_t>(row)] = true;
}

bool ScreenHandover::Hand(const ScreenMemory& memory) {
  int first = -1;
  int last = -1;
  for (int row = 0; row < kScreenRows; ++row) {
    if (!RowChanged(memory, row)) continue;
    if (first < 0) first = row;
    last = row;
  }
  if (first < 0) return false;
  if (const int shift = ShiftOf(memory, first, last); shift != 0) Scroll(first, last, shift);
  for (int row = first; row <= last; ++row) HandRow(memory, row);
  return true;
}

}  // namespace ph
