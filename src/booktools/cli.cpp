/*
 * Reads the command lines of the book tools, runs the tools and settles their exit codes; it also
 * fills in the help text. The caller first asks IsBookToolCommand or IsPublishCommand, which look
 * at argv[1]. RunCommand then parses and runs in one go, while publishing takes two steps:
 * ParsePublishCommand fills a request, and RunPublish carries it out with the caller's BookSource.
 * Tools write through StandardStreams, which share the C library's stdout and stderr, so
 * FinishStandardOutput can flush at the end and turn lost output into a failure.
 */
#include "booktools/cli.h"

#include <ext/stdio_sync_filebuf.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

#include "booktools/check.h"
#include "booktools/make_book.h"
#include "core/shell_words.h"
#include "text/book_format.h"

namespace ph::booktools {
namespace {

constexpr const char* kMakeBookUsage =
    "usage: pagehaven --make-book DIR [--title TEXT]... [--no-sound] [--center] [--force] FILE...";
constexpr const char* kCheckUsage = "usage: pagehaven --check [DIR]";
constexpr const char* kPublishUsage =
    "usage: pagehaven --export-html OUT [--force] [--lang TAG] [BOOK | FILE...] | --export-epub OUT.epub [--force] [--lang TAG] [BOOK | FILE...]";

// Streams over the C library's standard output and error, as the standard
// streams are. Those would be set up at every start of the program, which
// mostly shows a book and never writes to them.
struct StandardStreams {
  // These buffers pass characters on to stdio and hold none back, so output keeps its order with
  // fprintf and a failed write shows in ferror(stdout). They are declared before the streams that
  // point at them and are therefore built first and destroyed last.
  __gnu_cxx::stdio_sync_filebuf<char> out_buffer{stdout};
  __gnu_cxx::stdio_sync_filebuf<char> err_buffer{stderr};
  std::ostream out{&out_buffer};
  std::ostream err{&err_buffer};
};

// Returns the exit code, so that a parser can complain and leave in one statement before a tool
// has started.
int Usage(const std::string& problem, const char* usage) {
  std::fprintf(stderr, "pagehaven: %s\n%s\n", problem.c_str(), usage);
  return kExitRefused;
}

int RunMakeBook(int argc, char** argv, const MadeBookOpener& open_book) {
  MakeBookRequest request;
  request.open_book = open_book;
  // The book's directory comes before the options. A name that begins with '-' is refused, so a
  // directory called "-x" has to be written "./-x". The test for an empty argument covers a DIR
  // lost to an unset shell variable.
  if (argc < 3 || std::string_view(argv[2]).empty() || argv[2][0] == '-') {
    return Usage("--make-book: the first argument must be the book's DIR", kMakeBookUsage);
  }
  request.dir = argv[2];
  bool options_done = false;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    // After "--" the rest are FILEs, whatever they begin with. An empty argument and a lone "-"
    // are also passed on as FILEs instead of being called unknown options.
    if (options_done || arg.empty() || arg[0] != '-' || arg == "-") {
      request.files.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--title") {
      // The next argument is taken as it is, even with a leading '-': "--title --force" gives a
      // title of "--force" and does not set the option. Repeated titles are kept in the order
      // given.
      if (++i == argc) return Usage("--make-book: --title needs a TEXT", kMakeBookUsage);
      request.titles.push_back(argv[i]);
    } else if (arg.rfind("--title=", 0) == 0) {
      // The 8 is the length of "--title=". Nothing after the equals sign adds an empty title,
      // which is not the same as giving none.
      request.titles.push_back(arg.substr(8));
    } else if (arg == "--no-sound") {
      request.no_sound = true;
    } else if (arg == "--center") {
      request.center = true;
    } else if (arg == "--force") {
      request.force = true;
    } else {
      return Usage("--make-book: unknown option " + QuotedName(arg), kMakeBookUsage);
    }
  }
  if (request.files.empty()) return Usage("--make-book: no FILE given", kMakeBookUsage);
  StandardStreams streams;
  const int status = MakeBook(request, streams.out, streams.err);
  // Lost output turns a success into kExitFailed, but a status that already tells of a failure is
  // kept, as it says more about what happened to the book.
  return FinishStandardOutput(status, status == 0 ? kExitFailed : status);
}

int RunCheck(int argc, char** argv) {
  if (argc > 3) return Usage("--check: only one DIR can be checked", kCheckUsage);
  std::string dir = argc == 3 ? argv[2] : ".";
  // A lone "-" is accepted as a directory name, while an empty argument is refused and not taken
  // for the current directory.
  if (dir.empty() || (dir[0] == '-' && dir != "-")) return Usage("--check: unknown option " + QuotedName(dir), kCheckUsage);
  StandardStreams streams;
  // Here lost output outranks the result, even when errors were found: without its report the
  // check has told the caller nothing reliable.
  return FinishStandardOutput(CheckBook(dir, streams.out, streams.err), kExitCheckTrouble);
}

// A language tag: letters, digits and hyphens, as BCP 47 writes them.
bool IsLanguageTag(std::string_view tag) {
  // "pt-BR" passes, "-en" fails here for its leading hyphen, and "en_US" fails in the loop for the
  // underscore. This checks the form only, not whether such a language exists.
  if (tag.empty() || tag.size() > 35 || tag.front() == '-' || tag.back() == '-') return false;
  for (char c : tag) {
    // The cast is needed because isalnum is undefined for negative values, which bytes above 127
    // can be in a plain char.
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return false;
  }
  return true;
}

// The part of --help about the book tools; {field}s are filled from the
// book format.
constexpr const char* kHelpTemplate =
    "Making and checking a book:\n"
    "  pagehaven --make-book DIR [--title TEXT]... [--no-sound] [--center] [--force] FILE...\n"
    "      Writes a complete book into DIR, one chapter per FILE in the order\n"
    "      given (at most {chapters}). A FILE is UTF-8 text, or code page 437 text when\n"
    "      it is not valid UTF-8, with LF, CR LF or CR line ends in any mix.\n"
    "      Tabs expand to 8-column stops; lines longer than {line} characters wrap\n"
    "      at the last space that fits; a character outside code page 437 gets\n"
    "      a close form (an em dash \"--\", the euro sign \"EUR\") or '?';\n"
    "      control characters but tab and form feed are dropped. A chapter is\n"
    "      named after its first non-empty line (leading '#' and spaces\n"
    "      removed, at most {name} characters), an empty FILE after its file name,\n"
    "      and stored under an 8.3 name such as INTRODUC.TXT. A single FILE\n"
    "      that is an EPUB gives the book its chapters, names and titles, as\n"
    "      the reader shows them.\n"
    "      --title TEXT  a title line, up to {titles} of {title} characters each\n"
    "                    (default: DIR's name)\n"
    "      --no-sound    the book starts with the sound cues off\n"
    "      --center      the chapter names are centred in the menu\n"
    "      --force       write into a DIR that is not empty (files of the\n"
    "                    same names are replaced, others left alone)\n"
    "      FILEs are never changed. Every change that loses information is\n"
    "      reported on standard error as FILE:LINE: ...; the last line, on\n"
    "      standard output, tells how to open the book. Exit codes: 0 done,\n"
    "      2 refused and nothing written (more than {chapters} FILEs, a FILE that\n"
    "      cannot be read or is binary, a DIR that is not empty), 1 writing\n"
    "      failed and nothing was left behind.\n"
    "  pagehaven --check [DIR]\n"
    "      Reads the book in DIR (default: the current directory) as the reader\n"
    "      does and lists every place where it will show something other than\n"
    "      the author most likely meant, one FILE:LINE: error: ... or\n"
    "      FILE:LINE: warning: ... line each, then \"DIR: N chapters, E errors,\n"
    "      W warnings\". Exit codes: 0 no error, 1 errors found, 2 DIR missing.\n"
    "\n"
    "Publishing a book:\n"
    "  pagehaven --export-html OUT [--force] [--lang TAG] [BOOK | FILE...]\n"
    "      Writes a web site of BOOK (a book directory, an archive or an EPUB;\n"
    "      default: the current directory), or of two or more text FILEs as one\n"
    "      book, into OUT, which must be new or empty (--force:\n"
    "      write into it anyway): index.html shows the title box and the chapter\n"
    "      menu in the reader's colours, each entry a link to a page of its\n"
    "      chapter; the reader's keys work through a small script, and every\n"
    "      page reads without it. Nothing outside OUT is referred to.\n"
    "  pagehaven --export-epub OUT.epub [--force] [--lang TAG] [BOOK | FILE...]\n"
    "      Writes BOOK as an EPUB 3 (with an NCX for EPUB 2 readers): one\n"
    "      document per chapter, its text preformatted; the title is the first\n"
    "      title line, the author a title line that starts with \"by \".\n"
    "      OUT.epub must not exist (--force: replace it).\n"
    "      --lang TAG    the language of the text (default: en)\n"
    "      Both write everything or nothing. Exit codes: 0 done, 2 refused and\n"
    "      nothing written, 1 reading or writing failed and nothing was left.\n"
    "\n"
    "A book is a directory with {config} and one text file per chapter, all in\n"
    "code page 437 with CR LF line ends (an LF alone does not end a line). A\n"
    "chapter line shows its first {line} characters. {config} holds {titles} title\n"
    "lines, the sound line (\"{no_sound}\" turns the cues off), the centring\n"
    "line (\"{centre}\"), exactly {chapters} chapter-name lines (empty ones are skipped)\n"
    "and then one file name per chapter.\n";

}  // namespace

std::string HelpText() {
  using namespace book_format;
  // The braces belong to the search text, which keeps "{title}" from matching inside "{titles}";
  // the order of the entries therefore does not matter.
  const std::pair<std::string_view, std::string> fields[] = {
      {"{chapters}", std::to_string(kMaxChapters)}, {"{line}", std::to_string(kChapterLineWidth)},
      {"{name}", std::to_string(kNameWidth)},       {"{title}", std::to_string(kTitleWidth)},
      {"{titles}", std::to_string(kTitleLines)},
      {"{config}", kConfigName},                    {"{no_sound}", kNoSound},
      {"{centre}", kCentre},
  };
  std::string text = kHelpTemplate;
  for (const auto& [field, value] : fields) {
    // The search goes on behind the inserted value, so a value is not searched for its own field
    // and the loop ends even if it should contain it.
    for (std::size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
      text.replace(at, field.size(), value);
  }
  return text;
}

// Call this once the tool has written its last output. It returns `status` if everything reached
// standard output, and otherwise gives the reason on standard error and returns `failure_status`.
int FinishStandardOutput(int status, int failure_status) {
  // Output longer than the stream's buffer (the help) was written, and failed,
  // before this flush: that write's reason is still in errno.
  const bool failed_before = std::ferror(stdout) != 0;
  // Saved before errno is cleared, and cleared so that an old value cannot pass for the reason of
  // a failed flush.
  const int error_before = errno;
  errno = 0;
  // A good flush alone proves little: an earlier write may have failed and left its mark only in
  // the stream's error flag.
  if (std::fflush(stdout) == 0 && !failed_before) return status;
  // The flush's own reason comes first, then the one saved from the earlier write, then EIO when
  // neither is known. If the help fills a disk midway and the last flush has nothing to write,
  // errno stays 0 and the saved ENOSPC is reported.
  const int error = errno != 0 ? errno : failed_before && error_before != 0 ? error_before : EIO;
  std::fprintf(stderr, "pagehaven: cannot write to standard output: %s\n", std::strerror(error));
  return failure_status;
}

bool IsBookToolCommand(int argc, char** argv) {
  if (argc < 2) return false;
  std::string_view command = argv[1];
  return command == "--make-book" || command == "--check";
}

bool IsPublishCommand(int argc, char** argv) {
  if (argc < 2) return false;
  std::string_view command = argv[1];
  return command == "--export-html" || command == "--export-epub";
}

// Returns 0 when the request is complete and otherwise the code to exit with, after the usage has
// been printed. A refused request may be partly filled and should not be used.
int ParsePublishCommand(int argc, char** argv, PublishRequest& request) {
  const std::string command = argv[1];
  request.format = command == "--export-html" ? PublishRequest::Format::kHtml : PublishRequest::Format::kEpub;
  const char* out_name = request.format == PublishRequest::Format::kHtml ? "OUT" : "OUT.epub";
  if (argc < 3 || std::string_view(argv[2]).empty() || argv[2][0] == '-') {
    return Usage(command + ": the first argument must be " + out_name, kPublishUsage);
  }
  request.out = argv[2];
  bool options_done = false;
  for (int i = 3; i < argc; ++i) {
    std::string arg = argv[i];
    // Unlike --make-book, a lone "-" is not a file here and ends as an unknown option.
    if (options_done || arg.empty() || arg[0] != '-') {
      if (arg.empty()) return Usage(command + ": an empty argument names no book", kPublishUsage);
      // The first name is stored both as the book and as the first of the files, because one
      // argument may be a whole book while several are texts. With no name given, both fields keep
      // the values they came with.
      if (request.files.empty()) request.book = arg;
      request.files.push_back(arg);
    } else if (arg == "--") {
      options_done = true;
    } else if (arg == "--force") {
      request.force = true;
    } else if (arg == "--lang" || arg.rfind("--lang=", 0) == 0) {
      // The index moves on only for the form with a separate TAG, since && stops before ++i for
      // "--lang=TAG". There the tag starts at 7, the length of "--lang=", and an empty one is
      // refused by IsLanguageTag. A later --lang replaces an earlier one.
      if (arg == "--lang" && ++i == argc) return Usage(command + ": --lang needs a TAG", kPublishUsage);
      std::string tag = arg == "--lang" ? argv[i] : arg.substr(7);
      if (!IsLanguageTag(tag)) return Usage(command + ": " + QuotedName(tag) + " is not a language tag", kPublishUsage);
      request.lang = tag;
    } else {
      return Usage(command + ": unknown option " + QuotedName(arg), kPublishUsage);
    }
  }
  return 0;
}

int RunPublish(const PublishRequest& request, BookSource& source) {
  StandardStreams streams;
  const int status = Publish(request, source, streams.out, streams.err);
  // As with --make-book, only a success is changed by lost output; the code of a refusal or
  // failure stays.
  return FinishStandardOutput(status, status == 0 ? kExitFailed : status);
}

// Reads argv[1] without looking at argc and takes whatever is not --make-book for --check, so
// IsBookToolCommand must have returned true first.
int RunCommand(int argc, char** argv, const MadeBookOpener& open_book) {
  return std::string_view(argv[1]) == "--make-book" ? RunMakeBook(argc, argv, open_book) : RunCheck(argc, argv);
}

}  // namespace ph::booktools
