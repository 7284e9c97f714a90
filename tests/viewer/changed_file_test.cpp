// A chapter file that is cut under the reader never shows rows for lines
// that no longer exist: End shows the last lines of the file as it now is,
// and a backward refill reads the file again from its start.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "viewer/viewer.h"
#include "viewer/viewer_rig.h"

namespace ph {
namespace {

using test::TempDir;

using Reader = test::ChapterReader;

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n) + " of a chapter that is long");
  return lines;
}

// The lines a cut to `size` bytes leaves whole.
std::vector<std::string> LinesWithin(const std::vector<std::string>& lines, std::size_t size) {
  std::vector<std::string> kept;
  std::size_t used = 0;
  for (const std::string& line : lines) {
    used += line.size() + 2;
    if (used > size) break;
    kept.push_back(line);
  }
  return kept;
}

class CutChapter : public ::testing::Test {
 protected:
  void SetUp() override {
    lines_ = NumberedLines(3000);
    dir_.Write("chapter.txt", test::CrLf(lines_));
    reader_ = std::make_unique<Reader>(dir_.File("chapter.txt"));
    Viewer& v = reader_->viewer;
    v.CurrentLine = 376;  // at file line 376: one refill on, the window holds 301 to 700
    v.RefillForward();
    v.CurrentLine += 39;  // file line 415
    ASSERT_EQ(::truncate(dir_.File("chapter.txt").c_str(), kCutSize), 0);
    kept_ = LinesWithin(lines_, kCutSize);
  }

  // Every row of the page that ends at CurrentLine shows a line of the file
  // as it now is, in order.
  void ExpectPageOfExistingLines() {
    const Viewer& v = reader_->viewer;
    ASSERT_GE(v.CurrentLine, 1);
    ASSERT_LE(v.CurrentLine, v.LastLine);
    const std::int64_t first_in_window = v.WindowEndLine - kWindowSlots;
    for (int slot = std::max(1, v.CurrentLine - 23); slot <= v.CurrentLine; ++slot) {
      const std::int64_t file_line = first_in_window + slot;
      ASSERT_LE(file_line, static_cast<std::int64_t>(kept_.size() + 1)) << slot;
      const std::string text = v.ChapterLines[slot].Str();
      ASSERT_FALSE(text.empty()) << "blank row for slot " << slot;
      if (file_line <= static_cast<std::int64_t>(kept_.size())) {
        EXPECT_EQ(text, kept_[static_cast<std::size_t>(file_line - 1)]);
      }
    }
  }

  static constexpr off_t kCutSize = 20000;
  TempDir dir_;
  std::vector<std::string> lines_;
  std::vector<std::string> kept_;
  std::unique_ptr<Reader> reader_;
};

TEST_F(CutChapter, EndShowsTheLastLinesOfTheFileAsItNowIs) {
  Viewer& v = reader_->viewer;
  v.RefillForwardToEnd();
  while (v.CurrentLine < v.LastLine) ++v.CurrentLine;  // as End steps on
  EXPECT_EQ(v.MoreAfter, 0);
  ExpectPageOfExistingLines();
  // The cut leaves a piece of one more line, which is the file's last line.
  EXPECT_EQ(v.ChapterLines[v.LastLine].Str(), lines_[kept_.size()].substr(0, v.ChapterLines[v.LastLine].Length()));
}

TEST_F(CutChapter, ABackwardRefillReadsTheFileAgainFromItsStart) {
  Viewer& v = reader_->viewer;
  v.CurrentLine = 24;  // near the window's start: a backward refill is due
  v.RefillBackward();
  EXPECT_EQ(v.MoreBefore, 0);
  EXPECT_EQ(v.CurrentLine, 24);
  ExpectPageOfExistingLines();
}

}  // namespace
}  // namespace ph
