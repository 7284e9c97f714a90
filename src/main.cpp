// pagehaven: a full-screen reader for books kept as plain text files.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "booktools/cli.h"
#include "cli_options.h"
#include "platform/console.h"
#include "platform/cups_printer.h"
#include "platform/terminal_session.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  if (ph::booktools::IsBookToolCommand(argc, argv)) return ph::booktools::RunCommand(argc, argv);
  const ph::CommandLine command = ph::ParseCommandLine(argc, argv);
  switch (command.action) {
    case ph::CommandLine::Action::kHelp:
      ph::PrintHelp(stdout);
      return 0;
    case ph::CommandLine::Action::kVersion:
      ph::PrintVersion(stdout);
      return 0;
    case ph::CommandLine::Action::kRefuse:
      std::fprintf(stderr, "%s\n%s\n", command.reason.c_str(), ph::kUsage);
      return 2;
    case ph::CommandLine::Action::kRead:
      break;
  }
  if (!command.book.empty() && ::chdir(command.book.c_str()) != 0) {
    std::fprintf(stderr, "pagehaven: %s: %s\n", command.book.c_str(), std::strerror(errno));
    return 1;
  }

  return ph::RunOnTerminal([](ph::Console& console) {
    ph::CupsPrinter printer;
    printer.WatchBreaks(&console);
    auto program = std::make_unique<ph::Program>(console, printer);
    return program->Run();
  });
}
