#include "shell/unpacking_notice.h"

#include <algorithm>
#include <cstring>

#include "core/cell_attribute.h"

namespace ph {
namespace {

constexpr int kNoticeRow = kScreenRows;

}  // namespace

void UnpackingNotice::Begin(std::string_view what) {
  what_ = what;
  began_ = std::chrono::steady_clock::now();
  shown_ = false;
}

// Keys typed meanwhile are read here, as any wait would drop them; only Esc
// means something.
bool UnpackingNotice::GoOn() {
  console_.StopIfBreakRequested();
  if (!shown_) {
    if (std::chrono::steady_clock::now() - began_ < kQuietFor) return true;
    Show();
  }
  bool stop = false;
  while (console_.KeyWaiting()) stop |= console_.ReadKeyByte() == kEsc;
  return !stop;
}

void UnpackingNotice::End() {
  if (!shown_) return;
  std::memcpy(console_.Memory().data() + CellOffset(1, kNoticeRow), saved_row_.data(), saved_row_.size());
  console_.MarkChanged();
  shown_ = false;
}

// Written straight into the row's cells, so that nothing of the console's
// window, colours or cursor changes under the screen it stands on.
void UnpackingNotice::Show() {
  shown_ = true;
  std::uint8_t* row = console_.Memory().data() + CellOffset(1, kNoticeRow);
  std::memcpy(saved_row_.data(), row, saved_row_.size());
  std::string text = "  Unpacking " + what_ + ", please wait ...";
  const std::string stop = "[Esc] to stop  ";
  text.resize(std::max<std::size_t>(text.size(), kScreenColumns - stop.size()), ' ');
  text = text.substr(0, kScreenColumns - stop.size()) + stop;
  const std::uint8_t attribute = CellAttribute{0}.WithFore(tk_.BarFore & 15).WithBack(tk_.BarBack).byte;
  for (int column = 0; column < kScreenColumns; ++column) {
    row[2 * column] = static_cast<std::uint8_t>(text[static_cast<std::size_t>(column)]);
    row[2 * column + 1] = attribute;
  }
  console_.MarkChanged();
  console_.ShowNow();
}

}  // namespace ph
