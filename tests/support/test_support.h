// Shared test fixtures: temporary book directories and a whole program run
// over the headless console with a captured printer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/headless.h"
#include "platform/printer.h"
#include "shell/shell.h"

namespace ph::test {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

// Makes a directory current for the lifetime of the object.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();

 private:
  std::string previous_;
};

// Lines joined with CR LF, each line ended.
std::string CrLf(const std::vector<std::string>& lines);
// A chapter of `count` lines "Line 1", "Line 2", ... ended with CR LF.
std::string NumberedLines(long count, std::string_view prefix = "Line ");

// A BOOK.CFG: three titles, the sound and centring lines, the 45 chapter-name
// lines (names first, the rest empty) and the file names.
std::string BookConfig(const std::vector<std::string>& titles, std::string_view sound,
                       std::string_view centre, const std::vector<std::string>& names,
                       const std::vector<std::string>& files);

// One program over a headless console, in a book directory.
struct Rig {
  Rig() : program(hc.console, printer) {}
  HeadlessConsole hc;
  CapturedPrinter printer;
  Program program;
  Console& console = hc.console;
  HeadlessBackend& backend = hc.backend;
  Toolkit& tk = program.toolkit;
  Book& book = program.book;
  Viewer& viewer = program.viewer;
  Shell& shell = program.shell;
};

}  // namespace ph::test
