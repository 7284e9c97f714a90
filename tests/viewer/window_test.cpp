// The line window: loading, forward and backward refills, the window's edges
// at the file's end, keys typed during refills, and read errors.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "viewer/viewer_rig.h"
#include "viewer/window_state.h"

namespace ph {
namespace {

using test::NumberedLines;
using test::ViewerRig;
using test::TempDir;
using test::WindowState;

class WindowTest : public ::testing::Test {
 protected:
  TempDir dir;
  ViewerRig rig;
  Viewer& v = rig.viewer;

  void Open(const std::string& bytes) {
    dir.Write("chapter.txt", bytes);
    ASSERT_EQ(rig.book.ChapterText.Open(dir.File("chapter.txt"), true), 0);
  }
  void OpenNumbered(long lines) { Open(NumberedLines(lines)); }

  WindowState State() const { return test::StateOf(v); }

  // Every valid slot holds the numbered file line the window says it holds.
  void ExpectSlotsMatchFileLines() {
    const int valid = v.LastLine < kEndNotMet ? v.LastLine : kWindowSlots;
    // A whole chapter's WindowEndLine is its line count, not the window's end.
    const std::int64_t before = v.MoreBefore == 0 ? 0 : v.WindowEndLine - kWindowSlots;
    for (int slot = 1; slot <= valid; ++slot)
      ASSERT_EQ(v.ChapterLines[slot].Str(), "Line " + std::to_string(before + slot)) << "slot " << slot;
  }
};

TEST_F(WindowTest, LoadFromStartFillsUpTo400Lines) {
  struct Case {
    long lines;
    WindowState after;
    bool first_page;
  };
  const Case cases[] = {
      {0, {0, 0, 0, 0, 0}, false},
      {1, {1, 1, 0, 0, 1}, false},
      {23, {23, 23, 0, 0, 23}, false},
      {24, {24, 24, 0, 0, 24}, true},
      {399, {399, 399, 0, 0, 399}, true},
      {400, {400, kEndNotMet, 0, 1, 400}, true},  // the end is not tested after slot 400
      {401, {400, kEndNotMet, 0, 1, 400}, true},
      {1000, {400, kEndNotMet, 0, 1, 400}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lines);
    OpenNumbered(c.lines);
    rig.backend.ClearTones();
    v.FirstShow = 1;
    v.MoreBefore = 1;
    v.LoadFromStart();
    EXPECT_EQ(State(), c.after);
    ExpectSlotsMatchFileLines();
    // Short chapters never draw the first page, and keep asking for it.
    EXPECT_EQ(v.FirstShow, c.first_page ? 0 : 1);
    EXPECT_EQ(rig.backend.Tones().empty(), !c.first_page);
  }
}

TEST_F(WindowTest, LineFormatAsTheWindowReadsIt) {
  const std::string hundred(100, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::string> slots;
  };
  const Case cases[] = {
      {"long line cut to 80", "a\r\n" + hundred + "\r\nnext\r\n", {"a", std::string(80, 'x'), "next"}},
      {"ctrl-z ends the chapter", "one\r\ntwo\r\nth\x1Ar\nfour\r\n", {"one", "two", "th"}},
      {"ctrl-z at the start", "\x1Aone\r\n", {}},
      {"lf only is one line", "a\nb\nc\n", {"a\nb\nc\n"}},
      {"lf only, first 80 characters", std::string(50, 'y') + "\n" + std::string(50, 'z') + "\n",
       {std::string(50, 'y') + "\n" + std::string(29, 'z')}},
      {"cr only and an unended last line", "one\rtwo\rthree", {"one", "two", "three"}},
      {"no empty line after the last line end", "one\r\n\r\n", {"one", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Open(c.bytes);
    v.LoadFromStart();
    ASSERT_EQ(v.LastLine, static_cast<int>(c.slots.size()));
    for (std::size_t i = 0; i < c.slots.size(); ++i)
      EXPECT_EQ(v.ChapterLines[i + 1].Str(), c.slots[i]) << "slot " << i + 1;
  }
}

TEST_F(WindowTest, WorkedExampleOfAThousandLines) {
  OpenNumbered(1000);
  v.LoadFromStart();
  EXPECT_EQ(State(), (WindowState{400, kEndNotMet, 0, 1, 400}));

  struct Step {
    bool forward;
    int current_before;
    WindowState after;
  };
  const Step steps[] = {
      {true, 376, {76, kEndNotMet, 1, 1, 700}},
      {true, 376, {76, kEndNotMet, 1, 1, 1000}},  // the file ends at slot 400, untested
      {true, 376, {76, 100, 1, 0, 1300}},         // end met at slot 101
      {false, 24, {324, kEndNotMet, 1, 1, 1000}},
      {false, 24, {324, kEndNotMet, 1, 1, 700}},
      {false, 24, {324, kEndNotMet, 0, 1, 400}},  // back at the file's first line
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << (s.forward ? "forward to " : "backward to ") << s.after.end_line);
    v.CurrentLine = s.current_before;
    if (s.forward)
      v.RefillForward();
    else
      v.RefillBackward();
    EXPECT_EQ(State(), s.after);
    ExpectSlotsMatchFileLines();
  }
}

TEST_F(WindowTest, WindowEdgesAtTheEndOfTheFile) {
  struct Case {
    long lines;
    int last_after_forward;
  };
  // 400 lines: lines 301 to 400 kept, the end met at slot 101. 401: one more.
  for (Case c : {Case{400, 100}, Case{401, 101}, Case{699, 399}}) {
    SCOPED_TRACE(c.lines);
    OpenNumbered(c.lines);
    v.LoadFromStart();
    v.CurrentLine = 376;
    v.RefillForward();
    EXPECT_EQ(State(), (WindowState{76, c.last_after_forward, 1, 0, 700}));
    ExpectSlotsMatchFileLines();
    // Back: the window is full again and the end must be met anew.
    v.CurrentLine = 24;
    v.RefillBackward();
    EXPECT_EQ(State(), (WindowState{324, kEndNotMet, 0, 1, 400}));
    ExpectSlotsMatchFileLines();
    v.CurrentLine = 376;
    v.RefillForward();
    EXPECT_EQ(State(), (WindowState{76, c.last_after_forward, 1, 0, 700}));
    ExpectSlotsMatchFileLines();
  }
}

TEST_F(WindowTest, ARefillWithNothingToDoChangesNothing) {
  struct Case {
    const char* name;
    long lines;
    int forward_refills;  // to reach the state
    bool forward;         // which refill then has nothing to do
  };
  const Case cases[] = {
      {"whole chapter, forward", 399, 0, true},
      {"whole chapter, backward", 399, 0, false},
      {"start of a long chapter, backward", 1000, 0, false},
      {"end of a long chapter, forward", 1000, 3, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenNumbered(c.lines);
    v.LoadFromStart();
    for (int i = 0; i < c.forward_refills; ++i) {
      v.CurrentLine = 376;
      v.RefillForward();
    }
    v.CurrentLine = 200;
    const WindowState before = State();
    const auto slots = v.ChapterLines;
    const ScreenMemory screen = rig.console.Memory();
    rig.tk.LastKey = KeyNone;
    rig.backend.TypeAhead({keys::Ch('a')});

    if (c.forward)
      v.RefillForward();
    else
      v.RefillBackward();

    EXPECT_EQ(State(), before);
    EXPECT_TRUE(slots == v.ChapterLines);
    EXPECT_TRUE(screen == rig.console.Memory());
    EXPECT_EQ(rig.tk.LastKey, KeyNone);
    ASSERT_TRUE(rig.console.KeyWaiting());
    EXPECT_EQ(rig.console.ReadKeyByte(), 'a');
  }
}

TEST_F(WindowTest, KeysTypedDuringARealRefillAreDiscarded) {
  struct Case {
    const char* name;
    InputStep typed;
    std::uint8_t last_key;
  };
  const Case cases[] = {
      {"letters, the last byte stays", {keys::Ch('j'), keys::Ch('5')}, '5'},
      {"extended key: its 0, then its second code", {keys::Ch('a'), keys::kDown}, 80},
      {"nothing typed: LastKey unchanged", {}, 77},
  };
  struct Refill {
    const char* name;
    int forward_refills_first;
    bool forward;
  };
  const Refill refills[] = {
      {"forward, reading on", 0, true},
      {"forward, meeting the end", 2, true},
      {"backward", 1, false},
  };
  for (const Refill& r : refills) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << r.name << ": " << c.name);
      OpenNumbered(1000);
      v.LoadFromStart();
      for (int i = 0; i < r.forward_refills_first; ++i) {
        v.CurrentLine = 376;
        v.RefillForward();
      }
      rig.tk.LastKey = 77;
      if (!c.typed.empty()) rig.backend.TypeAhead(c.typed);
      v.CurrentLine = r.forward ? 376 : 24;
      if (r.forward)
        v.RefillForward();
      else
        v.RefillBackward();
      EXPECT_EQ(rig.tk.LastKey, c.last_key);
      EXPECT_FALSE(rig.console.KeyWaiting());
    }
  }
}

TEST_F(WindowTest, LoadFromStartKeepsKeysTypedMeanwhile) {
  OpenNumbered(1000);
  rig.tk.LastKey = KeyNone;
  rig.backend.TypeAhead({keys::Ch('x'), keys::kEnd});
  v.FirstShow = 1;
  v.LoadFromStart();
  EXPECT_EQ(rig.tk.LastKey, KeyNone);
  EXPECT_EQ(rig.console.ReadKeyByte(), 'x');
  EXPECT_EQ(rig.console.ReadKeyByte(), 0);
  EXPECT_EQ(rig.console.ReadKeyByte(), 79);
}

TEST_F(WindowTest, FirstPageIsDrawnWithTheRisingCueWhileLoading) {
  OpenNumbered(1000);
  v.FirstShow = 1;
  v.LoadFromStart();
  for (int row = 1; row <= 24; ++row) {
    std::string expected = "Line " + std::to_string(row);
    EXPECT_EQ(RowText(rig.console, row), expected + std::string(80 - expected.size(), ' '));
  }
  EXPECT_EQ(AttrAt(rig.console, 80, 24), test::Attr(rig.tk.TextFore, rig.tk.TextBack));
  EXPECT_EQ(RowText(rig.console, 25).substr(0, 28), "     Use arrows & Page keys.");
  const auto& tones = rig.backend.Tones();
  ASSERT_EQ(tones.size(), 60u);
  EXPECT_EQ(tones.front().hz, 100);
  EXPECT_EQ(tones.back().hz, 6000);
  EXPECT_FALSE(rig.backend.ToneSounding());

  // A later load of the same chapter draws no first page.
  rig.console.SetTextWindow(1, 1, 80, 24);
  rig.console.ClearWindow();
  rig.backend.ClearTones();
  v.LoadFromStart();
  EXPECT_EQ(RowText(rig.console, 1), std::string(80, ' '));
  EXPECT_TRUE(rig.backend.Tones().empty());
}

TEST_F(WindowTest, BackwardRefillSeeksInsteadOfReadingFromTheStart) {
  OpenNumbered(1000);
  v.LoadFromStart();
  for (int i = 0; i < 3; ++i) {
    v.CurrentLine = 376;
    v.RefillForward();
  }
  // Join the first two lines on disk: a window found by counting lines from
  // the file's start would now be one line off.
  {
    std::fstream f(dir.File("chapter.txt"), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(6);  // the CR of "Line 1"
    f.put('X');
  }
  v.CurrentLine = 24;
  v.RefillBackward();
  EXPECT_EQ(State(), (WindowState{324, kEndNotMet, 1, 1, 1000}));
  ExpectSlotsMatchFileLines();
  // Memory for the noted offsets: one per 300 lines read.
  EXPECT_EQ(v.WindowStartOffsets.size(), 1000u / 300 + 1);
}

// The same text as NumberedLines, built quickly: the line number is counted
// up in place as decimal digits.
std::string FastNumberedLines(long count) {
  std::string text;
  text.reserve(static_cast<std::size_t>(count) * 15);
  char digits[24] = "0";
  std::size_t width = 1;
  for (long i = 1; i <= count; ++i) {
    std::size_t at = width;
    while (at > 0 && digits[at - 1] == '9') digits[--at] = '0';
    if (at == 0) {
      std::memmove(digits + 1, digits, width++);
      digits[0] = '1';
    } else {
      ++digits[at - 1];
    }
    text.append("Line ").append(digits, width).append("\r\n");
  }
  return text;
}

TEST_F(WindowTest, AWindowFarIntoAMultiMillionLineChapter) {
  constexpr long kLines = 3'000'000;
  ASSERT_EQ(FastNumberedLines(1234), NumberedLines(1234));
  Open(FastNumberedLines(kLines));
  v.LoadFromStart();
  long refills = 0;
  while (v.MoreAfter == 1) {
    v.CurrentLine = 376;
    v.RefillForward();
    ++refills;
  }
  EXPECT_EQ(refills, (kLines - 400) / 300 + 1);
  EXPECT_EQ(v.WindowEndLine - kWindowSlots + v.LastLine, kLines);
  EXPECT_EQ(v.ChapterLines[v.LastLine].Str(), "Line 3000000");
  ExpectSlotsMatchFileLines();

  for (int back = 0; back < 3; ++back) {
    v.CurrentLine = 24;
    v.RefillBackward();
    EXPECT_EQ(v.CurrentLine, 324);
    ExpectSlotsMatchFileLines();
  }
  EXPECT_EQ(v.WindowEndLine, kWindowSlots + 300 * refills - 3 * 300);
}

TEST_F(WindowTest, AReadErrorEndsTheText) {
  // A directory opens but every read of it fails.
  ASSERT_EQ(rig.book.ChapterText.Open(dir.Path(), false), 0);
  v.LoadFromStart();
  EXPECT_EQ(State(), (WindowState{0, 0, 0, 0, 0}));
}

// Points the descriptor that the chapter file is read through at a
// directory, so that its next read fails.
void BreakReadsOf(const std::string& file, const std::string& directory) {
  const auto target = std::filesystem::canonical(file);
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    auto link = std::filesystem::read_symlink(entry.path(), ec);
    if (ec || link != target) continue;
    int fd = std::stoi(entry.path().filename().string());
    int broken = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(broken, 0);
    ASSERT_EQ(::dup2(broken, fd), fd);
    ::close(broken);
    return;
  }
  FAIL() << "no descriptor reads " << file;
}

TEST_F(WindowTest, AReadErrorDuringARefillEndsTheWindowThere) {
  // Lines of 1000 bytes: the refill must read past the reader's buffer.
  std::string text;
  for (int i = 1; i <= 1000; ++i) text += "Line " + std::to_string(i) + std::string(994, '.') + "\r\n";
  Open(text);
  v.LoadFromStart();
  BreakReadsOf(dir.File("chapter.txt"), dir.Path());
  v.CurrentLine = 376;
  v.RefillForward();
  EXPECT_EQ(v.MoreAfter, 0);
  EXPECT_GE(v.LastLine, 100);
  EXPECT_LT(v.LastLine, kWindowSlots);
  // The run to the chapter's end (the End command) now finishes.
  long steps = 0;
  while (v.CurrentLine < v.LastLine && steps < 100000) {
    ++v.CurrentLine;
    ++steps;
    if (v.CurrentLine > 375) v.RefillForward();
  }
  EXPECT_EQ(v.CurrentLine, v.LastLine);
}

}  // namespace
}  // namespace ph
