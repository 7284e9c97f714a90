/*
 * Skips to a text's end line by line, and refuses to copy an absent text.
 */
#include "text/line_source.h"

namespace ph {

std::int64_t LineSource::SkipToEnd(std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks) {
  std::int64_t line = lines_read;
  while (!Eof() && error_ == 0) {
    ReadLine(nullptr, 0);
    // A line whose read failed is neither counted nor marked.
    if (error_ != 0) break;
    ++line;
    if (step > 0 && line % step == 0 && static_cast<std::int64_t>(marks.size()) == line / step)
      marks.push_back(Tell());
  }
  return line - lines_read;
}

LineSource::Opened NoText::Copy() const { return {nullptr, ENOENT}; }

}  // namespace ph
