// pagehaven: a full-screen reader for books kept as plain text files.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "booktools/cli.h"
#include "platform/archive_origin.h"
#include "platform/console.h"
#include "platform/cups_printer.h"
#include "platform/terminal_session.h"
#include "shell/shell.h"

namespace {

constexpr const char* kUsage = "usage: pagehaven [DIR | ARCHIVE | FILE] | --help | --version";

void PrintHelp() {
  std::printf(
      "PageHaven %s - a full-screen reader for a book of plain text files.\n\n"
      "%s\n\n"
      "Run it in the directory that holds BOOK.CFG and the chapter files, or\n"
      "give that directory as DIR. Press F1 in a chapter for its keys; Esc in\n"
      "the chapter menu leaves.\n\n"
      "ARCHIVE is a book packed as zip, tar (plain, gzip, bzip2, xz, zstd), 7z\n"
      "or cpio, with BOOK.CFG at its root or in one top folder; it is read in\n"
      "place. Any other FILE is shown as ordinary text (UTF-8 or code page 437,\n"
      "any line ends), wrapped at 80 columns; Esc ends the program.\n",
      PAGEHAVEN_VERSION, kUsage);
  std::printf("\n%s", ph::booktools::kHelp);
}

// Runs the reader on what `origin` names (`path`); a directory has been
// made current already.
int RunBook(const ph::BookOrigin& origin, const std::string& path) {
  return ph::RunOnTerminal([&](ph::Console& console) {
    // Declared before `program`, which is built on it, so that it is destroyed after it.
    ph::CupsPrinter printer;
    printer.WatchBreaks(&console);
    // An extraction under way can then be stopped by a break between two blocks. The archive is
    // null when the current directory is read by default, hence the test.
    if (origin.archive) origin.archive->WatchBreaks(&console);
    auto program = std::make_unique<ph::Program>(console, printer);
    // `path` is still as typed and still leads to the file, because main changes directory only
    // for kDirectory.
    if (origin.kind == ph::BookOrigin::Kind::kText) return program->RunText(path);
    // The archive belongs to main's `origin`, which outlives the whole run. The source has to be
    // in place before Run starts.
    if (origin.archive) program->shell.UseSource(*origin.archive);
    return program->Run();
  });
}

}  // namespace

int main(int argc, char** argv) {
  // Comes before the argument count is checked, since `--make-book DIR FILE` has more arguments
  // than the reader accepts.
  if (ph::booktools::IsBookToolCommand(argc, argv)) return ph::booktools::RunCommand(argc, argv);
  ph::BookOrigin origin{ph::BookOrigin::Kind::kDirectory, nullptr, "", 0};  // the current directory
  std::string path;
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
    // The two known options have returned by now, so anything else with a leading dash ends here,
    // `-` and `-h` included.
    if (arg.empty() || arg[0] == '-') {
      std::fprintf(stderr, "%s\n", kUsage);
      return 2;
    }
    origin = ph::FindBookOrigin(arg);
    if (origin.kind == ph::BookOrigin::Kind::kRefused) {
      // Reported before RunOnTerminal is reached, so the message goes to the terminal as the user
      // left it.
      std::fprintf(stderr, "%s\n", origin.refusal.c_str());
      return origin.exit_code;
    }
    path = arg;
    // Only a directory is entered: after a chdir, a relative path such as `books/a.txt` would no
    // longer lead to its file.
    if (origin.kind == ph::BookOrigin::Kind::kDirectory && ::chdir(arg.c_str()) != 0) {
      std::fprintf(stderr, "pagehaven: %s: %s\n", arg.c_str(), std::strerror(errno));
      return 1;
    }
  }
  // Without an argument `path` is empty and the book is read from the directory the program was
  // started in.
  return RunBook(origin, path);
}
