// The screen save stack: every cell and the cursor come back, in reverse
// order, up to ten deep.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/headless.h"
#include "toolkit/toolkit.h"

namespace ph {
namespace {

// Covers part of the screen with a recognisable pattern of characters and
// colours, different for each `seed`.
void Paint(Console& console, int seed) {
  console.SetTextWindow(1, 1, 80, 25);
  console.SetForeground(seed % 16);
  console.SetBackground(seed % 8);
  console.MoveCursor(1 + seed, 1 + seed % 25);
  console.WriteText("box " + std::to_string(seed));
  console.MoveCursor(2 + seed % 7, 3 + seed % 11);
}

void FillBoxLines(Toolkit& tk) {
  for (int i = 1; i <= kBoxLineSlots; ++i) tk.BoxLines[i] = BoxLine("line " + std::to_string(i));
}

void ExpectBoxLinesEmpty(const Toolkit& tk) {
  for (int i = 1; i <= kBoxLineSlots; ++i) EXPECT_TRUE(tk.BoxLines[i].Empty()) << i;
}

TEST(ScreenStack, RestoreBringsBackEveryCellAndTheCursor) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  Paint(hc.console, 3);
  hc.console.MoveCursor(5, 7);
  const ScreenMemory before = hc.console.Memory();

  tk.SaveScreen();
  EXPECT_EQ(tk.ScreenDepth, 1);
  Paint(hc.console, 40);
  hc.console.MoveCursor(60, 20);
  ASSERT_NE(hc.console.Memory(), before);
  FillBoxLines(tk);
  const std::uint64_t generation = hc.console.Generation();

  tk.RestoreScreen();

  EXPECT_EQ(hc.console.Memory(), before);
  EXPECT_GT(hc.console.Generation(), generation) << "the terminal must be told";
  EXPECT_EQ(hc.console.CursorColumn(), 5);
  EXPECT_EQ(hc.console.CursorRow(), 7);
  EXPECT_EQ(tk.ScreenDepth, 0);
  ExpectBoxLinesEmpty(tk);
}

TEST(ScreenStack, SavedParkedCursorIsIgnoredOnRestore) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  tk.ParkCursor();
  tk.SaveScreen();
  hc.console.MoveCursor(3, 4);

  tk.RestoreScreen();

  EXPECT_EQ(hc.console.CursorColumn(), 3);
  EXPECT_EQ(hc.console.CursorRow(), 4);
}

TEST(ScreenStack, CursorIsPutBackRelativeToTheWindowCurrentNow) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  hc.console.SetTextWindow(1, 1, 80, 25);
  hc.console.MoveCursor(4, 6);
  tk.SaveScreen();
  hc.console.SetTextWindow(11, 2, 40, 20);

  tk.RestoreScreen();

  EXPECT_EQ(hc.console.CursorScreenColumn(), 14);
  EXPECT_EQ(hc.console.CursorScreenRow(), 7);
}

// Saves `count` nested screens, each over a screen painted differently, and
// returns the screen from before each save (entry k: before save k).
std::vector<ScreenMemory> NestBoxes(Console& console, Toolkit& tk, int count) {
  std::vector<ScreenMemory> before(static_cast<std::size_t>(count) + 1);
  for (int k = 1; k <= count; ++k) {
    Paint(console, k);
    before[static_cast<std::size_t>(k)] = console.Memory();
    tk.SaveScreen();
  }
  Paint(console, 99);
  return before;
}

TEST(ScreenStack, TenNestedScreensComeBackInReverseOrder) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  const auto before = NestBoxes(hc.console, tk, 10);
  EXPECT_EQ(tk.ScreenDepth, 10);

  for (int k = 10; k >= 1; --k) {
    tk.RestoreScreen();
    EXPECT_EQ(hc.console.Memory(), before[static_cast<std::size_t>(k)]) << "restore of box " << k;
    EXPECT_EQ(tk.ScreenDepth, k - 1);
  }
}

TEST(ScreenStack, TheEleventhSaveIsIgnored) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  const auto before = NestBoxes(hc.console, tk, 11);
  EXPECT_EQ(tk.ScreenDepth, 10);

  // The restore meant for the eleventh box already shows the screen from
  // before the tenth, and every later one is a level early.
  for (int k = 10; k >= 1; --k) {
    tk.RestoreScreen();
    EXPECT_EQ(hc.console.Memory(), before[static_cast<std::size_t>(k)]) << k;
  }
  const ScreenMemory bottom = hc.console.Memory();
  tk.RestoreScreen();
  EXPECT_EQ(hc.console.Memory(), bottom);
  EXPECT_EQ(tk.ScreenDepth, 0);
}

TEST(ScreenStack, RestoreWithNothingSavedOnlyEmptiesBoxLines) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  Paint(hc.console, 5);
  hc.console.MoveCursor(9, 9);
  FillBoxLines(tk);
  const ScreenMemory before = hc.console.Memory();

  tk.RestoreScreen();

  EXPECT_EQ(hc.console.Memory(), before);
  EXPECT_EQ(hc.console.CursorColumn(), 9);
  EXPECT_EQ(hc.console.CursorRow(), 9);
  EXPECT_EQ(tk.ScreenDepth, 0);
  ExpectBoxLinesEmpty(tk);
}

}  // namespace
}  // namespace ph
