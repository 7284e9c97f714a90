/*
 * Paints the menu into one array of cells, all of it in the constructor: the page, the title box,
 * the menu box, the column separators and then the entries. Later painting covers earlier, so the
 * order decides what is seen. Everything goes through Put, which drops cells off the screen, so a
 * box too large for the screen is clipped. Columns and rows count from 1.
 */
#include "booktools/menu_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/box_glyphs.h"

namespace ph::booktools {
namespace {

constexpr int kBoxSlots = 46;  // entries a menu can hold
constexpr int kTitleTop = 2;
constexpr int kMenuTop = 9;
constexpr int kTwoColumnEntries = 15;
constexpr int kThreeColumnEntries = 27;
constexpr int kRaisedMenuEntries = 40;  // the three-column menu starts a row higher
constexpr std::string_view kQuitEntry = "QUIT";
constexpr std::string_view kPaddingEntry = " ";

CellAttribute Colours(int fore, int back) { return CellAttribute::Of(fore, back); }

void Centre(std::vector<std::string>& lines, std::size_t width) {
  for (std::string& line : lines) line = Centred(line, width);
}

// The number of the last non-empty line (at least 1), as a box counts them.
int CountLines(const std::vector<std::string>& lines) {
  int n = static_cast<int>(lines.size());
  while (n > 1 && lines[static_cast<std::size_t>(n - 1)].empty()) --n;
  return n;
}

std::size_t Widest(const std::vector<std::string>& lines, int count) {
  std::size_t widest = 0;
  for (int i = 0; i < count; ++i) widest = std::max(widest, lines[static_cast<std::size_t>(i)].size());
  return widest;
}

}  // namespace

MenuScreen::MenuScreen(const PublishedBook& book, const ColourScheme& colours) : colours_(colours) {
  Fill(1, 1, kScreenColumns, kScreenRows, Colours(colours_.TextFore, colours_.TextBack));

  // The title box, its lines centred.
  std::vector<std::string> lines(kBoxSlots);
  for (std::size_t i = 0; i < book.titles.size(); ++i) lines[i] = book.titles[i];
  const int title_count = CountLines(lines);
  const auto title_width = static_cast<int>(Widest(lines, title_count));
  // Centring works on a copy, so `lines` keeps the titles without padding for the menu, which uses
  // the same slots.
  std::vector<std::string> title(lines.begin(), lines.begin() + title_count);
  Centre(title, static_cast<std::size_t>(title_width));
  // The box is width + 4 columns wide: a title width of 20 gives left 28 and a right frame at 51.
  const int title_left = 38 - title_width / 2;
  DrawBox(title_left, kTitleTop, title_width, title_count);
  for (int i = 0; i < title_count; ++i) {
    Write(title_left + 2, kTitleTop + 1 + i, title[static_cast<std::size_t>(i)],
          Colours(colours_.BoxFore, colours_.BoxBack));
  }

  // The menu's entries overwrite the title lines in the same slots, so a
  // book of fewer than two chapters also lists title lines after "QUIT".
  const int entries = static_cast<int>(book.chapters.size()) + 1;
  for (int i = 0; i + 1 < entries; ++i) lines[static_cast<std::size_t>(i)] = book.chapters[static_cast<std::size_t>(i)].name;
  lines[static_cast<std::size_t>(entries - 1)] = kQuitEntry;
  // Can exceed `entries`: with one chapter and three titles, the name and "QUIT" fill two slots,
  // the third title is still in the next, and the count is 3.
  int count = CountLines(lines);
  const auto width = static_cast<int>(Widest(lines, count));
  lines.resize(static_cast<std::size_t>(count));
  if (book.centre_menu) Centre(lines, static_cast<std::size_t>(width));

  // Chosen by the entries, "QUIT" included, and not by `count`: up to 14 make one column, 15 to 26
  // two, 27 or more three.
  const int columns = entries < kTwoColumnEntries ? 1 : entries < kThreeColumnEntries ? 2 : 3;
  // Fills up the last column so that all have equal height: 17 lines in two columns become 18, in
  // 9 rows.
  while (count % columns != 0) {
    ++count;
    lines.emplace_back(kPaddingEntry);
  }
  const int rows = count / columns;
  int left = columns == 1 ? 38 - width / 2 : columns == 2 ? 37 - width : 35 - (3 * width) / 2;
  int top = columns == 3 && entries >= kRaisedMenuEntries ? kMenuTop - 1 : kMenuTop;
  // A place off the screen's top or left asks for the box to be placed,
  if (left < 1 || top < 1) {
    if (columns == 3) {
      left = 39 - (3 * width + 10);
    } else {
      // Two columns of width 40 start at 37 - 40 = -3 and come here; 35 - 40 = -5 is then raised
      // to 1 below. With 16 lines the top becomes 11 - 8 = 3.
      left = columns == 2 ? 35 - width : 38 - width / 2;
      top = 11 - count / 2;
    }
  }
  // and none starts left of the screen or above it.
  left = std::max(left, 1);
  top = std::max(top, 1);
  DrawBox(left, top, columns * width + 3 * (columns - 1), rows);
  const CellAttribute frame = Colours(colours_.FrameFore, colours_.BoxBack);
  for (int k = 1; k < columns; ++k) {
    // Each column takes its width, a blank on both sides and the separator. With left 10 and width
    // 20, the first bar covers 11 to 32, the separator stands at 33 and the next bar starts at 34.
    const int column = left + k * (width + 3);
    Put(column, top, kColumnSeparatorTop, frame);
    for (int row = top + 1; row <= top + rows; ++row) Put(column, row, kColumnSeparator, frame);
    Put(column, top + rows + 1, kColumnSeparatorBottom, frame);
  }
  for (int i = 1; i <= count; ++i) {
    // Entries run down a column before going on to the next: with 8 rows, entry 9 has column index
    // 1 and row top + 1.
    const int column_index = (i - 1) / rows;
    const int bar_column = left + 1 + column_index * (width + 3);
    const int row = top + i - column_index * rows;
    // "QUIT", the padding and any leftover title lines belong to no chapter.
    const int chapter = i < entries ? i : 0;
    const bool bar = i == 1;  // the menu opens on its first entry
    const CellAttribute colour =
        bar ? Colours(colours_.BarFore, colours_.BarBack) : Colours(colours_.BoxFore, colours_.BoxBack);
    // The blanks go first, so that colour and chapter cover the full bar even under a short name;
    // the text then overwrites its part.
    Write(bar_column, row, std::string(static_cast<std::size_t>(width + 2), ' '), colour, chapter);
    Write(bar_column + 1, row, lines[static_cast<std::size_t>(i - 1)], colour, chapter);
  }
}

void MenuScreen::Put(int column, int row, std::uint8_t glyph, CellAttribute attribute, int chapter) {
  // This check also keeps Index inside `cells_`, which is why callers need not clip.
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  cells_[Index(column, row)] = {glyph, attribute, chapter};
}

void MenuScreen::Write(int column, int row, std::string_view text, CellAttribute attribute, int chapter) {
  for (std::size_t i = 0; i < text.size(); ++i)
    Put(column + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), attribute, chapter);
}

void MenuScreen::Fill(int left, int top, int right, int bottom, CellAttribute attribute) {
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column <= right; ++column) Put(column, row, ' ', attribute);
}

void MenuScreen::DrawBox(int left, int top, int width, int height) {
  // The shadow is the box's own rectangle moved one column right and one row down. Painted first,
  // it shows only along the right and bottom edges once the box covers the rest.
  Fill(left + 1, top + 1, left + width + 4, top + height + 2, Colours(colours_.TextFore, colours_.ShadowBack));
  Fill(left, top, left + width + 3, top + height + 1, Colours(colours_.BoxFore, colours_.BoxBack));
  const CellAttribute frame = Colours(colours_.FrameFore, colours_.BoxBack);
  const int right = left + width + 3;
  const int bottom = top + height + 1;
  Put(left, top, kFrameTopLeft, frame);
  Put(right, top, kFrameTopRight, frame);
  Put(left, bottom, kFrameBottomLeft, frame);
  Put(right, bottom, kFrameBottomRight, frame);
  // Both loops leave out the ends, where the corner glyphs already stand.
  for (int column = left + 1; column < right; ++column) {
    Put(column, top, kFrameHorizontal, frame);
    Put(column, bottom, kFrameHorizontal, frame);
  }
  for (int row = top + 1; row < bottom; ++row) {
    Put(left, row, kFrameVertical, frame);
    Put(right, row, kFrameVertical, frame);
  }
}

}  // namespace ph::booktools
