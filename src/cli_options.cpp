#include "cli_options.h"

#include <string_view>

#include "booktools/cli.h"
#include "core/shell_words.h"
#include "text/book_format.h"

namespace ph {

const char* const kUsage =
    "usage: pagehaven [DIR | ARCHIVE | FILE] | --make-book DIR [OPTION]... FILE... | --check [DIR] | --help | --version";

namespace {

CommandLine Refuse(std::string reason) { return {CommandLine::Action::kRefuse, {}, std::move(reason)}; }

}  // namespace

// Read in order: --help or --version answers at once, an unknown option is
// refused by name, and at most one book may be given.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  int books = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help") return {CommandLine::Action::kHelp, {}, {}};
    if (arg == "-V" || arg == "--version") return {CommandLine::Action::kVersion, {}, {}};
    if (arg.empty()) return Refuse("pagehaven: an empty argument names no book");
    if (arg[0] == '-') return Refuse("pagehaven: unknown option " + QuotedName(arg));
    if (++books > 1) return Refuse("pagehaven: too many arguments: one book at a time");
    line.book = arg;
  }
  return line;
}

void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "PageHaven %s - a full-screen reader for a book of plain text files.\n\n"
               "%s\n\n"
               "Run it in the directory that holds %s and the chapter files, or\n"
               "give that directory as DIR. Press F1 in a chapter for its keys; Esc in\n"
               "the chapter menu leaves.\n\n"
               "ARCHIVE is a book packed as zip, tar (plain, gzip, bzip2, xz, zstd), 7z\n"
               "or cpio, with %s at its root or in one top folder; it is read in\n"
               "place. Any other FILE is shown as ordinary text (UTF-8 or code page 437,\n"
               "any line ends), wrapped at 80 columns; Esc ends the program.\n\n"
               "  -h, --help     show this help and exit\n"
               "  -V, --version  show the version and exit\n\n"
               "%s\n"
               "See pagehaven(1) for the keys, the mouse and the book format.\n",
               PAGEHAVEN_VERSION, kUsage, book_format::kConfigName, book_format::kConfigName,
               booktools::HelpText().c_str());
}

void PrintVersion(std::FILE* out) { std::fprintf(out, "pagehaven %s\n", PAGEHAVEN_VERSION); }

}  // namespace ph
