// pagehaven: a full-screen reader for books kept as plain text files.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "booktools/cli.h"
#include "platform/console.h"
#include "platform/cups_printer.h"
#include "platform/terminal_session.h"
#include "shell/shell.h"

namespace {

constexpr const char* kUsage = "usage: pagehaven [DIR] | --help | --version";

void PrintHelp() {
  std::printf(
      "PageHaven %s - a full-screen reader for a book of plain text files.\n\n"
      "%s\n\n"
      "Run it in the directory that holds BOOK.CFG and the chapter files, or\n"
      "give that directory as DIR. Press F1 in a chapter for its keys; Esc in\n"
      "the chapter menu leaves.\n",
      PAGEHAVEN_VERSION, kUsage);
  std::printf("\n%s", ph::booktools::kHelp);
}

}  // namespace

int main(int argc, char** argv) {
  if (ph::booktools::IsBookToolCommand(argc, argv)) return ph::booktools::RunCommand(argc, argv);
  if (argc > 2) {
    std::fprintf(stderr, "%s\n", kUsage);
    return 2;
  }
  if (argc == 2) {
    std::string arg = argv[1];
    if (arg == "--help") {
      PrintHelp();
      return 0;
    }
    if (arg == "--version") {
      std::printf("pagehaven %s\n", PAGEHAVEN_VERSION);
      return 0;
    }
    if (arg.empty() || arg[0] == '-') {
      std::fprintf(stderr, "%s\n", kUsage);
      return 2;
    }
    if (::chdir(arg.c_str()) != 0) {
      std::fprintf(stderr, "pagehaven: %s: %s\n", arg.c_str(), std::strerror(errno));
      return 1;
    }
  }

  return ph::RunOnTerminal([](ph::Console& console) {
    ph::CupsPrinter printer;
    printer.WatchBreaks(&console);
    auto program = std::make_unique<ph::Program>(console, printer);
    return program->Run();
  });
}
