// Toolkit defaults, whole-screen clearing, the parked cursor and the
// program's orderly end.
#include <utility>

#include "toolkit/toolkit.h"

namespace ph {
namespace {

// The row below the last screen row (0-based 25) hides the cursor.
constexpr int kParkedRow = 25;
constexpr int kParkedColumn = 1;

constexpr int kShutDownFore = 15;
constexpr int kShutDownBack = 0;

}  // namespace

void Toolkit::InitToolkit() {
  TwoColumnMode = 0;
  ThreeColumnMode = 0;
  SoundOn = 1;
  CentreLines = 0;
  ScreenDepth = 0;

  TextFore = kDefaultColours.TextFore;
  TextBack = kDefaultColours.TextBack;
  BoxFore = kDefaultColours.BoxFore;
  BoxBack = kDefaultColours.BoxBack;
  BarFore = kDefaultColours.BarFore;
  BarBack = kDefaultColours.BarBack;
  FrameFore = kDefaultColours.FrameFore;
  ShadowBack = kDefaultColours.ShadowBack;

  console_.SetForeground(TextFore);
  console_.SetBackground(TextBack);
  for (BoxLine& line : BoxLines) line.Clear();
  if (MouseAvailable()) HideMousePointer();
  // The window is still the whole screen here.
  console_.ClearWindow();
}

void Toolkit::ClearAll() {
  console_.SetTextWindow(1, 1, kScreenColumns, kScreenRows);
  console_.SetBackground(TextBack);
  console_.SetForeground(TextFore);
  console_.ClearWindow();
  // Boxes on a cleared screen start below its top row, which a terminal of
  // 24 rows leaves out.
  console_.SetSpareRow(1);
}

void Toolkit::ParkCursor() { console_.SetHardwareCursor(kParkedRow, kParkedColumn); }

void Toolkit::ShutDown(int exit_code, std::string error) {
  console_.SetForeground(kShutDownFore);
  console_.SetBackground(kShutDownBack);
  console_.SetTextWindow(1, 1, kScreenColumns, kScreenRows);
  console_.ClearWindow();
  throw ProgramExit{exit_code, "", std::move(error)};
}

}  // namespace ph
