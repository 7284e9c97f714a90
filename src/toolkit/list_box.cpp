// The list box: a shadowed double frame in the box colours, its header and
// footer lines, and the rows, one of them under the bar.
#include "toolkit/list_box.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace ph {
namespace {

// The box stands below row 1, the spare row of the cleared screen that a
// terminal of 24 rows leaves out, and is centred in the rows under it.
constexpr int kFirstBoxRow = 2;

// Writes `text` from `column` on `row` in the current colours. A byte that
// the console would act on (a bell, a line end) shows as its glyph.
void WriteCells(Console& console, int column, int row, std::string_view text) {
  console.MoveCursor(column, row);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (!Console::IsControl(c)) {
      console.WriteChar(c);
      continue;
    }
    console.WriteCharInPlace(c);
    console.MoveCursor(column + static_cast<int>(i) + 1, row);
  }
}

// The same, cut to `width` cells and padded to them with blanks.
void WritePadded(Console& console, int column, int row, std::string_view text, int width) {
  const auto cells = static_cast<std::size_t>(width);
  std::string shown(text.substr(0, std::min(text.size(), cells)));
  shown.resize(cells, ' ');
  WriteCells(console, column, row, shown);
}

}  // namespace

std::string GroupedNumber(std::int64_t n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), ",");
  return n < 0 ? "-" + digits : digits;
}

ListBox::ListBox(Toolkit& toolkit, Layout layout, int rows, std::function<ListRow(int)> row_at)
    : tk_(toolkit),
      console_(toolkit.GetConsole()),
      layout_(std::move(layout)),
      rows_(std::max(rows, 0)),
      row_at_(std::move(row_at)),
      visible_(std::min(rows_, layout_.most_visible_rows)) {}

int ListBox::FirstShown(int chosen, int first, int visible) {
  if (visible <= 0) return 1;
  if (chosen < first) return chosen;
  if (chosen >= first + visible) return chosen - visible + 1;
  return first;
}

std::uint8_t ListBox::Run(int& chosen) {
  chosen_ = rows_ == 0 ? 0 : std::clamp(chosen, 1, rows_);
  first_ = FirstShown(chosen_, 1, visible_);
  const int height = static_cast<int>(layout_.header.size()) + visible_ + 1;
  const int left = std::max(1, (kScreenColumns - (layout_.width + 4)) / 2 + 1);
  const int top = kFirstBoxRow + std::max(0, (kScreenRows - kFirstBoxRow + 1 - (height + 2)) / 2);
  tk_.DrawBox(left, top, layout_.width, height);
  std::uint8_t answer = kEsc;
  for (;;) {
    Draw();
    const std::uint8_t code = tk_.ReadMenuInput();
    tk_.SoundClick();
    // An extended key's second code is read here, so it ends nothing else.
    const int step = code == kExtendedKey ? StepOfKey(console_.ReadKeyByte()) : StepOfCode(code);
    if (code == kEnter || code == KeyMouseLeft) {
      answer = kEnter;
      break;
    }
    if (code == kEsc || code == KeyMouseRight || (rows_ == 0 && step == 0)) break;
    if (rows_ > 0) chosen_ = std::clamp(chosen_ + step, 1, rows_);
  }
  tk_.RestoreScreen();
  chosen = chosen_;
  return answer;
}

// Page Up and Page Down keep one row of the page before in sight.
int ListBox::StepOfKey(std::uint8_t scan_code) const {
  const int page = std::max(1, visible_ - 1);
  switch (scan_code) {
    case kScanUp: return -1;
    case kScanDown: return +1;
    case kScanPgUp: return -page;
    case kScanPgDn: return +page;
    case kScanHome: return -rows_;
    case kScanEnd: return +rows_;
    default: return 0;
  }
}

// The mouse moved up or down, or a notch of the wheel.
int ListBox::StepOfCode(std::uint8_t code) {
  if (code == KeyUp) return -1;
  if (code == KeyDown) return +1;
  return 0;
}

void ListBox::Draw() {
  first_ = FirstShown(chosen_, first_, visible_);
  console_.SetTextWindow(1, 1, kScreenColumns, kScreenRows);
  console_.SetForeground(tk_.BoxFore);
  console_.SetBackground(tk_.BoxBack);
  const int column = tk_.BoxLeft + 2;
  int row = tk_.BoxTop + 1;
  for (const std::string& line : layout_.header) WritePadded(console_, column, row++, line, layout_.width);
  for (int k = 0; k < visible_; ++k) DrawRow(first_ + k, row++, first_ + k == chosen_);
  DrawFooter(row);
  tk_.ParkCursor();
}

void ListBox::DrawRow(int row, int screen_row, bool chosen) {
  const ListRow shown = row_at_(row);
  const int fore = chosen ? tk_.BarFore : tk_.BoxFore;
  const int back = chosen ? tk_.BarBack : tk_.BoxBack;
  const auto cells = static_cast<std::size_t>(layout_.width);
  const std::string_view text = std::string_view(shown.text).substr(0, std::min(shown.text.size(), cells));
  const std::size_t mark_from = std::min(shown.mark_from, text.size());
  const std::size_t mark_end = std::min(mark_from + shown.mark_length, text.size());
  const int column = tk_.BoxLeft + 2;
  console_.SetForeground(fore);
  console_.SetBackground(back);
  WritePadded(console_, column, screen_row, text, layout_.width);
  if (mark_end > mark_from) {
    console_.SetForeground(back);  // the row's colours swapped
    console_.SetBackground(fore);
    WriteCells(console_, column + static_cast<int>(mark_from), screen_row, text.substr(mark_from, mark_end - mark_from));
    console_.SetForeground(fore);
    console_.SetBackground(back);
  }
  console_.SetForeground(tk_.BoxFore);
  console_.SetBackground(tk_.BoxBack);
}

void ListBox::DrawFooter(int screen_row) {
  std::string line = layout_.footer;
  if (rows_ > 0) {
    const std::string place = GroupedNumber(chosen_) + " of " + GroupedNumber(rows_);
    const auto width = static_cast<std::size_t>(layout_.width);
    if (line.size() + 1 + place.size() <= width) line.append(width - line.size() - place.size(), ' ');
    else line += ' ';
    line += place;
  }
  WritePadded(console_, tk_.BoxLeft + 2, screen_row, line, layout_.width);
}

}  // namespace ph
