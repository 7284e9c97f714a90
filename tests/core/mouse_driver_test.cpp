// The mouse driver: pointer movement from terminal reports, its bounds, and
// buttons held until released.
#include "core/mouse_driver.h"

#include <gtest/gtest.h>

namespace ph {
namespace {

TEST(MouseDriver, ReportsMoveThePointerByEightUnitsPerCellFromTheLastReport) {
  MouseDriver mouse;
  mouse.ReportPosition(40, 12);  // the first report only fixes the place
  EXPECT_EQ(mouse.Read().x, 320);
  EXPECT_EQ(mouse.Read().y, 100);
  mouse.ReportPosition(42, 11);
  EXPECT_EQ(mouse.Read().x, 336);
  EXPECT_EQ(mouse.Read().y, 92);
  mouse.MovePointer(320, 100);  // pulled back to the middle: only the next move counts
  mouse.ReportPosition(41, 11);
  EXPECT_EQ(mouse.Read().x, 312);
  EXPECT_EQ(mouse.Read().y, 100);
}

TEST(MouseDriver, ThePointerStaysOnTheDriverScreen) {
  struct Case {
    int x, y;
    int want_x, want_y;
  };
  MouseDriver mouse;
  for (Case c : {Case{-8, 300, 0, 199}, Case{640, -1, 639, 0}, Case{65535, 100, 639, 100}}) {
    mouse.MovePointer(c.x, c.y);
    EXPECT_EQ(mouse.Read().x, c.want_x) << c.x;
    EXPECT_EQ(mouse.Read().y, c.want_y) << c.y;
  }
  mouse.MovePointer(632, 8);
  mouse.ReportPosition(0, 0);
  mouse.ReportPosition(5, -3);  // beyond the edge, and back by one cell
  mouse.ReportPosition(4, -2);
  EXPECT_EQ(mouse.Read().x, 631);
  EXPECT_EQ(mouse.Read().y, 8);
}

TEST(MouseDriver, ButtonsAreHeldUntilReleased) {
  MouseDriver mouse;
  mouse.ReportButton(false, true);
  mouse.ReportButton(true, true);
  EXPECT_TRUE(mouse.Read().left);
  EXPECT_TRUE(mouse.Read().right);
  mouse.ReportButton(false, false);
  EXPECT_FALSE(mouse.Read().left);
  EXPECT_TRUE(mouse.Read().right);
}

}  // namespace
}  // namespace ph
