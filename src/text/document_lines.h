// The structure of a document (paragraphs, headings, lists, quotes,
// preformatted text, table rows, rules) laid out as display lines of the
// book's form: code page 437, at most 80 columns. A parser reports what it
// meets in document order; lines go to the sink as soon as they are
// complete, so memory does not grow with the document, however long one of
// its paragraphs is.
//
// The layout: blocks are separated by one empty line; text is wrapped by
// the plain-text converter, indented blocks at their indent; headings are
// centred, the first two levels underlined; list items start with "- " or
// "1. " and their lines stand under their text; quotes are indented by 4;
// preformatted text keeps its lines and tabs; a table row is one line of
// its cells separated by " | "; a rule is a centred line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/plain_text.h"

namespace ph {

class DocumentLines {
 public:
  using Sink = std::function<void(std::string_view line)>;

  explicit DocumentLines(Sink sink, ConvertStats* stats = nullptr) : sink_(std::move(sink)), stats_(stats) {}

  // A block that holds text or other blocks (a paragraph, a division).
  void OpenBlock() {
    if (row_ == 0) EndParagraph();
  }
  void CloseBlock() {
    if (row_ == 0) EndBlock();
  }
  // A heading of `level` 1 to 6.
  void OpenHeading(int level);
  void CloseHeading();
  void OpenList(bool ordered);
  void CloseList();
  void OpenItem();
  void CloseItem();
  void OpenQuote();
  void CloseQuote();
  void OpenPreformatted();
  void ClosePreformatted();
  void OpenRow();
  void CloseRow();
  void OpenCell();
  // A rule across the text, a block of its own.
  void Rule();
  // Ends the current line and goes on in the same block.
  void LineBreak();
  // Text of the document, UTF-8. Outside preformatted text every run of
  // white space is one space, and none starts or ends a block.
  void Text(std::string_view utf8);
  // The document has ended: the last line goes out.
  void Finish() { EndParagraph(); }

  // Display lines sent so far.
  std::int64_t Lines() const { return lines_; }

 private:
  struct Level {
    enum class Kind { kList, kItem, kQuote } kind;
    bool ordered = false;
    int number = 0;           // a list: the items opened so far
    std::size_t indent = 0;   // columns of the lines in it
  };

  std::size_t Indent() const { return levels_.empty() ? 0 : levels_.back().indent; }
  void StartParagraph();
  // Sends what the open paragraph holds; `then_blank`: an empty line
  // before the next text (not between a list's items or a table's rows).
  void EndParagraph(bool then_blank = true);
  void EndBlock();
  void Put(std::string_view piece);
  void Emit(std::vector<std::string>& lines);
  void Send(std::string_view line);
  void SendHeadingLine(const std::string& line);

  Sink sink_;
  ConvertStats* stats_;
  std::vector<Level> levels_;
  std::optional<LineConverter> converter_;  // set while a paragraph is open
  std::vector<std::string> pending_;        // display lines the converter completed
  std::string first_prefix_;                // before the paragraph's first line (a list marker)
  std::string marker_;                      // an item's marker, until its first line
  bool first_line_ = true;
  bool open_line_ = false;   // the converter holds text of a line not yet ended
  bool separator_due_ = false;  // a cell after another: the separator before its text
  bool space_due_ = false;   // white space was met after text
  bool blank_due_ = false;   // a block ended: an empty line before the next text
  bool sent_any_ = false;
  int heading_ = 0;          // the level of the open heading, or 0
  std::size_t heading_width_ = 0;
  int preformatted_ = 0;     // depth of preformatted blocks
  int row_ = 0;              // depth of table rows
  bool cell_open_ = false;   // a cell of the row has been opened
  std::int64_t lines_ = 0;
};

}  // namespace ph
