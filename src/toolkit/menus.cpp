// Column menus: the entries of BoxLines in one, two or three columns inside a
// framed box, with a highlight bar moved by the arrow keys or the mouse until
// another key ends the menu.
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/toolkit.h"

namespace ph {
namespace {

// The second code of an arrow key and the movement code it stands for.
struct ArrowMapping {
  std::uint8_t scan_code;
  std::uint8_t movement;
};
constexpr ArrowMapping kArrowMappings[] = {
    {kScanUp, KeyUp}, {kScanDown, KeyDown}, {kScanRight, KeyRight}, {kScanLeft, KeyLeft}};

// Padding that makes the entries fill whole columns. The list holds 46
// entries; padding beyond them (46 entries in three columns need 48) is shown
// and chosen like any other, but not stored.
constexpr std::string_view kPaddingEntry = " ";

bool IsMovement(std::uint8_t code) { return code >= KeyRight && code <= KeyUp; }

std::uint8_t MapArrow(std::uint8_t scan_code) {
  for (const ArrowMapping& m : kArrowMappings)
    if (m.scan_code == scan_code) return m.movement;
  return scan_code;
}

// Writes text at a screen place as the console would, clipped to the screen:
// a box too large for the screen shows only its visible part, and nothing
// lands at a wrong place (the console ignores cursor moves off the screen).
void WriteClipped(Console& console, int column, int row, std::string_view text) {
  if (row < 1 || row > kScreenRows) return;
  const int last = column + static_cast<int>(text.size()) - 1;
  // The last screen column wraps the cursor (and on the last row scrolls).
  if (column >= 1 && last < kScreenColumns) {
    console.MoveCursor(column, row);
    console.WriteText(text);
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    if (at < 1 || at > kScreenColumns) continue;
    console.MoveCursor(at, row);
    console.WriteCharInPlace(static_cast<std::uint8_t>(text[i]));
  }
}

// Where an entry of a menu lies; columns are W + 2 cells wide and separated
// by one line.
struct EntryPlace {
  int bar_column;
  int text_column;
  int row;
};

class ColumnMenu {
 public:
  ColumnMenu(Toolkit& tk, int columns) : tk_(tk), console_(tk.GetConsole()), columns_(columns) {}

  // Pads the measured entries to whole columns and draws box, separators and
  // entries.
  void Draw(int left, int top) {
    tk_.MeasureBoxLines();
    while (tk_.BoxLineCount % columns_ != 0) {
      ++tk_.BoxLineCount;
      if (tk_.BoxLineCount <= kBoxLineSlots) tk_.BoxLines[Slot(tk_.BoxLineCount)] = kPaddingEntry;
    }
    tk_.ColumnRows = static_cast<std::int16_t>(tk_.BoxLineCount / columns_);
    const int width = tk_.BoxWidth;
    tk_.DrawBox(left, top, columns_ * width + 3 * (columns_ - 1), tk_.ColumnRows);

    console_.SetForeground(tk_.FrameFore);
    console_.SetBackground(tk_.BoxBack);
    for (int k = 1; k < columns_; ++k) DrawSeparator(tk_.BoxLeft + k * (width + 3));

    console_.SetForeground(tk_.BoxFore);
    console_.SetBackground(tk_.BoxBack);
    for (int i = 1; i <= tk_.BoxLineCount; ++i) {
      const EntryPlace place = PlaceOf(i);
      WriteClipped(console_, place.text_column, place.row, Entry(i));
    }
    tk_.ParkCursor();
  }

  // Moves the bar until a code other than a movement ends the menu.
  void Run() {
    const int count = tk_.BoxLineCount;
    if (tk_.MenuChoice < 1 || tk_.MenuChoice > count) tk_.MenuChoice = 1;
    do {
      DrawEntry(tk_.MenuChoice, tk_.BarFore, tk_.BarBack);
      tk_.ParkCursor();
      tk_.LastKey = UpperCaseLetter(tk_.ReadMenuInput());
      // Sideways mouse movements are no action in a single column.
      if (columns_ > 1 || (tk_.LastKey != KeyRight && tk_.LastKey != KeyLeft)) tk_.SoundClick();
      DrawEntry(tk_.MenuChoice, tk_.BoxFore, tk_.BoxBack);
      if (tk_.LastKey == kExtendedKey) tk_.LastKey = MapArrow(console_.ReadKeyByte());
      Act(count);
      if (tk_.MenuChoice > count) tk_.MenuChoice = 1;
      if (tk_.MenuChoice < 1) tk_.MenuChoice = static_cast<std::int16_t>(count);
    } while (IsMovement(tk_.LastKey));
  }

 private:
  static std::size_t Slot(int entry) { return static_cast<std::size_t>(entry); }

  std::string_view Entry(int i) const {
    return i <= kBoxLineSlots ? tk_.BoxLines[Slot(i)].View() : kPaddingEntry;
  }

  // A single column has as many rows as entries.
  int Rows() const { return columns_ == 1 ? tk_.BoxLineCount : tk_.ColumnRows; }

  EntryPlace PlaceOf(int entry) const {
    const int column_index = (entry - 1) / Rows();
    const int bar_column = tk_.BoxLeft + 1 + column_index * (tk_.BoxWidth + 3);
    return {bar_column, bar_column + 1, tk_.BoxTop + entry - column_index * Rows()};
  }

  void DrawSeparator(int column) {
    const int top = tk_.BoxTop;
    const std::string top_cell(1, static_cast<char>(kColumnSeparatorTop));
    const std::string side_cell(1, static_cast<char>(kColumnSeparator));
    const std::string bottom_cell(1, static_cast<char>(kColumnSeparatorBottom));
    WriteClipped(console_, column, top, top_cell);
    for (int row = top + 1; row <= top + tk_.ColumnRows; ++row) WriteClipped(console_, column, row, side_cell);
    WriteClipped(console_, column, top + tk_.ColumnRows + 1, bottom_cell);
  }

  void DrawEntry(int entry, int fore, int back) {
    console_.SetForeground(fore);
    console_.SetBackground(back);
    const EntryPlace place = PlaceOf(entry);
    WriteClipped(console_, place.bar_column, place.row, std::string(Slot(tk_.BoxWidth + 2), ' '));
    WriteClipped(console_, place.text_column, place.row, Entry(entry));
  }

  // Up and Down step through the entries in number order; Left and Right
  // jump one column on the same row where there is a column to jump to.
  void Act(int count) {
    const int per_column = count / columns_;
    switch (tk_.LastKey) {
      case KeyDown:
        ++tk_.MenuChoice;
        break;
      case KeyUp:
        --tk_.MenuChoice;
        break;
      case KeyRight:
        if (columns_ > 1 && tk_.MenuChoice <= (columns_ - 1) * per_column) tk_.MenuChoice += per_column;
        break;
      case KeyLeft:
        if (columns_ > 1 && tk_.MenuChoice > per_column) tk_.MenuChoice -= per_column;
        break;
      case KeyMouseLeft:
        tk_.LastKey = kEnter;
        break;
      case KeyMouseRight:
        tk_.LastKey = kEsc;
        break;
      default:
        break;
    }
  }

  Toolkit& tk_;
  Console& console_;
  int columns_;
};

}  // namespace

void Toolkit::DrawTwoColumns(int left, int top) { ColumnMenu(*this, 2).Draw(left, top); }

void Toolkit::DrawThreeColumns(int left, int top) { ColumnMenu(*this, 3).Draw(left, top); }

void Toolkit::Menu1Column(int left, int top) {
  ShowLinesBox(left, top);
  ColumnMenu(*this, 1).Run();
  RestoreScreen();
}

void Toolkit::Menu2Columns(int left, int top) {
  TwoColumnMode = 1;
  DrawTwoColumns(left, top);
  ColumnMenu(*this, 2).Run();
  TwoColumnMode = 0;
  RestoreScreen();
}

void Toolkit::Menu3Columns(int left, int top) {
  ThreeColumnMode = 1;
  DrawThreeColumns(left, top);
  ColumnMenu(*this, 3).Run();
  ThreeColumnMode = 0;
  RestoreScreen();
}

}  // namespace ph
