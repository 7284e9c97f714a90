// A framed box of rows that the reader scrolls through: a bar on the chosen
// row moved by the arrows, Page Up and Page Down, Home, End, the mouse and
// its wheel, until Enter picks a row or Esc leaves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "toolkit/toolkit.h"

namespace ph {

// One row as shown: its text (cut to the box's width) and a part of it shown
// with the row's colours swapped.
struct ListRow {
  std::string text;
  std::size_t mark_from = 0;  // 0-based
  std::size_t mark_length = 0;
};

class ListBox {
 public:
  struct Layout {
    std::vector<std::string> header;  // lines above the rows
    std::string footer;               // the line below them, left of the row count
    int width = 0;                    // inside the frame, in cells
    int most_visible_rows = 0;
  };
  ListBox(Toolkit& toolkit, Layout layout, int rows, std::function<ListRow(int row)> row_at);

  // Shows the box with row `chosen` (from 1) under the bar and runs it: Enter
  // (or the left button) on a row returns kEnter, Esc (or the right button)
  // returns kEsc; `chosen` is then the row under the bar. With no rows any
  // key ends it. The screen under the box is restored before it returns.
  std::uint8_t Run(int& chosen);

  // The first row shown when `chosen` must be seen and `first` was shown.
  static int FirstShown(int chosen, int first, int visible);

 private:
  void Draw();
  void DrawRow(int row, int screen_row, bool chosen);
  void DrawFooter(int screen_row);
  // How far the bar moves for an extended key, or for another input code.
  int StepOfKey(std::uint8_t scan_code) const;
  static int StepOfCode(std::uint8_t code);

  Toolkit& tk_;
  Console& console_;
  Layout layout_;
  int rows_;
  std::function<ListRow(int)> row_at_;
  int visible_;
  int chosen_ = 1;
  int first_ = 1;
};

}  // namespace ph

namespace ph {

// A count as the boxes write it: digits in groups of three, "1,000".
std::string GroupedNumber(std::int64_t n);

}  // namespace ph
