// A book directory made current, with a whole program over the headless
// console, for the shell's tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/program_rig.h"

namespace ph::test {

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
  int BackOf(int column, int row) const { return CellAttribute{AttrOf(column, row)}.Back(); }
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

}  // namespace ph::test
