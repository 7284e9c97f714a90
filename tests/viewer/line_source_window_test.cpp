// The line window over a source that is neither a book file nor a plain
// text: a source of its own making, plugged in through TextFile::OpenSource
// with nothing but the required calls, must be paged, refilled both ways,
// counted to its end and searched as a chapter is. Its positions are
// deliberately unlike offsets (they grow by 7 per line from 1000), so a
// viewer that took them for byte offsets or line numbers goes wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "text/line_source.h"
#include "viewer/viewer_rig.h"
#include "viewer/window_lines.h"

namespace ph {
namespace {

class GeneratedLines final : public LineSource {
 public:
  explicit GeneratedLines(std::vector<std::string> lines) : lines_(std::move(lines)) {}
  bool Eof() override { return next_ >= lines_.size(); }
  std::size_t ReadLine(std::uint8_t* dest, std::size_t capacity) override {
    if (next_ >= lines_.size()) return 0;
    const std::string& line = lines_[next_++];
    const std::size_t length = std::min(line.size(), capacity);
    if (length > 0) std::memcpy(dest, line.data(), length);
    return length;
  }
  std::uint64_t Tell() const override { return kFirst + kStep * next_; }
  void Seek(std::uint64_t position) override {
    next_ = static_cast<std::size_t>((position - kFirst) / kStep);
  }
  int Rewind() override {
    next_ = 0;
    return 0;
  }
  Opened Copy() const override { return {std::make_unique<GeneratedLines>(lines_), 0}; }

 private:
  static constexpr std::uint64_t kFirst = 1000;
  static constexpr std::uint64_t kStep = 7;
  std::vector<std::string> lines_;
  std::size_t next_ = 0;
};

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::vector<std::string> Numbered(int count, int needle) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("Line " + std::to_string(n) + (n == needle ? " needle" : ""));
  return lines;
}


TEST(LineSourceWindow, AnotherSourceIsPagedRefilledAndCountedAsAChapter) {
  for (int count : {0, 1, 399, 400, 401, 2345}) {
    SCOPED_TRACE(count);
    const std::vector<std::string> lines = Numbered(count, 0);
    test::ViewerRig rig;
    Viewer& v = rig.viewer;
    rig.tk.SoundOn = 0;
    v.FirstShow = 0;
    rig.book.ChapterText.OpenSource(std::make_unique<GeneratedLines>(lines), "generated");
    test::ExpectEveryWindowHolds(v, lines);
  }
}

TEST(LineSourceWindow, ASearchFindsALineManyWindowsOnAndThePrinterReadsACopy) {
  const std::vector<std::string> lines = Numbered(5000, 4321);
  test::ViewerRig rig;
  Viewer& v = rig.viewer;
  rig.tk.SoundOn = 0;
  v.FirstShow = 0;
  auto source = std::make_unique<GeneratedLines>(lines);
  rig.book.ChapterText.OpenSource(std::move(source), "generated");
  v.LoadFromStart();
  rig.backend.AtNextWaitText("needle");
  rig.backend.AtNextWait({keys::kEnter});
  rig.backend.AtNextWait({keys::Ch(' ')});
  v.AskSearch();
  EXPECT_TRUE(rig.backend.ScriptDone());
  // The find screen: ten lines before the find, the find on row 11.
  EXPECT_EQ(TrimRight(RowText(rig.console, 1)), "Line 4311");
  EXPECT_EQ(TrimRight(RowText(rig.console, 11)), "Line 4321 needle");

  TextFile copy;
  ASSERT_EQ(copy.OpenCopyOf(rig.book.ChapterText), 0);
  PString<80> line;
  copy.ReadLine(line);
  EXPECT_EQ(line.Str(), "Line 1");
  EXPECT_EQ(copy.Path(), "generated");
}

}  // namespace
}  // namespace ph
