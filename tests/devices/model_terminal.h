// A small model of a VT100-like terminal for the screen writer's tests: it
// applies the control sequences the writer uses (cursor moves, line delete
// and insert, scroll regions, erasing, SGR, the line-drawing set, insertion)
// and autowrap at the last column, with or without the pending wrap of xenl
// terminals. Anything else it is sent is recorded as unknown.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "devices/terminal/terminal_cells.h"

namespace ph::testing {

// The glyph holds the bytes as sent, one UTF-8 character. For the line-drawing set it stays the
// plain letter and alternate is true, so a test must compare both.
struct ModelCell {
  std::string glyph = " ";
  Rendition look;
  bool alternate = false;
};

// Feed passes the bytes to Step, which prints them, obeys the simple controls or hands an escape
// sequence to Escape; Escape collects the parameters and Control carries them out. Rows and
// columns count from zero here, from one in the sequences.
class ModelTerminal {
 public:
  ModelTerminal(int rows, int columns, bool am, bool xenl, bool bce)
      : rows_(rows), columns_(columns), am_(am), xenl_(xenl), bce_(bce), bottom_(rows - 1),
        cells_(static_cast<std::size_t>(rows * columns)) {}

  // Nothing is carried over between calls: a sequence cut at the end of bytes is recorded as
  // unknown, so a caller must feed whole sequences.
  void Feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) i = Step(bytes, i);
  }

  const ModelCell& At(int row, int column) const { return cells_[Index(row, column)]; }
  int Row() const { return row_; }
  int Column() const { return column_; }
  bool WrapPending() const { return pending_; }
  // Sequences the model does not know, and scrolls of the whole screen that
  // a wrap at the bottom right caused.
  const std::vector<std::string>& Unknown() const { return unknown_; }
  int WrapScrolls() const { return wrap_scrolls_; }

 private:
  std::size_t Index(int row, int column) const { return static_cast<std::size_t>(row * columns_ + column); }

  // With bce set, cleared cells take the background of the current pen, otherwise the default
  // look.
  ModelCell Blank() const {
    ModelCell blank;
    if (bce_) blank.look.back = pen_.back;
    return blank;
  }

  std::size_t Step(std::string_view b, std::size_t i) {
    const auto c = static_cast<unsigned char>(b[i]);
    if (c == 0x1B) return Escape(b, i);
    if (c == '\r') {
      column_ = 0;
      pending_ = false;
    } else if (c == '\n') {
      LineFeed();
    } else if (c == '\b') {
      column_ = std::max(0, column_ - 1);
      pending_ = false;
    } else if (c == 0x0E || c == 0x0F) {
      // Shift out (0x0E) turns the line-drawing set on, shift in (0x0F) turns it off.
      alternate_ = c == 0x0E;
    } else if (c < 0x20 || c == 0x7F) {
      unknown_.push_back(std::string(1, static_cast<char>(c)));
    } else {
      // The first byte tells the length of a UTF-8 character: 0xC3 starts two bytes, 0xE2 three.
      // The bytes after it are not checked.
      std::size_t size = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      Print(std::string(b.substr(i, size)));
      return i + size;
    }
    return i + 1;
  }

  // Returns the index after the sequence, which is where Feed goes on.
  std::size_t Escape(std::string_view b, std::size_t i) {
    if (i + 1 >= b.size()) {
      unknown_.push_back("ESC at end");
      return b.size();
    }
    const char kind = b[i + 1];
    if (kind == '(' && i + 2 < b.size()) {
      // ESC ( 0 selects line drawing; any other letter, such as B, ends it.
      alternate_ = b[i + 2] == '0';
      return i + 3;
    }
    if (kind == 'M') {
      // At the top margin the region scrolls down instead of the cursor moving up.
      if (row_ == top_) ScrollDown(top_, 1);
      else row_ = std::max(0, row_ - 1);
      pending_ = false;
      return i + 2;
    }
    if (kind != '[') {
      unknown_.push_back(std::string(b.substr(i, 2)));
      return i + 2;
    }
    std::size_t j = i + 2;
    const bool private_mode = j < b.size() && b[j] == '?';
    if (private_mode) ++j;
    std::vector<int> params;
    // -1 marks a parameter left out: ESC [ ; 5 H gives {-1, 5}, which Control turns into row 0 and
    // column 4.
    int value = -1;
    while (j < b.size() && (std::isdigit(static_cast<unsigned char>(b[j])) || b[j] == ';')) {
      if (b[j] == ';') {
        params.push_back(value);
        value = -1;
      } else {
        value = std::max(value, 0) * 10 + (b[j] - '0');
      }
      ++j;
    }
    // Pushed even when there were no digits, so the list is never empty and Control may read p[0]
    // without a check.
    params.push_back(value);
    if (j >= b.size()) {
      unknown_.push_back("unfinished CSI");
      return b.size();
    }
    Control(b[j], params, private_mode, std::string(b.substr(i, j + 1 - i)));
    return j + 1;
  }

  // Takes a missing parameter and a zero alike as the fallback, as cursor moves need; erasing
  // reads p[0] itself, because 0 is a mode there.
  static int Param(const std::vector<int>& p, std::size_t n, int fallback) {
    return n < p.size() && p[n] > 0 ? p[n] : fallback;
  }

  void Control(char final, const std::vector<int>& p, bool private_mode, const std::string& text) {
    if (private_mode) {
      // Private mode 7 switches autowrap, so am_ may change while the model runs.
      if (p[0] == 7 && (final == 'h' || final == 'l')) am_ = final == 'h';
      else unknown_.push_back(text);
      return;
    }
    const int n = Param(p, 0, 1);
    if (final == 'm') {  // a rendition keeps a pending wrap
      for (int code : p) Rendition(code < 0 ? 0 : code);
      return;
    }
    // Past this point every sequence gives up a pending wrap, even one that ends up as unknown.
    pending_ = false;
    switch (final) {
      case 'H': row_ = std::min(rows_, Param(p, 0, 1)) - 1; column_ = std::min(columns_, Param(p, 1, 1)) - 1; break;
      case 'd': row_ = std::min(rows_, n) - 1; break;
      case 'G': column_ = std::min(columns_, n) - 1; break;
      case 'C': column_ = std::min(columns_ - 1, column_ + n); break;
      case 'D': column_ = std::max(0, column_ - n); break;
      case 'A': row_ = std::max(0, row_ - n); break;
      case 'B': row_ = std::min(rows_ - 1, row_ + n); break;
      // Deleting and inserting lines act only inside the scroll region, from the cursor's row to
      // the bottom margin.
      case 'M': if (row_ >= top_ && row_ <= bottom_) ScrollUp(row_, n); column_ = 0; break;
      case 'L': if (row_ >= top_ && row_ <= bottom_) ScrollDown(row_, n); column_ = 0; break;
      case 'S': ScrollUp(top_, n); break;
      case 'r':
        // ESC [ 3 ; 10 r gives top_ 2 and bottom_ 9; without parameters the region is the whole
        // screen. The cursor goes home either way.
        top_ = Param(p, 0, 1) - 1;
        bottom_ = Param(p, 1, rows_) - 1;
        row_ = column_ = 0;
        break;
      case 'K': EraseInLine(p[0] < 0 ? 0 : p[0]); break;
      case 'J': EraseInDisplay(p[0] < 0 ? 0 : p[0]); break;
      case '@': InsertBlanks(n); break;
      case 'h': case 'l':
        if (p[0] == 4) insert_mode_ = final == 'h';
        else unknown_.push_back(text);
        break;
      default: unknown_.push_back(text);
    }
  }

  // Colours 30 to 37 become 0 to 7 and the bright 90 to 97 become 8 to 15, so 94 is stored as 12;
  // -1 is the terminal's default. This method hides the type of the same name, hence
  // ph::Rendition.
  void Rendition(int code) {
    if (code == 0) pen_ = ph::Rendition{};
    else if (code == 1) pen_.bold = true;
    else if (code == 5) pen_.blink = true;
    else if (code == 7) pen_.reverse = true;
    else if (code >= 30 && code <= 37) pen_.fore = static_cast<std::int16_t>(code - 30);
    else if (code >= 90 && code <= 97) pen_.fore = static_cast<std::int16_t>(code - 90 + 8);
    else if (code >= 40 && code <= 47) pen_.back = static_cast<std::int16_t>(code - 40);
    else if (code >= 100 && code <= 107) pen_.back = static_cast<std::int16_t>(code - 100 + 8);
    else if (code == 39) pen_.fore = -1;
    else if (code == 49) pen_.back = -1;
    else unknown_.push_back("SGR " + std::to_string(code));
  }

  void Print(const std::string& glyph) {
    // A pending wrap is carried out only when the next glyph arrives, so filling the bottom right
    // cell does not scroll an xenl terminal by itself.
    if (pending_) {
      column_ = 0;
      LineFeed();
    }
    if (insert_mode_) InsertBlanks(1);
    cells_[Index(row_, column_)] = ModelCell{glyph, pen_, alternate_};
    // At the last column three things can happen: wait with a pending wrap, wrap at once, or,
    // without autowrap, stay there so that the next glyph overwrites this one.
    if (column_ + 1 < columns_) {
      ++column_;
    } else if (am_ && xenl_) {
      pending_ = true;
    } else if (am_) {
      column_ = 0;
      if (row_ == rows_ - 1) ++wrap_scrolls_;
      LineFeed();
    }
  }

  void LineFeed() {
    pending_ = false;
    // Only the bottom margin scrolls; below the region the cursor moves down and stops at the last
    // row.
    if (row_ == bottom_) ScrollUp(top_, 1);
    else if (row_ < rows_ - 1) ++row_;
  }

  // Rows from..bottom move up by n; blanks come in at the bottom margin.
  void ScrollUp(int from, int n) {
    for (int k = 0; k < n; ++k) {
      for (int r = from; r < bottom_; ++r)
        for (int c = 0; c < columns_; ++c) cells_[Index(r, c)] = cells_[Index(r + 1, c)];
      for (int c = 0; c < columns_; ++c) cells_[Index(bottom_, c)] = Blank();
    }
  }

  void ScrollDown(int from, int n) {
    for (int k = 0; k < n; ++k) {
      // Goes from the bottom up, so each row is copied before it is overwritten.
      for (int r = bottom_; r > from; --r)
        for (int c = 0; c < columns_; ++c) cells_[Index(r, c)] = cells_[Index(r - 1, c)];
      for (int c = 0; c < columns_; ++c) cells_[Index(from, c)] = Blank();
    }
  }

  void EraseInLine(int mode) {
    const int from = mode == 0 ? column_ : 0;
    // Mode 1 erases up to and including the cursor's cell.
    const int to = mode == 1 ? column_ + 1 : columns_;
    for (int c = from; c < to; ++c) cells_[Index(row_, c)] = Blank();
  }

  void EraseInDisplay(int mode) {
    if (mode == 0) {
      EraseInLine(0);
      for (int r = row_ + 1; r < rows_; ++r)
        for (int c = 0; c < columns_; ++c) cells_[Index(r, c)] = Blank();
    } else if (mode == 2) {
      std::fill(cells_.begin(), cells_.end(), Blank());
    } else {
      unknown_.push_back("ED " + std::to_string(mode));
    }
  }

  void InsertBlanks(int n) {
    // Works from right to left so that a cell is read before it is overwritten. With 5 columns,
    // the cursor at 1 and n = 2, cell 4 takes cell 2, cell 3 takes cell 1, and cells 2 and 1
    // become blank; the old cells 3 and 4 are lost.
    for (int c = columns_ - 1; c >= column_; --c)
      cells_[Index(row_, c)] = c - n >= column_ ? cells_[Index(row_, c - n)] : Blank();
  }

  int rows_;
  int columns_;
  bool am_;
  bool xenl_;
  bool bce_;
  int top_ = 0;
  // Both margins are rows inside the region, so bottom_ is the last row that scrolls.
  int bottom_;
  int row_ = 0;
  int column_ = 0;
  bool pending_ = false;
  bool alternate_ = false;
  bool insert_mode_ = false;
  ph::Rendition pen_;
  std::vector<ModelCell> cells_;
  std::vector<std::string> unknown_;
  int wrap_scrolls_ = 0;
};

}  // namespace ph::testing
