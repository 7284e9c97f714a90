// pagehaven: a full-screen reader for books kept as plain text files.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "booktools/cli.h"
#include "cli_options.h"
#include "book_origin.h"
#include "core/console.h"
#include "core/shell_words.h"
#include "devices/printer/cups_printer.h"
#include "devices/terminal/terminal_session.h"
#include "shell/shell.h"

namespace {

// Runs the reader on what `origin` names (`path`); a directory has been
// made current already.
int RunBook(const ph::BookOrigin& origin, const std::string& path) {
  return ph::RunOnTerminal([&](ph::Console& console) {
    ph::CupsPrinter printer;
    printer.WatchBreaks(&console);
    if (origin.archive) origin.archive->WatchBreaks(&console);
    auto program = std::make_unique<ph::Program>(console, printer);
    if (origin.kind == ph::BookOrigin::Kind::kText) return program->RunText(path);
    if (origin.archive) program->shell.UseSource(*origin.archive, path);
    return program->Run();
  });
}

}  // namespace

int main(int argc, char** argv) {
  if (ph::booktools::IsBookToolCommand(argc, argv)) return ph::booktools::RunCommand(argc, argv);
  const ph::CommandLine command = ph::ParseCommandLine(argc, argv);
  switch (command.action) {
    case ph::CommandLine::Action::kHelp:
      ph::PrintHelp(stdout);
      return ph::booktools::FinishStandardOutput(0, 1);
    case ph::CommandLine::Action::kVersion:
      ph::PrintVersion(stdout);
      return ph::booktools::FinishStandardOutput(0, 1);
    case ph::CommandLine::Action::kRefuse:
      std::fprintf(stderr, "%s\n%s\n", command.reason.c_str(), ph::kUsage);
      return 2;
    case ph::CommandLine::Action::kRead:
      break;
  }
  ph::BookOrigin origin{ph::BookOrigin::Kind::kDirectory, nullptr, "", 0};  // the current directory
  if (!command.book.empty()) {
    origin = ph::FindBookOrigin(command.book);
    if (origin.kind == ph::BookOrigin::Kind::kRefused) {
      std::fprintf(stderr, "%s\n", origin.refusal.c_str());
      return origin.exit_code;
    }
    if (origin.kind == ph::BookOrigin::Kind::kDirectory && ::chdir(command.book.c_str()) != 0) {
      std::fprintf(stderr, "pagehaven: %s: %s\n", ph::MessageName(command.book).c_str(), std::strerror(errno));
      return 1;
    }
  }
  return RunBook(origin, command.book);
}
