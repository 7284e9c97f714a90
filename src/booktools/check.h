// --check: a book read the way the reader reads it, with every place where
// what the reader shows will differ from what the author most likely meant.
#pragma once

#include <ostream>
#include <string>

namespace ph::booktools {

inline constexpr int kExitFindsErrors = 1;
inline constexpr int kExitCheckTrouble = 2;  // no DIR to check, or its report was lost

// Writes one "FILE:LINE: error|warning: ..." line per finding and then
// "DIR: N chapters, E errors, W warnings" to `out`. Returns 0, 1 when there
// is an error, or 2 when DIR is no directory (told on `err`).
int CheckBook(const std::string& dir, std::ostream& out, std::ostream& err);

}  // namespace ph::booktools
