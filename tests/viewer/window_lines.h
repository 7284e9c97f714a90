// A check shared by the window tests: the slots hold the text's lines
// wherever the window stands.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/viewer.h"

namespace ph::test {

// Every valid slot holds the line of `lines` that the window's place says,
// and at the end the last slot is the text's last line.
inline void ExpectWindowHolds(const Viewer& v, const std::vector<std::string>& lines, const std::string& what) {
  SCOPED_TRACE(what);
  const std::int64_t before = v.MoreBefore == 0 ? 0 : v.WindowEndLine - kWindowSlots;
  const int valid = v.LastLine < kEndNotMet ? v.LastLine : kWindowSlots;
  for (int slot = 1; slot <= valid; ++slot)
    ASSERT_EQ(v.ChapterLines[slot].Str(), lines[static_cast<std::size_t>(before + slot - 1)]) << "slot " << slot;
  if (v.MoreAfter == 0) {
    EXPECT_EQ(before + v.LastLine, static_cast<std::int64_t>(lines.size()));
  }
}

// From the first window, every forward refill to the end and every
// backward refill back, then End and a backward refill from there: the
// slots hold the text's lines each time, and End reaches the window that
// the refills one by one reached.
inline void ExpectEveryWindowHolds(Viewer& v, const std::vector<std::string>& lines) {
  v.LoadFromStart();
  ExpectWindowHolds(v, lines, "first window");
  int forward = 0;
  while (v.MoreAfter == 1) {
    v.CurrentLine += 300;
    v.RefillForward();
    ExpectWindowHolds(v, lines, "forward refill " + std::to_string(++forward));
  }
  const std::int64_t end_window = v.WindowEndLine;
  int backward = 0;
  while (v.MoreBefore == 1) {
    v.RefillBackward();
    ExpectWindowHolds(v, lines, "backward refill " + std::to_string(++backward));
  }
  EXPECT_EQ(backward, forward);
  v.LoadFromStart();
  v.RefillForwardToEnd();
  EXPECT_EQ(v.WindowEndLine, end_window);
  ExpectWindowHolds(v, lines, "End");
  if (v.MoreBefore == 1) {
    v.RefillBackward();
    ExpectWindowHolds(v, lines, "backward refill after End");
  }
}

}  // namespace ph::test
