// The command line of the reader: which book to open, or one of the answers
// that need no terminal (help, version, a refusal).
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace ph {

struct CommandLine {
  enum class Action { kRead, kHelp, kVersion, kRefuse, kHistory };
  Action action = Action::kRead;
  std::string book;    // kRead: what to read (directory, archive, EPUB, text); empty: the current directory
  std::string reason;  // kRefuse: why, as a line of its own
  bool resume = false;  // -r: open the book where it was left (with no book: the book read last)
  bool record = true;   // keep the places read (off with --no-history or PAGEHAVEN_NO_HISTORY)
  std::vector<std::string> files{};  // kRead: two or more text files read as one book (book is empty)
};

// `defaults` are the options every run takes before its own (the PAGEHAVEN
// environment variable, words apart by blanks; nullptr for none), so the
// command line's own win. `no_history` is the PAGEHAVEN_NO_HISTORY variable.
CommandLine ParseCommandLine(int argc, const char* const* argv, const char* defaults = nullptr,
                             const char* no_history = nullptr);

// The one-line usage, printed after every refusal and in the help.
extern const char* const kUsage;
void PrintHelp(std::FILE* out);
void PrintVersion(std::FILE* out);

}  // namespace ph
