// The line rules as a plain model, one pass over the bytes: what the line
// reader must give for a file of `bytes` read into fields of `capacity`.
#pragma once

#include <string>
#include <vector>

namespace ph::fuzz {

inline std::vector<std::string> ModelLines(const std::string& bytes, std::size_t capacity) {
  std::size_t end = bytes.find('\x1A');
  if (end == std::string::npos) end = bytes.size();
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < end) {
    std::size_t cr = bytes.find('\r', i);
    std::size_t stop = cr == std::string::npos || cr > end ? end : cr;
    lines.push_back(bytes.substr(i, std::min(stop - i, capacity)));
    i = stop;
    if (i < end) {  // at a CR
      ++i;
      if (i < end && bytes[i] == '\n') ++i;
    }
  }
  return lines;
}

}  // namespace ph::fuzz
