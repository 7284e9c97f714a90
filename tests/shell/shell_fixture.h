// A book directory made current, with a whole program over the headless
// console, for the shell's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace ph::test {

// Attribute bytes as the console stores them: background in bits 4-6.
constexpr std::uint8_t Attr(int fore, int back) {
  return static_cast<std::uint8_t>(((back & 7) << 4) | (fore & 15));
}
constexpr std::uint8_t kPageAttr = Attr(15, 1);     // cleared screen, default colours
constexpr std::uint8_t kBarAttr = Attr(0, 15);      // menu highlight bar
constexpr std::uint8_t kBoxTextAttr = Attr(15, 2);  // box lines and menu entries
constexpr std::uint8_t kFrameAttr = Attr(14, 2);

struct BookRun {
  TempDir dir;
  ScopedChdir cd{dir.Path()};
  Rig rig;

  void Write(const std::string& name, const std::string& bytes) { dir.Write(name, bytes); }
  void WriteConfig(const std::string& bytes) { Write("BOOK.CFG", bytes); }

  void Keys(const InputStep& step) { rig.backend.AtNextWait(step); }
  void Key(const InputEvent& event) { rig.backend.AtNextWait(event); }

  // Runs to the program's end.
  ProgramExit Run() { return rig.program.Run(); }
  // Runs until the program waits for input the script no longer has: the
  // screen then shows what the reader would see at that wait.
  void RunUntilIdle() { EXPECT_THROW(rig.program.Run(), ScriptExhausted); }

  std::string Row(int row) const { return RowText(rig.console, row); }
  // `length` cells of a row from `column`, as their code page 437 bytes.
  std::string Text(int column, int row, int length) const {
    std::string text;
    for (int c = column; c < column + length && c <= kScreenColumns; ++c) text += static_cast<char>(Char(c, row));
    return text;
  }
  // The background colour of a cell.
  int BackOf(int column, int row) const { return (AttrOf(column, row) >> 4) & 7; }
  std::uint8_t Char(int column, int row) const { return CharAt(rig.console, column, row); }
  std::uint8_t AttrOf(int column, int row) const { return AttrAt(rig.console, column, row); }
};

// "Chapter 01", "Chapter 02", ...: names of equal width.
inline std::vector<std::string> ChapterNames(int count) {
  std::vector<std::string> names;
  for (int i = 1; i <= count; ++i) names.push_back((i < 10 ? "Chapter 0" : "Chapter ") + std::to_string(i));
  return names;
}
inline std::vector<std::string> ChapterFileNames(int count) {
  std::vector<std::string> files;
  for (int i = 1; i <= count; ++i) files.push_back("ch" + std::to_string(i) + ".txt");
  return files;
}

// The rising and falling cues as the tone log records them.
inline std::vector<ToneStep> RiseCue() {
  std::vector<ToneStep> steps;
  for (int s = 1; s <= 60; ++s) steps.push_back({s * 100, s <= 9 ? 5 : s <= 20 ? 3 : s <= 50 ? 2 : 3});
  return steps;
}
inline std::vector<ToneStep> FallCue() {
  std::vector<ToneStep> steps;
  for (int s = 60; s >= 1; --s) steps.push_back({s * 100, s >= 51 ? 3 : s >= 21 ? 2 : s >= 10 ? 3 : 2});
  return steps;
}

// How often `cue` occurs in the tone log.
inline int CountCue(const std::vector<ToneStep>& log, const std::vector<ToneStep>& cue) {
  int count = 0;
  for (std::size_t i = 0; i + cue.size() <= log.size(); ++i)
    if (std::equal(cue.begin(), cue.end(), log.begin() + static_cast<std::ptrdiff_t>(i))) ++count;
  return count;
}
inline bool EndsWithCue(const std::vector<ToneStep>& log, const std::vector<ToneStep>& cue) {
  return log.size() >= cue.size() && std::equal(cue.rbegin(), cue.rend(), log.rbegin());
}

}  // namespace ph::test
