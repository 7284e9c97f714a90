// The directory a tool writes into: new, or empty, or anything with --force.
#pragma once

#include <string>

namespace ph::booktools {

// Why a directory cannot take the output; nothing has been written.
struct OutputRefused {
  std::string message;
};

// True when `dir` does not exist yet and must be made. Throws OutputRefused
// when it is not a directory, cannot be looked at, or (without `force`)
// holds anything; `what` names the output in that message ("the book").
bool CheckOutputDirectory(const std::string& dir, bool force, const std::string& what);

}  // namespace ph::booktools
