// White space in text taken from markup and metadata: runs made one space,
// and words of a space-separated list (an attribute's classes or types).
#pragma once

#include <string>
#include <string_view>

namespace ph {

inline bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// `text` with each run of white space made one space, none at either end.
inline std::string CollapsedSpaces(std::string_view text) {
  std::string out;
  bool space = false;
  for (char c : text) {
    if (IsWhiteSpace(c)) {
      space = !out.empty();
      continue;
    }
    if (space) out += ' ';
    space = false;
    out += c;
  }
  return out;
}

// True when the space-separated `list` holds `word`.
inline bool ListHoldsWord(std::string_view list, std::string_view word) {
  std::size_t i = 0;
  while (i < list.size()) {
    std::size_t end = list.find(' ', i);
    if (end == std::string_view::npos) end = list.size();
    if (list.substr(i, end - i) == word) return true;
    i = end + 1;
  }
  return false;
}

}  // namespace ph
