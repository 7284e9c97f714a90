// One input file's text turned into a chapter: its display lines go to a
// sink as they are made, while the changes that lose information and the
// chapter's name are noted on the way.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "text/book_format.h"
#include "text/plain_text.h"

namespace ph::booktools {

using book_format::kNameWidth;

class ChapterConverter {
 public:
  using Sink = std::function<void(std::string_view line)>;

  ChapterConverter(bool utf8, Sink sink) : converter_(utf8, &stats_), sink_(std::move(sink)) {}

  // Bytes of the input, in chunks of any size.
  void Feed(std::string_view chunk);
  // The input has ended. A last line of nothing but Ctrl-Z characters (the
  // end-of-file mark of DOS editors) is dropped without a word.
  void Finish();

  // The first non-empty line without leading '#' and spaces, cut to 70
  // characters, in code page 437; empty when the text has none.
  const std::string& Name() const { return name_; }
  // One line per kind of lossy change, "FILE:LINE: ...", LINE the first
  // line where it happened.
  void Report(const std::string& file, std::ostream& err) const;

 private:
  void Part(std::string_view part, bool ends_line);
  void Emit(std::vector<std::string>& lines);
  void NoteLine();
  void TakeName();

  ConvertStats stats_;
  LineConverter converter_;
  LineSplitter splitter_;
  Sink sink_;
  std::vector<std::string> lines_;
  std::int64_t line_ = 1;  // the input line being converted

  bool only_ctrl_z_ = true;  // the current line so far holds nothing but Ctrl-Z
  std::int64_t ctrl_z_at_line_start_ = 0;
  bool finishing_ = false;

  std::string name_, name_candidate_;
  std::int64_t name_line_ = 0, name_length_ = 0;
  bool candidate_open_ = false;

  std::int64_t wrapped_lines_ = 0;
  std::int64_t first_wrapped_ = 0, first_changed_ = 0, first_control_ = 0, first_ctrl_z_ = 0;
};

}  // namespace ph::booktools
