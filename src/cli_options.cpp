/*
 * Turns the reader's arguments into one CommandLine value, and prints the help and version texts.
 * The no-history variable, the default options and then argv from left to right all write to the
 * same value, so of two switches for one setting the later wins. Input that cannot be accepted
 * becomes a kRefuse value carrying its reason; the parser itself prints nothing and leaves that to
 * its caller.
 */
#include "cli_options.h"

#include <algorithm>
#include <string_view>

#include "booktools/cli.h"
#include "core/shell_words.h"
#include "text/book_format.h"

namespace ph {

const char* const kUsage =
    "usage: pagehaven [-r] [--no-history] [DIR | ARCHIVE | BOOK.epub | FILE...] | --history | --make-book DIR [OPTION]... FILE... | --check [DIR] | --export-html OUT [BOOK] | --export-epub OUT.epub [BOOK] | --help | --version";

namespace {

// Fills the first three fields in the order they are declared: action, book, reason. The others
// keep their defaults, so nothing parsed earlier survives in a refusal.
CommandLine Refuse(std::string reason) { return {CommandLine::Action::kRefuse, {}, std::move(reason)}; }

// The options of the reading places, each a switch that a later one may undo.
struct PlaceOption {
  std::string_view name;
  // A pointer to member: the row says which flag of the CommandLine to set, and the value below
  // says to what.
  bool CommandLine::*setting;
  bool value;
};
// The refusal in TakeDefaults spells out this list, so an option added here belongs in that
// message too.
constexpr PlaceOption kPlaceOptions[] = {
    {"-r", &CommandLine::resume, true},
    {"--resume", &CommandLine::resume, true},
    {"--no-resume", &CommandLine::resume, false},
    {"--no-history", &CommandLine::record, false},
};

bool TakePlaceOption(std::string_view arg, CommandLine& line) {
  for (const PlaceOption& option : kPlaceOptions) {
    if (arg != option.name) continue;
    line.*option.setting = option.value;
    return true;
  }
  return false;
}

// The default options: only those a run of the reader can take every time.
bool TakeDefaults(std::string_view defaults, CommandLine& line) {
  constexpr std::string_view kBlanks = " \t\n";
  // Each pass starts at a word's first character; the min turns npos into the string's length when
  // the last word runs to the end. For "-r --no-history" the words span 0 to 2 and 3 to 15. A
  // string that is empty or all blanks has no words and is accepted.
  for (std::size_t at = defaults.find_first_not_of(kBlanks); at != std::string_view::npos;
       at = defaults.find_first_not_of(kBlanks, at)) {
    const std::size_t end = std::min(defaults.find_first_of(kBlanks, at), defaults.size());
    const std::string_view word = defaults.substr(at, end - at);
    if (!TakePlaceOption(word, line)) {
      line = Refuse("pagehaven: PAGEHAVEN holds " + QuotedName(word) +
                    ", which is not an option for every run (-r, --resume, --no-resume, --no-history)");
      return false;
    }
    at = end;
  }
  return true;
}

}  // namespace

// Read in order, the defaults first: --help or --version answers at once,
// an unknown option is refused by name; one book, or up to 45 text files
// read as one.
CommandLine ParseCommandLine(int argc, const char* const* argv, const char* defaults, const char* no_history) {
  CommandLine line;
  // Unset, empty and "0" leave recording on; any other value, even "no", turns it off. No switch
  // in the table sets record to true, so nothing later turns it back on.
  if (no_history != nullptr && *no_history != '\0' && std::string_view(no_history) != "0") line.record = false;
  // Comes before argv is looked at, so a bad word in the defaults is refused even when the
  // arguments ask for --help.
  if (defaults != nullptr && !TakeDefaults(defaults, line)) return line;
  int books = 0;
  bool history = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Returns a fresh value, dropping files and switches already taken, and leaves later arguments
    // unread: "a.txt --help --bogus" gives the help, "--bogus --help" a refusal.
    if (arg == "-h" || arg == "--help") return {CommandLine::Action::kHelp, {}, {}};
    if (arg == "-V" || arg == "--version") return {CommandLine::Action::kVersion, {}, {}};
    // Has to come before the test of arg[0] below, which needs at least one character.
    if (arg.empty()) return Refuse("pagehaven: an empty argument names no book");
    if (arg == "--history") {
      // Only noted here, so that a book is refused along with it whether it stands before or
      // after.
      history = true;
      continue;
    }
    if (TakePlaceOption(arg, line)) continue;
    // A lone "-" ends up here as well, and no "--" ends the options, so a file whose name starts
    // with a dash has to be given with a path, as in "./-notes".
    if (arg[0] == '-') return Refuse("pagehaven: unknown option " + QuotedName(arg));
    ++books;
    line.files.emplace_back(arg);
  }
  if (history && books > 0) return Refuse("pagehaven: --history lists every book read; it takes no book");
  if (history) line.action = CommandLine::Action::kHistory;
  if (line.files.size() > static_cast<std::size_t>(book_format::kMaxChapters)) {
    return Refuse("pagehaven: " + std::to_string(line.files.size()) + " files given, but a book holds at most " +
                  std::to_string(book_format::kMaxChapters) + " chapters");
  }
  // A single file moves to book and the list is emptied, so a caller finds either book or files
  // filled, never both; with no file given both stay empty.
  if (line.files.size() == 1) {
    line.book = line.files.front();
    line.files.clear();
  }
  return line;
}

// The arguments must keep the order of the conversions: version, usage, the config name twice, the
// chapter limit for %d, then the book tools' help.
void PrintHelp(std::FILE* out) {
  std::fprintf(out,
               "PageHaven %s - a full-screen reader for a book of plain text files.\n\n"
               "%s\n\n"
               "Run it in the directory that holds %s and the chapter files, or\n"
               "give that directory as DIR. Press F1 in a chapter for its keys; S in the\n"
               "chapter menu searches the whole book and lists the finds; Esc in the\n"
               "chapter menu leaves.\n\n"
               "ARCHIVE is a book packed as zip, tar (plain, gzip, bzip2, xz, zstd), 7z\n"
               "or cpio, with %s at its root or in one top folder; it is read in\n"
               "place. BOOK.epub is an EPUB (2 or 3), its table of contents the menu,\n"
               "its chapters converted to text as they are read. Any other FILE is shown\n"
               "as ordinary text (UTF-8 or code page 437, any line ends), wrapped at 80\n"
               "columns; Esc ends the program. Two to %d FILEs are one book, a chapter\n"
               "each, and nothing is written (pagehaven notes/*.md).\n\n"
               "  -h, --help     show this help and exit\n"
               "  -V, --version  show the version and exit\n\n"
               "The place reached in each chapter is kept (never in the book) in\n"
               "$XDG_STATE_HOME/pagehaven/history, by default ~/.local/state/pagehaven/:\n"
               "  -r, --resume   open the book at the chapter and page where it was left;\n"
               "                 with no book, the book read last, from any directory\n"
               "  --no-resume    start at the menu all the same (after PAGEHAVEN=-r)\n"
               "  --no-history   record nothing this run (so does PAGEHAVEN_NO_HISTORY=1)\n"
               "  --history      list the books read, newest first, one a line, fields\n"
               "                 apart by tabs: when, book, chapter number, chapter name,\n"
               "                 first line of its page\n"
               "The environment variable PAGEHAVEN holds options that every run takes\n"
               "first (PAGEHAVEN=-r always resumes); options on the command line win.\n\n"
               "%s\n"
               "See pagehaven(1) for the keys, the mouse and the book format.\n",
               PAGEHAVEN_VERSION, kUsage, book_format::kConfigName, book_format::kConfigName, book_format::kMaxChapters,
               booktools::HelpText().c_str());
}

void PrintVersion(std::FILE* out) { std::fprintf(out, "pagehaven %s\n", PAGEHAVEN_VERSION); }

}  // namespace ph
