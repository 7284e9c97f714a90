// A viewer over the headless console that records what the program looked
// like at each of its waits: CurrentLine and the screen at every blocking key
// read, and the virtual time and CurrentLine at every pause.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "support/headless.h"
#include "support/captured_printer.h"
#include "viewer/book.h"
#include "support/test_support.h"
#include "toolkit/toolkit.h"
#include "viewer/viewer.h"

namespace ph::test {

class ObservedBackend : public HeadlessBackend {
 public:
  std::function<void()> on_key_read;            // a key read found the buffer empty
  std::function<void(int, bool)> on_pause;      // milliseconds, tone sounding
  std::function<void()> on_wait;                // any wait for input (key read or poll)
  std::function<void()> on_key_test;            // a key test that never waits

  void Pump(Console& console, int timeout_ms) override {
    if (timeout_ms == 0 && on_key_test) on_key_test();
    if (timeout_ms < 0 && on_key_read) on_key_read();
    if (timeout_ms != 0 && on_wait) on_wait();
    HeadlessBackend::Pump(console, timeout_ms);
  }
  void Pause(Console& console, int ms) override {
    if (on_pause) on_pause(ms, ToneSounding());
    HeadlessBackend::Pause(console, ms);
  }
};

struct SilentPause {
  std::uint64_t start_ms;
  int ms;
  int current_line;
};

struct KeyLoopRig {
  ObservedBackend backend;
  Console console{backend};
  CapturedPrinter printer;
  Toolkit tk{console};
  Book book;
  Viewer viewer{console, tk, book, printer};
  TempDir dir;

  std::vector<int> lines_at_reads;       // CurrentLine at each blocking key read
  std::vector<ScreenMemory> screens_at_waits;
  std::vector<SilentPause> silent_pauses;

  explicit KeyLoopRig(bool mouse = false) {
    console.Mouse().SetPresent(mouse);
    backend.SetMouse(mouse);
    backend.on_key_read = [this] { lines_at_reads.push_back(viewer.CurrentLine); };
    backend.on_wait = [this] { screens_at_waits.push_back(console.Memory()); };
    backend.on_pause = [this](int ms, bool tone) {
      if (!tone) silent_pauses.push_back({backend.Now(), ms, viewer.CurrentLine});
    };
  }

  // Writes the chapter and opens it as the shell does before ShowChapter.
  void OpenChapter(std::string_view bytes) {
    dir.Write("CHAPTER.TXT", bytes);
    if (book.ChapterText.Open(dir.File("CHAPTER.TXT"), true) != 0) throw std::runtime_error("open failed");
    viewer.FirstShow = 1;
    tk.LastKey = kEnter;  // the Enter that chose the chapter in the menu
  }

  // Each step arrives at the program's next wait.
  void Script(const std::vector<InputStep>& steps) {
    for (const InputStep& s : steps) backend.AtNextWait(s);
  }

  // Loads the chapter without the key loop, as it stands before the first key.
  void Load() {
    viewer.LoadFromStart();
    viewer.StatusKeys();
    viewer.CurrentLine = viewer.LastLine > kPageRows - 1 ? kPageRows : viewer.LastLine;
  }

  long Clicks() const { return test::Clicks(backend); }
};

// Row text of a saved screen.
inline std::string SavedRowText(const ScreenMemory& memory, int row) {
  HeadlessBackend backend;
  Console console(backend);
  console.Memory() = memory;
  return RowText(console, row);
}

inline std::uint8_t SavedAttr(const ScreenMemory& memory, int column, int row) {
  return memory[CellOffset(column, row) + 1];
}

// The first line shown on the page, as the number in "Line N" (0 when blank).
inline long TopLineNumber(const Console& console) {
  std::string row = RowText(console, 1);
  if (row.rfind("Line ", 0) != 0) return 0;
  return std::stol(row.substr(5));
}

}  // namespace ph::test
