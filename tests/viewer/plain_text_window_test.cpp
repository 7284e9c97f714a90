// The line window over a single text: its slots hold the converted display
// lines wherever the window stands, after forward and backward refills and
// after End, although a wrapped source line spans several slots and a
// window may start inside it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/plain_text.h"
#include "support/test_support.h"
#include "viewer/viewer_rig.h"
#include "viewer/window_lines.h"

namespace ph {
namespace {

// Source lines of every length up to 260 characters (so many wrap to two,
// three or four rows), tabs and UTF-8 now and then, mixed line ends.
std::string WrappingText() {
  std::string text;
  for (int n = 0; n < 2500; ++n) {
    std::string line = n % 7 == 0 ? "\t" : "";
    line += "line " + std::to_string(n);
    while (line.size() < static_cast<std::size_t>(n * 53 % 260)) line += n % 11 == 0 ? " caf\xC3\xA9" : " word";
    text += line + (n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\n" : "\r");
  }
  return text;
}


TEST(PlainTextWindow, EveryRefillAndEndHoldTheConvertedLines) {
  test::TempDir dir;
  const std::string text = WrappingText();
  dir.Write("wrapping.txt", text);
  const std::vector<std::string> lines = test::ConvertedLines(text);
  ASSERT_GT(lines.size(), 4000u);

  test::ViewerRig rig;
  Viewer& v = rig.viewer;
  rig.tk.SoundOn = 0;
  v.FirstShow = 0;
  ASSERT_EQ(rig.book.ChapterText.OpenPlainText(dir.File("wrapping.txt")), 0);
  test::ExpectEveryWindowHolds(v, lines);
}

}  // namespace
}  // namespace ph
