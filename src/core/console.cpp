/*
 * Keeps a text screen in memory as pairs of character and attribute bytes, and turns written text
 * into cell changes inside a window, with wrapping and scrolling. Window and cursor are held in
 * screen coordinates counted from 1. Keys arrive in a queue while the backend is pumped and are
 * handed out byte by byte. Writing text and reading keys both start with CheckBreak, which may
 * throw, and generation_ grows as writing, clearing and scrolling change cells.
 */
#include "core/console.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ph {
namespace {

// A page is two thousand cells drawn at every key: these put them in
// sixteen at a time where the processor can.

// How many of the first `limit` characters come before a control byte.
std::size_t PlainRun(const char* text, std::size_t limit) {
  std::size_t k = 0;
#if defined(__SSE2__)
  auto is = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  for (; k + 16 <= limit; k += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    // These must be the same bytes that IsControl accepts, since the loop for the tail uses that;
    // otherwise where a run ends would depend on its length.
    const __m128i control = _mm_or_si128(_mm_or_si128(is(bytes, kBell), is(bytes, kBackStep)),
                                         _mm_or_si128(is(bytes, kLineFeed), is(bytes, kCarriageReturn)));
    // Bit n of the mask stands for byte n of the block, so the lowest set bit is the first control
    // byte: one at byte 5 of the second block gives 16 + 5 = 21.
    if (const int found = _mm_movemask_epi8(control); found != 0)
      return k + static_cast<std::size_t>(std::countr_zero(static_cast<unsigned>(found)));
  }
#endif
  while (k < limit && !Console::IsControl(static_cast<std::uint8_t>(text[k]))) ++k;
  return k;
}

// Cells are a character byte and an attribute byte in turn.
void PutCells(std::uint8_t* cells, const char* text, std::size_t count, std::uint8_t attribute) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const __m128i attributes = _mm_set1_epi8(static_cast<char>(attribute));
  for (; k + 16 <= count; k += 16) {
    const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + k));
    // Interleaving sixteen characters with the attribute gives 32 bytes, hence two stores: "AB"
    // with attribute 0x1F becomes 41 1F 42 1F.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2 * k), _mm_unpacklo_epi8(chars, attributes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2 * k + 16), _mm_unpackhi_epi8(chars, attributes));
  }
#endif
  for (; k < count; ++k) {
    cells[2 * k] = static_cast<std::uint8_t>(text[k]);
    cells[2 * k + 1] = attribute;
  }
}

void FillCells(std::uint8_t* cells, std::size_t count, std::uint8_t character, std::uint8_t attribute) {
  std::size_t k = 0;
#if defined(__SSE2__)
  // The character is the low byte because the processor stores that first: a blank with attribute
  // 0x1F is the value 0x1F20, in memory 20 1F.
  const __m128i pair = _mm_set1_epi16(static_cast<short>(character | attribute << 8));
  for (; k + 8 <= count; k += 8) _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + 2 * k), pair);
#endif
  for (; k < count; ++k) {
    cells[2 * k] = character;
    cells[2 * k + 1] = attribute;
  }
}

}  // namespace
Console::Console(ConsoleBackend& backend) : backend_(backend) {
  for (std::size_t i = 0; i < kScreenBytes; i += 2) {
    memory_[i] = ' ';
    memory_[i + 1] = attribute_;
  }
}

// On a break, queued keys, pasted text and the second byte of a half-read key are dropped before
// the throw, so no later read returns input from before it.
void Console::CheckBreak() {
  if (!backend_.BreakRequested()) return;
  keys_.clear();
  pasted_.clear();
  pending_scan_ = -1;
  backend_.DropWaitingInput();
  throw ProgramExit{255, "^C\n"};
}

// Bounds are inclusive. A window that is empty or reaches off the screen is ignored as a whole;
// the old window and cursor stay.
void Console::SetTextWindow(int left, int top, int right, int bottom) {
  if (left < 1 || left > right || right > kScreenColumns) return;
  if (top < 1 || top > bottom || bottom > kScreenRows) return;
  left_ = left;
  top_ = top;
  right_ = right;
  bottom_ = bottom;
  cursor_x_ = left_;
  cursor_y_ = top_;
}

void Console::PutCell(int x, int y, std::uint8_t c) {
  std::size_t at = CellOffset(x, y);
  memory_[at] = c;
  memory_[at + 1] = attribute_;
  ++generation_;
}

void Console::ClearWindow() {
  CheckBreak();
  const auto width = static_cast<std::size_t>(right_ - left_ + 1);
  for (int y = top_; y <= bottom_; ++y) FillCells(&memory_[CellOffset(left_, y)], width, ' ', attribute_);
  ++generation_;
  cursor_x_ = left_;
  cursor_y_ = top_;
}

// Column and row count from 1 inside the window: with left_ at 10, column 1 is screen column 10. A
// target outside leaves the cursor where it was.
void Console::MoveCursor(int column, int row) {
  int x = left_ + column - 1;
  int y = top_ + row - 1;
  if (column < 1 || row < 1 || x > right_ || y > bottom_) return;
  cursor_x_ = x;
  cursor_y_ = y;
}

void Console::SetForeground(int colour) {
  colour &= 0xFF;  // the low byte is what reaches the console
  // Above 15 the colour blinks and its low four bits are the colour: 30 is 14 blinking. Blink is
  // set anew on every call, so a colour up to 15 turns it off.
  attribute_ = CellAttribute{attribute_}.WithFore(colour).WithBlink(colour > 15).byte;
}

void Console::SetBackground(int colour) {
  // Only three bits fit, so 15 becomes 7; blink and foreground stay.
  attribute_ = CellAttribute{attribute_}.WithBack(colour).byte;
}

void Console::ScrollUp() {
  // Goes from the top down so that each row is copied before the one below replaces it. Only the
  // window's columns move.
  for (int y = top_; y < bottom_; ++y) {
    std::size_t to = CellOffset(left_, y);
    std::size_t from = to + kScreenColumns * 2;
    std::memmove(&memory_[to], &memory_[from], static_cast<std::size_t>(right_ - left_ + 1) * 2);
  }
  for (int x = left_; x <= right_; ++x) PutCell(x, bottom_, ' ');
  ++generation_;
}

// Leaves the column alone, so a bare line feed goes straight down; callers that want the left edge
// set it themselves.
void Console::Newline() {
  if (cursor_y_ >= bottom_) {
    cursor_y_ = bottom_;
    ScrollUp();
  } else {
    ++cursor_y_;
  }
}

void Console::WriteChar(std::uint8_t c) {
  CheckBreak();
  // A cursor outside the window (parked below the screen) writes from the
  // nearest place inside it.
  cursor_y_ = std::clamp(cursor_y_, top_, bottom_);
  cursor_x_ = std::clamp(cursor_x_, left_, right_);
  switch (c) {
    case kBell:
      backend_.Bell();
      return;
    case kBackStep:
      if (cursor_x_ > left_) --cursor_x_;
      return;
    case kCarriageReturn:
      cursor_x_ = left_;
      return;
    case kLineFeed:
      Newline();
      return;
    default:
      PutCell(cursor_x_, cursor_y_, c);
      // Wraps as soon as the last column is filled, so writing the window's bottom right cell
      // scrolls it at once.
      if (++cursor_x_ > right_) {
        cursor_x_ = left_;
        Newline();
      }
  }
}

// As WriteChar for each character, with the characters that are not
// control bytes put in as runs up to the window's right edge: drawing a
// page is thousands of characters, and a key costs mostly that.
void Console::WriteText(std::string_view text) {
  if (text.empty()) return;
  CheckBreak();
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsControl(static_cast<std::uint8_t>(text[i]))) {
      WriteChar(static_cast<std::uint8_t>(text[i++]));
      continue;
    }
    cursor_y_ = std::clamp(cursor_y_, top_, bottom_);
    cursor_x_ = std::clamp(cursor_x_, left_, right_);
    const std::size_t room = static_cast<std::size_t>(right_ - cursor_x_ + 1);
    // A run ends at the window edge, a control byte or the end of the text. With the cursor at
    // column 78 and the edge at 80, ten letters go in as 3 and then 7.
    const std::size_t run = PlainRun(text.data() + i, std::min(room, text.size() - i));
    PutCells(&memory_[CellOffset(cursor_x_, cursor_y_)], text.data() + i, run, attribute_);
    // Counts one step per cell, as PutCell would.
    generation_ += run;
    i += run;
    cursor_x_ += static_cast<int>(run);
    if (cursor_x_ > right_) {
      cursor_x_ = left_;
      Newline();
    }
  }
}

void Console::WriteLineEnd() {
  WriteChar(kCarriageReturn);
  WriteChar(kLineFeed);
}

// Control bytes are stored as glyphs here, and the cursor stays, so the bottom right cell can be
// filled without scrolling. A cursor past the right or bottom edge writes nothing instead of being
// pulled in.
void Console::WriteCharInPlace(std::uint8_t c) {
  CheckBreak();
  if (cursor_y_ > bottom_ || cursor_x_ > right_) return;
  PutCell(cursor_x_, cursor_y_, c);
}

bool Console::KeyWaiting() {
  CheckBreak();
  if (pending_scan_ >= 0) return true;
  if (keys_.empty()) backend_.Pump(*this, 0);
  // Asked again because a break may have come in during the pump.
  CheckBreak();
  return !keys_.empty();
}

// An extended key takes two calls: one with code 59 reads as 0, then 59. In between, pending_scan_
// holds the code, and KeyWaiting reports true without pumping.
std::uint8_t Console::ReadKeyByte() {
  CheckBreak();
  if (pending_scan_ >= 0) {
    auto code = static_cast<std::uint8_t>(pending_scan_);
    pending_scan_ = -1;
    return code;
  }
  while (keys_.empty()) {
    backend_.Pump(*this, -1);
    CheckBreak();
  }
  KeyEvent key = keys_.front();
  keys_.pop_front();
  if (!key.extended) return key.code;
  pending_scan_ = key.code;
  return 0;
}

// Pumps just once, so it can return with no key in the queue; WaitForKeyOrNotch is the one that
// loops until there is a key byte or a wheel notch.
void Console::WaitForInput() {
  CheckBreak();
  backend_.Pump(*this, ConsoleBackend::kUntilInput);
  CheckBreak();
}

void Console::WaitForKeyOrNotch() {
  CheckBreak();
  while (pending_scan_ < 0 && keys_.empty() && !mouse_.WheelPending()) {
    backend_.Pump(*this, ConsoleBackend::kUntilInput);
    CheckBreak();
  }
}

// Gives a key the caller already holds the same two-byte form as ReadKeyByte. An extended key
// replaces any second byte still pending, so that one has to be read first.
std::uint8_t Console::ReadKeyByteFor(KeyEvent key) {
  CheckBreak();
  if (!key.extended) return key.code;
  pending_scan_ = key.code;
  return 0;
}

void Console::ToneOn(int hz) {
  if (hz <= 18) return;
  backend_.ToneOn(hz);
}

void Console::ToneOff() { backend_.ToneOff(); }

void Console::PauseMs(int ms) {
  if (ms <= 0) return;
  backend_.Pause(*this, ms);
}

// Row comes first and both count from 0, unlike MoveCursor. Nothing is checked against the window,
// so the cursor can be parked outside it until WriteChar or WriteText pulls it back.
void Console::SetHardwareCursor(int row, int column) {
  cursor_x_ = column + 1;
  cursor_y_ = row + 1;
}

}  // namespace ph
