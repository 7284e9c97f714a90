// The viewer's window of chapter lines: empty until written, copied whole.
#include "viewer/line_window.h"

#include <gtest/gtest.h>

namespace ph {
namespace {

TEST(LineWindow, AFreshWindowReadsEmptyAndEqualsOneWhoseSlotsWereEmptied) {
  const LineWindow fresh;
  LineWindow used;
  // Slots run from 0 to kWindowSlots inclusive, so a comparison that stopped one slot short would
  // miss this difference.
  used[kWindowSlots] = "last";
  EXPECT_FALSE(used == fresh);
  used[kWindowSlots].Clear();
  EXPECT_TRUE(used == fresh);
  for (int slot = 0; slot <= kWindowSlots; ++slot) EXPECT_TRUE(fresh[slot].Empty()) << slot;
}

TEST(LineWindow, SlotsLieInARowAndACopyKeepsItsOwnLines) {
  LineWindow window;
  window[1] = "one";
  // Adjacent storage lets a pointer to one line step to the next.
  EXPECT_EQ(&window[1] + 1, &window[2]);
  LineWindow copy = window;
  copy[1] = "changed";
  EXPECT_EQ(window[1], "one");
  EXPECT_EQ(copy[1], "changed");
  // Assignment replaces every slot, so text written earlier must not survive it.
  copy = LineWindow();
  EXPECT_TRUE(copy[1].Empty());
}

}  // namespace
}  // namespace ph
