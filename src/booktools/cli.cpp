#include "booktools/cli.h"

#include <iostream>
#include <string>
#include <string_view>

#include "booktools/check.h"
#include "booktools/make_book.h"

namespace ph::booktools {
namespace {

constexpr const char* kMakeBookUsage =
    "usage: pagehaven --make-book DIR [--title TEXT]... [--no-sound] [--center] [--force] FILE...";
constexpr const char* kCheckUsage = "usage: pagehaven --check [DIR]";

int Usage(const std::string& problem, const char* usage) {
  std::cerr << "pagehaven: " << problem << "\n" << usage << "\n";
  return kExitRefused;
}

int RunMakeBook(int argc, char** argv) {
  MakeBookRequest request;
  if (argc < 3 || std::string_view(argv[2]).empty() || argv[2][0] == '-') {
    return Usage("--make-book: the first argument must be the book's DIR", kMakeBookUsage);
  }
  request.dir = argv[2];
  bool options_done = false;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      request.files.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--title") {
      if (++i == argc) return Usage("--make-book: --title needs a TEXT", kMakeBookUsage);
      request.titles.push_back(argv[i]);
    } else if (arg.rfind("--title=", 0) == 0) {
      request.titles.push_back(arg.substr(8));
    } else if (arg == "--no-sound") {
      request.no_sound = true;
    } else if (arg == "--center") {
      request.center = true;
    } else if (arg == "--force") {
      request.force = true;
    } else {
      return Usage("--make-book: unknown option '" + arg + "'", kMakeBookUsage);
    }
  }
  if (request.files.empty()) return Usage("--make-book: no FILE given", kMakeBookUsage);
  return MakeBook(request, std::cout, std::cerr);
}

int RunCheck(int argc, char** argv) {
  if (argc > 3) return Usage("--check: only one DIR can be checked", kCheckUsage);
  std::string dir = argc == 3 ? argv[2] : ".";
  if (dir.empty() || (dir[0] == '-' && dir != "-")) return Usage("--check: unknown option '" + dir + "'", kCheckUsage);
  return CheckBook(dir, std::cout, std::cerr);
}

}  // namespace

const char* const kHelp =
    "Making and checking a book:\n"
    "  pagehaven --make-book DIR [--title TEXT]... [--no-sound] [--center] [--force] FILE...\n"
    "      Writes a complete book into DIR, one chapter per FILE in the order\n"
    "      given (at most 45). FILEs are UTF-8 text, or code page 437 text when\n"
    "      they are not valid UTF-8, with LF, CR LF or CR line ends. Tabs expand\n"
    "      to 8-column stops, lines longer than 80 characters wrap at the last\n"
    "      space that fits, characters outside code page 437 get a close form\n"
    "      (an em dash \"--\", the euro sign \"EUR\") or '?', and control characters\n"
    "      but tab and form feed are dropped. Each chapter is named after its\n"
    "      first non-empty line (leading '#' removed, at most 70 characters) and\n"
    "      stored as an 8.3 name such as INTRODUC.TXT. Up to three --title lines\n"
    "      (75 characters each; default: DIR's name); --no-sound starts with the\n"
    "      sound cues off; --center centres the chapter menu. DIR must be new or\n"
    "      empty unless --force is given. Every change that loses information is\n"
    "      reported on standard error as FILE:LINE: ...; refusals exit with 2 and\n"
    "      write nothing.\n"
    "  pagehaven --check [DIR]\n"
    "      Reads the book in DIR (default: the current directory) as the reader\n"
    "      does and lists every place where it will show something other than\n"
    "      the author most likely meant, as FILE:LINE: error|warning: ...,\n"
    "      then DIR: N chapters, E errors, W warnings. Exits with 1 when there\n"
    "      is an error, else 0.\n"
    "\n"
    "A book is a directory with BOOK.CFG and one text file per chapter. Both\n"
    "are code page 437 text with CR LF line ends (LF alone is not a line end);\n"
    "a chapter line shows its first 80 characters. BOOK.CFG holds three title\n"
    "lines, the sound line (\"no sound\" turns the cues off), the centring line\n"
    "(\"center\"), exactly 45 chapter-name lines (empty ones are skipped), then\n"
    "one file name per chapter.\n";

bool IsBookToolCommand(int argc, char** argv) {
  if (argc < 2) return false;
  std::string_view command = argv[1];
  return command == "--make-book" || command == "--check";
}

int RunCommand(int argc, char** argv) {
  return std::string_view(argv[1]) == "--make-book" ? RunMakeBook(argc, argv) : RunCheck(argc, argv);
}

}  // namespace ph::booktools
