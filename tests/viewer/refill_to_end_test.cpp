// The window that End reaches in one counting pass is the one that forward
// refills, one per 300 lines, reach.
#include <gtest/gtest.h>

#include <string>

#include "platform/headless.h"
#include "support/test_support.h"
#include "viewer/viewer.h"

namespace ph {
namespace {

struct Reader {
  HeadlessConsole hc;
  CapturedPrinter printer;
  Toolkit tk{hc.console};
  Book book;
  Viewer viewer{hc.console, tk, book, printer};

  explicit Reader(const std::string& path) {
    tk.SoundOn = 0;
    viewer.FirstShow = 0;
    if (book.ChapterText.Open(path, true) != 0) throw std::runtime_error("open failed");
    viewer.LoadFromStart();
  }
};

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

TEST(RefillForwardToEnd, ReachesTheWindowOfRepeatedRefills) {
  struct Case {
    std::string bytes;
    const char* name;
  };
  std::string unended = test::NumberedLines(1349) + "Line 1350";
  std::string ctrl_z = test::NumberedLines(2000) + "\x1A" + test::NumberedLines(50, "after ");
  std::string lf_only_tail = test::NumberedLines(1000) + "a\nb\nc";
  for (const Case& c : {Case{test::NumberedLines(400), "400"}, Case{test::NumberedLines(401), "401"},
                        Case{test::NumberedLines(699), "699"}, Case{test::NumberedLines(700), "700"},
                        Case{test::NumberedLines(701), "701"}, Case{test::NumberedLines(1000), "1000"},
                        Case{test::NumberedLines(1100), "1100"}, Case{test::NumberedLines(7777), "7777"},
                        Case{unended, "unended last line"}, Case{ctrl_z, "Ctrl-Z"},
                        Case{lf_only_tail, "LF-only tail"}}) {
    test::TempDir dir;
    dir.Write("c.txt", c.bytes);
    Reader stepped(dir.File("c.txt")), counted(dir.File("c.txt"));
    // Start both from the middle of a long chapter when there is one.
    for (Reader* r : {&stepped, &counted}) {
      r->viewer.CurrentLine = 380;
      r->viewer.RefillForward();
    }
    while (stepped.viewer.MoreAfter == 1) {
      stepped.viewer.CurrentLine += 300;
      stepped.viewer.RefillForward();
    }
    counted.viewer.CurrentLine += 300 * static_cast<int>((stepped.viewer.WindowEndLine - counted.viewer.WindowEndLine) / 300);
    counted.viewer.RefillForwardToEnd();
    ExpectSameWindow(stepped.viewer, counted.viewer, c.name);
    // Both stand at the same place in the file: a backward refill reads the
    // same window.
    stepped.viewer.RefillBackward();
    counted.viewer.RefillBackward();
    ExpectSameWindow(stepped.viewer, counted.viewer, std::string(c.name) + ", then back");
  }
}

}  // namespace
}  // namespace ph
