// The viewer with the toolkit and a book over the headless console and a
// captured printer: what the shell would hand the viewer, without the shell.
#pragma once

#include <stdexcept>
#include <string>

#include "support/captured_printer.h"
#include "support/headless.h"
#include "support/test_support.h"
#include "toolkit/toolkit.h"
#include "viewer/book.h"
#include "viewer/viewer.h"

namespace ph::test {

struct ViewerRig {
  HeadlessConsole hc;
  CapturedPrinter printer;
  Toolkit tk{hc.console};
  Book book;
  Viewer viewer{hc.console, tk, book, printer};
  Console& console = hc.console;
  HeadlessBackend& backend = hc.backend;
};

// A rig with one chapter file open and its first window read, silent and
// without the first page shown.
struct ChapterReader : ViewerRig {
  explicit ChapterReader(const std::string& path) {
    tk.SoundOn = 0;
    viewer.FirstShow = 0;
    if (book.ChapterText.Open(path, true) != 0) throw std::runtime_error("open failed");
    viewer.LoadFromStart();
  }
};

}  // namespace ph::test
