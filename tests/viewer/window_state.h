// The part of the viewer's window state that the refills change, to compare
// and print in the window tests.
#pragma once

#include <cstdint>
#include <ostream>

#include "viewer/viewer.h"

namespace ph::test {

struct WindowState {
  int current;
  int last;
  int more_before;
  int more_after;
  std::int64_t end_line;
  bool operator==(const WindowState&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const WindowState& s) {
  return out << "{current " << s.current << ", last " << s.last << ", before " << s.more_before
             << ", after " << s.more_after << ", end line " << s.end_line << "}";
}

inline WindowState StateOf(const Viewer& v) {
  return {v.CurrentLine, v.LastLine, v.MoreBefore, v.MoreAfter, v.WindowEndLine};
}

}  // namespace ph::test
