// The screen save stack: whole screens with their cursor, pushed under each
// box and popped when the box goes, up to ten deep.
#include "toolkit/toolkit.h"

namespace ph {

void Toolkit::SaveScreen() {
  // A full stack saves nothing; the restore meant for this box then pops
  // the one below it.
  if (ScreenDepth >= kScreenStackSlots) return;
  ++ScreenDepth;
  auto saved = std::make_unique<SavedScreen>();
  saved->cells = console_.Memory();
  saved->cursor_column = static_cast<std::uint8_t>(console_.CursorColumn());
  saved->cursor_row = static_cast<std::uint8_t>(console_.CursorRow());
  ScreenStack[static_cast<std::size_t>(ScreenDepth)] = std::move(saved);
}

void Toolkit::RestoreScreen() {
  if (ScreenDepth > 0) {
    std::unique_ptr<SavedScreen>& slot = ScreenStack[static_cast<std::size_t>(ScreenDepth)];
    console_.Memory() = slot->cells;
    console_.MarkChanged();
    // Relative to the window current now; a place outside it is ignored.
    console_.MoveCursor(slot->cursor_column, slot->cursor_row);
    slot.reset();
    --ScreenDepth;
  }
  for (BoxLine& line : BoxLines) line.Clear();
}

}  // namespace ph
