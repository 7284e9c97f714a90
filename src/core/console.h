// The 80 x 25 text console: a cell screen ("display memory") with a text
// window, a cursor and colours, plus the keyboard, the speaker and waits.
// The screen rules live here; a backend shows the cells and supplies input.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "core/break_check.h"
#include "core/cell_attribute.h"
#include "core/mouse_driver.h"
#include "core/pstring.h"

namespace ph {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr std::size_t kScreenBytes = kScreenColumns * kScreenRows * 2;
// Display memory: row by row, each cell a character byte then an attribute
// byte (see CellAttribute).
using ScreenMemory = std::array<std::uint8_t, kScreenBytes>;

// Where the character byte of a cell (1-based column and row) lies in display
// memory; its attribute byte follows it.
constexpr std::size_t CellOffset(int column, int row) {
  return static_cast<std::size_t>(((row - 1) * kScreenColumns + column - 1) * 2);
}

// The bytes the console acts on when written instead of showing them.
constexpr std::uint8_t kBell = 7;
constexpr std::uint8_t kBackStep = 8;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kCarriageReturn = 13;

// Thrown to end the program: the entry point restores the terminal, prints
// `message` on standard output and `error` on standard error, and exits with
// `code`.
struct ProgramExit {
  int code;
  std::string message;
  std::string error = {};
};

// One key as the keyboard delivers it: a character code, or an extended key
// (cursor, function, Alt keys) that reads as 0 and then its PC scan code.
struct KeyEvent {
  bool extended = false;
  std::uint8_t code = 0;
  static KeyEvent Char(std::uint8_t c) { return {false, c}; }
  static KeyEvent Scan(std::uint8_t s) { return {true, s}; }
  bool operator==(const KeyEvent&) const = default;
};

class Console;

// What a platform supplies under the console.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  // Moves whatever input has arrived into console.QueueKey and the mouse
  // driver. timeout_ms 0: never wait (a key test); > 0: the program found
  // nothing and waits up to that long or until any input (key or mouse
  // report) arrives; kUntilInput: the same without a time limit; < 0: wait
  // until a key arrives. Before any waiting the backend shows the screen if
  // it changed.
  virtual void Pump(Console& console, int timeout_ms) = 0;
  static constexpr int kUntilInput = std::numeric_limits<int>::max();
  // A wait of `ms` milliseconds (the screen shown first).
  virtual void Pause(Console& console, int ms) = 0;
  virtual void ToneOn(int hz) = 0;
  virtual void ToneOff() = 0;
  virtual void Bell() = 0;
  // Ctrl-Break: an interrupt was requested from outside.
  virtual bool BreakRequested() = 0;
  // Ctrl-Break empties the keyboard buffer: input that has reached the
  // platform but not the console is dropped too, so that it cannot turn up
  // in whatever reads the keyboard after the program.
  virtual void DropWaitingInput() {}
  // Shows the screen outside any wait: for a message that must be seen
  // while the program works without waiting (the loading line). A backend
  // may hold it back for as long as nobody could see it anyway.
  virtual void ShowNow(const Console& /*console*/) {}
  // True when the terminal shows no colours (the monochrome adapter).
  virtual bool Monochrome() const = 0;
  // How many rows of the screen the terminal shows: all of them, or one
  // fewer on a terminal of 24 rows, which leaves out the spare row.
  virtual int ShownRows() const { return kScreenRows; }
};

class Console : public BreakCheck {
 public:
  explicit Console(ConsoleBackend& backend);

  // Ctrl-Break between the steps of long work (see BreakCheck).
  void StopIfBreakRequested() override { CheckBreak(); }
  bool BreakPending() override { return backend_.BreakRequested(); }

  // The text window, 1-based inclusive corners; ignored when invalid.
  void SetTextWindow(int left, int top, int right, int bottom);
  void ClearWindow();
  // Window-relative; ignored outside the window.
  void MoveCursor(int column, int row);
  int CursorColumn() const { return cursor_x_ - left_ + 1; }
  int CursorRow() const { return cursor_y_ - top_ + 1; }
  void SetForeground(int colour);
  void SetBackground(int colour);
  std::uint8_t TextAttribute() const { return attribute_; }

  // Bell, back step, line feed and carriage return: written, they move the
  // cursor or ring instead of filling a cell.
  static constexpr bool IsControl(std::uint8_t c) {
    return c == kBell || c == kBackStep || c == kLineFeed || c == kCarriageReturn;
  }
  void WriteChar(std::uint8_t c);
  void WriteText(std::string_view text);
  template <std::size_t N>
  void WriteText(const PString<N>& text) {
    WriteText(text.View());
  }
  void WriteLineEnd();
  // Puts a glyph at the cursor without moving it: no wrap, no scroll. Lets a
  // full-width line fill the rightmost column of a window's last row.
  void WriteCharInPlace(std::uint8_t c);

  bool KeyWaiting();
  std::uint8_t ReadKeyByte();
  // A polling loop found nothing: sleep until input (a key or a mouse
  // report) arrives, so that an idle loop costs nothing.
  void WaitForInput();
  // Sleeps until a key or a notch of the mouse wheel is there, whatever else
  // (mouse motion, signals) wakes it meanwhile.
  void WaitForKeyOrNotch();
  // Reads `key` as ReadKeyByte reads a key from the buffer, in place of the
  // buffer's next key: a plain key's byte, or 0 with the scan code left for
  // the next read.
  std::uint8_t ReadKeyByteFor(KeyEvent key);
  // The screen is shown at every wait; this shows it at once as well.
  void ShowNow() { backend_.ShowNow(*this); }

  void ToneOn(int hz);
  void ToneOff();
  void PauseMs(int ms);

  // 0-based; row 25 puts the cursor out of sight.
  void SetHardwareCursor(int row, int column);
  bool CursorVisible() const { return cursor_y_ >= 1 && cursor_y_ <= kScreenRows; }
  // Absolute 1-based cursor place on the screen.
  int CursorScreenColumn() const { return cursor_x_; }
  int CursorScreenRow() const { return cursor_y_; }

  ScreenMemory& Memory() { return memory_; }
  const ScreenMemory& Memory() const { return memory_; }
  // Bumped on every change of the cells, so a backend shows only changes.
  std::uint64_t Generation() const { return generation_; }
  void MarkChanged() { ++generation_; }

  MouseDriver& Mouse() { return mouse_; }
  bool Monochrome() const { return backend_.Monochrome(); }
  int ShownRows() const { return backend_.ShownRows(); }
  // The row that a terminal one row short of the screen leaves out: the
  // screen on show names one that carries no text (see short_screen.h).
  void SetSpareRow(int row) { spare_row_ = row >= 1 && row <= kScreenRows ? row : spare_row_; }
  int SpareRow() const { return spare_row_; }

  // Text pasted at the terminal, as code page 437 bytes, apart from the keys:
  // only a line being typed takes it (as typed), every other wait drops it.
  bool PasteWaiting() const { return !pasted_.empty(); }
  std::string TakePasted() { return std::exchange(pasted_, std::string()); }
  void DropPasted() { pasted_.clear(); }

  // Called by backends.
  void QueueKey(KeyEvent key) { keys_.push_back(key); }
  // A paste longer than any typed line is cut here.
  static constexpr std::size_t kMaxPasted = 255;
  void QueuePasted(std::uint8_t c) {
    if (pasted_.size() < kMaxPasted) pasted_.push_back(static_cast<char>(c));
  }
  std::size_t QueuedKeys() const { return keys_.size(); }

 private:
  void CheckBreak();
  void Newline();
  void ScrollUp();
  void PutCell(int x, int y, std::uint8_t c);

  ConsoleBackend& backend_;
  ScreenMemory memory_{};
  std::uint64_t generation_ = 0;
  int left_ = 1, top_ = 1, right_ = kScreenColumns, bottom_ = kScreenRows;
  int cursor_x_ = 1, cursor_y_ = 1;  // absolute, 1-based
  std::uint8_t attribute_ = 0x07;
  std::deque<KeyEvent> keys_;
  std::string pasted_;
  int pending_scan_ = -1;  // second code of an extended key, once its 0 was read
  int spare_row_ = 1;
  MouseDriver mouse_;
};

}  // namespace ph
