// The command line of the reader: which book to open, or one of the answers
// that need no terminal (help, version, a refusal).
#pragma once

#include <cstdio>
#include <string>

namespace ph {

struct CommandLine {
  enum class Action { kRead, kHelp, kVersion, kRefuse };
  Action action = Action::kRead;
  std::string book;    // kRead: what to read (directory, archive, text); empty: the current directory
  std::string reason;  // kRefuse: why, as a line of its own
};

CommandLine ParseCommandLine(int argc, const char* const* argv);

// The one-line usage, printed after every refusal and in the help.
extern const char* const kUsage;
void PrintHelp(std::FILE* out);
void PrintVersion(std::FILE* out);

}  // namespace ph
