// A whole program over the headless console with a captured printer, for the
// tests of the shell and for the fuzzers and benchmarks that run the program.
#pragma once

#include "shell/shell.h"
#include "support/captured_printer.h"
#include "support/headless.h"
#include "support/test_support.h"

namespace ph::test {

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
