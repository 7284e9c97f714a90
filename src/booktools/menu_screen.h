// The chapter menu's screen as the reader draws it at its first showing:
// the title box over a cleared page and the menu of chapter names and
// "QUIT" in one, two or three columns, the first entry under the bar. Each
// cell knows the chapter whose entry it belongs to, so that an export can
// make the entries links.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "booktools/published_book.h"
#include "core/cell_attribute.h"
#include "core/colour_scheme.h"
#include "core/console.h"

namespace ph::booktools {

struct MenuCell {
  std::uint8_t glyph = ' ';  // code page 437
  CellAttribute attribute;
  int chapter = 0;  // 1-based chapter whose entry this cell is part of, or 0
};

class MenuScreen {
 public:
  MenuScreen(const PublishedBook& book, const ColourScheme& colours = kDefaultColours);

  const MenuCell& At(int column, int row) const { return cells_[Index(column, row)]; }

 private:
  static std::size_t Index(int column, int row) {
    return static_cast<std::size_t>((row - 1) * kScreenColumns + (column - 1));
  }
  // Each draws only the cells that lie on the screen.
  void Put(int column, int row, std::uint8_t glyph, CellAttribute attribute, int chapter = 0);
  void Write(int column, int row, std::string_view text, CellAttribute attribute, int chapter = 0);
  void Fill(int left, int top, int right, int bottom, CellAttribute attribute);
  // A framed box with its shadow: frame at left..left+width+3, top..top+height+1.
  void DrawBox(int left, int top, int width, int height);

  ColourScheme colours_;
  std::array<MenuCell, kScreenColumns * kScreenRows> cells_{};
};

}  // namespace ph::booktools
