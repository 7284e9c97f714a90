// The viewer with the toolkit and a book over the headless console and a
// captured printer: what the shell would hand the viewer, without the shell.
#pragma once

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

}  // namespace ph::test
