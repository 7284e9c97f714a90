// The window that End reaches in one counting pass is the one that forward
// refills, one per 300 lines, reach.
#include <gtest/gtest.h>

#include <string>

#include "support/test_support.h"
#include "viewer/viewer.h"
#include "viewer/viewer_rig.h"

namespace ph {
namespace {

using Reader = test::ChapterReader;

void ExpectSameWindow(const Viewer& a, const Viewer& b, const std::string& what) {
  SCOPED_TRACE(what);
  EXPECT_EQ(a.MoreBefore, b.MoreBefore);
  EXPECT_EQ(a.MoreAfter, b.MoreAfter);
  EXPECT_EQ(a.LastLine, b.LastLine);
  EXPECT_EQ(a.WindowEndLine, b.WindowEndLine);
  EXPECT_EQ(a.CurrentLine, b.CurrentLine);
  int valid = a.LastLine < kEndNotMet ? a.LastLine : kWindowSlots;
  for (int slot = 1; slot <= valid; ++slot) ASSERT_EQ(a.ChapterLines[slot], b.ChapterLines[slot]) << slot;
}

// Steps `stepped` forward one refill at a time to the end, and `counted` in
// one counting pass; CurrentLine is moved alongside the window so that both
// stay on the same file line.
void RunBothToTheEnd(Reader& stepped, Reader& counted) {
  const std::int64_t start = counted.viewer.WindowEndLine;
  while (stepped.viewer.MoreAfter == 1) {
    stepped.viewer.CurrentLine += 300;
    stepped.viewer.RefillForward();
  }
  counted.viewer.CurrentLine += 300 * static_cast<int>((stepped.viewer.WindowEndLine - start) / 300);
  counted.viewer.RefillForwardToEnd();
}

// Lines of 41 characters after a long first line, placed so that the CR LF
// ending line 3000 straddles the end of the buffer that the window's line
// reads leave (a buffer is a whole number of them): the start of the window
// after line 3000 lies past an LF that the counting pass meets only in its
// next buffer.
std::string LineEndAcrossTheBuffer() {
  constexpr std::size_t kWidth = 41;
  std::string rest;
  for (int n = 2; n <= 3200; ++n) {
    std::string line = "Line " + std::to_string(n);
    line.resize(kWidth, '.');
    rest += line + "\r\n";
  }
  const std::size_t through_3000 = TextFile::kBufferSize + 1;  // the LF is the second buffer's first byte
  const std::size_t lines_2_to_3000 = 2999 * (kWidth + 2);
  return std::string(through_3000 - lines_2_to_3000 - 2, 'x') + "\r\n" + rest;
}

TEST(RefillForwardToEnd, ReachesTheWindowOfRepeatedRefills) {
  struct Case {
    std::string bytes;
    const char* name;
  };
  std::string unended = test::NumberedLines(1349) + "Line 1350";
  std::string ctrl_z = test::NumberedLines(2000) + "\x1A" + test::NumberedLines(50, "after ");
  std::string lf_only_tail = test::NumberedLines(1000) + "a\nb\nc";
  std::string across_buffer = LineEndAcrossTheBuffer();
  ASSERT_EQ(across_buffer.substr(TextFile::kBufferSize - 1, 2), "\r\n");
  for (const Case& c : {Case{test::NumberedLines(400), "400"}, Case{test::NumberedLines(401), "401"},
                        Case{test::NumberedLines(699), "699"}, Case{test::NumberedLines(700), "700"},
                        Case{test::NumberedLines(701), "701"}, Case{test::NumberedLines(1000), "1000"},
                        Case{test::NumberedLines(1100), "1100"}, Case{test::NumberedLines(7777), "7777"},
                        Case{unended, "unended last line"}, Case{ctrl_z, "Ctrl-Z"},
                        Case{lf_only_tail, "LF-only tail"}, Case{across_buffer, "CR LF across the buffer"}}) {
    test::TempDir dir;
    dir.Write("c.txt", c.bytes);
    Reader stepped(dir.File("c.txt")), counted(dir.File("c.txt"));
    // Start both from the middle of a long chapter when there is one.
    for (Reader* r : {&stepped, &counted}) {
      r->viewer.CurrentLine = 380;
      r->viewer.RefillForward();
    }
    RunBothToTheEnd(stepped, counted);
    ExpectSameWindow(stepped.viewer, counted.viewer, c.name);
    // Both stand at the same place in the file: a backward refill reads the
    // same window.
    stepped.viewer.RefillBackward();
    counted.viewer.RefillBackward();
    ExpectSameWindow(stepped.viewer, counted.viewer, std::string(c.name) + ", then back");
    // And to the end again, with every window start already noted.
    RunBothToTheEnd(stepped, counted);
    ExpectSameWindow(stepped.viewer, counted.viewer, std::string(c.name) + ", then to the end again");
  }
}

}  // namespace
}  // namespace ph
