// The viewer's window of chapter lines: slots 1 to 400 (slot 0 unused).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/pstring.h"

namespace ph {

constexpr int kWindowSlots = 400;

// Where a page of a chapter lies, so that reading can come back to it: the
// window that holds it, known by the number of file lines before its first
// slot and the file position where that slot's line starts, and the slot of
// the page's last line. A file position is the line reader's own (Tell).
struct WindowPlace {
  std::int64_t lines_before = 0;
  std::uint64_t offset = 0;
  int current_line = 0;
  bool operator==(const WindowPlace&) const = default;
};

// Its 32 KB are taken at the first use of a slot, not with the viewer: the
// chapter menu, the first screen, never needs them, and touching them at
// start-up would cost a page fault for every 4 KB. Until then every slot
// reads empty, as a fresh window's do.
class LineWindow {
 public:
  using Line = PString<80>;

  LineWindow() = default;
  LineWindow(const LineWindow& other) { *this = other; }
  LineWindow& operator=(const LineWindow& other) {
    if (this != &other) slots_ = other.slots_ ? std::make_unique<Slots>(*other.slots_) : nullptr;
    return *this;
  }

  // Slots lie one after another, so &window[s] may be used for a run of them.
  Line& operator[](std::size_t slot) {
    if (!slots_) slots_ = std::make_unique<Slots>();
    return (*slots_)[slot];
  }
  const Line& operator[](std::size_t slot) const { return slots_ ? (*slots_)[slot] : kEmptyLine; }

  bool operator==(const LineWindow& other) const {
    for (std::size_t slot = 0; slot <= kWindowSlots; ++slot)
      if (!((*this)[slot] == other[slot])) return false;
    return true;
  }

 private:
  using Slots = std::array<Line, kWindowSlots + 1>;
  static inline const Line kEmptyLine{};
  std::unique_ptr<Slots> slots_;
};

}  // namespace ph
