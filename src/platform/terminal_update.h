// What curses holds of the PC screen, so that a refresh hands it only the
// cells that changed since the last one, and rows that moved up or down as a
// scroll of their block.
#pragma once

#include <array>

#include "platform/console.h"
#include "platform/terminal_cells.h"

namespace ph {

class ScreenHandover {
 public:
  explicit ScreenHandover(CellPainter& painter) : painter_(painter) {}

  // What curses shows is unknown (a resize, a first paint): hand every cell.
  void Forget() { known_.fill(false); }
  // Hands curses' standard screen the cells of `memory` that differ from
  // what it was last handed; true when there were any.
  bool Hand(const ScreenMemory& memory);

 private:
  bool RowChanged(const ScreenMemory& memory, int row) const;
  bool RowMovedFrom(const ScreenMemory& memory, int row, int from) const;
  int ShiftOf(const ScreenMemory& memory, int first, int last) const;
  void Scroll(int first, int last, int shift);
  void HandRow(const ScreenMemory& memory, int row);

  CellPainter& painter_;
  ScreenMemory held_{};
  std::array<bool, kScreenRows> known_{};
};

}  // namespace ph
