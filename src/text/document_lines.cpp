/*
 * Turns the document's events into finished display lines. Text cuts its input into words, or into
 * whole lines when preformatted, and Put hands them to the open paragraph's converter; what that
 * completes collects in pending_, Emit adds indent, marker or centring, and Send passes it to the
 * sink. The empty line between blocks is only noted in blank_due_ and sent once something follows.
 * Methods that change levels_ end the paragraph first, because its wrap width and indent come from
 * there.
 */
#include "text/document_lines.h"

#include <algorithm>

#include "text/white_space.h"

namespace ph {
namespace {

constexpr std::size_t kQuoteIndent = 4;
constexpr std::size_t kMaxIndent = 60;  // deeper levels stay here, 20 columns of text
constexpr std::size_t kRuleWidth = 40;
constexpr char kDoubleRule = '\xCD';  // code page 437 box drawing
constexpr char kSingleRule = '\xC4';
constexpr std::string_view kCellSeparator = " | ";

std::string Centred(std::string_view line) {
  std::size_t pad = line.size() < kDisplayWidth ? (kDisplayWidth - line.size()) / 2 : 0;
  return std::string(pad, ' ').append(line);
}

}  // namespace

void DocumentLines::OpenHeading(int level) {
  // Inside a table row a heading is ignored, so its words stay on the row's line.
  if (row_ > 0) return;
  EndParagraph();
  heading_ = std::clamp(level, 1, 6);
  heading_width_ = 0;
}

void DocumentLines::CloseHeading() {
  if (row_ > 0 || heading_ == 0) return;
  EndParagraph();
  // EndParagraph has to run while heading_ is still set: it sends the last line centred and brings
  // heading_width_ up to the widest line, which the underline matches.
  if (heading_ <= 2 && heading_width_ > 0)
    Send(Centred(std::string(heading_width_, heading_ == 1 ? kDoubleRule : kSingleRule)));
  heading_ = 0;
  EndBlock();
}

void DocumentLines::OpenList(bool ordered) {
  EndParagraph(false);
  levels_.push_back({Level::Kind::kList, ordered, 0, Indent()});
}

void DocumentLines::CloseList() {
  EndParagraph(false);
  // An item still open goes first, so that the list under it can be popped.
  if (!levels_.empty() && levels_.back().kind == Level::Kind::kItem) levels_.pop_back();
  if (!levels_.empty() && levels_.back().kind == Level::Kind::kList) levels_.pop_back();
  EndBlock();
}

void DocumentLines::OpenItem() {
  EndParagraph(false);
  std::string marker = "- ";
  if (!levels_.empty() && levels_.back().kind == Level::Kind::kList) {
    Level& list = levels_.back();
    ++list.number;
    if (list.ordered) marker = std::to_string(list.number) + ". ";
  }
  marker_ += marker;  // an item whose first thing is a list shows both markers on one line
  // The third item of an ordered list at indent 0 has the marker "3. " and indent 3. `list` refers
  // into levels_ and must not be used after this push.
  levels_.push_back({Level::Kind::kItem, false, 0, std::min(Indent() + marker.size(), kMaxIndent)});
}

void DocumentLines::CloseItem() {
  EndParagraph(false);
  if (!levels_.empty() && levels_.back().kind == Level::Kind::kItem) levels_.pop_back();
  // An item without text sends nothing, and its marker must not reach the next paragraph.
  marker_.clear();
}

void DocumentLines::OpenQuote() {
  EndParagraph();
  levels_.push_back({Level::Kind::kQuote, false, 0, std::min(Indent() + kQuoteIndent, kMaxIndent)});
}

void DocumentLines::CloseQuote() {
  EndParagraph();
  if (!levels_.empty() && levels_.back().kind == Level::Kind::kQuote) levels_.pop_back();
  EndBlock();
}

void DocumentLines::OpenPreformatted() {
  EndParagraph();
  ++preformatted_;
}

void DocumentLines::ClosePreformatted() {
  EndParagraph();
  if (preformatted_ > 0) --preformatted_;
  EndBlock();
}

void DocumentLines::OpenRow() {
  EndParagraph(false);
  ++row_;
  cell_open_ = false;
}

void DocumentLines::CloseRow() {
  EndParagraph(false);
  if (row_ > 0) --row_;
}

void DocumentLines::OpenCell() {
  // Only noted here; Text writes it before the next word, so the cells a, empty, c give "a | c".
  if (cell_open_) separator_due_ = true;
  cell_open_ = true;
}

void DocumentLines::Rule() {
  EndParagraph();
  // The rule's line bypasses StartParagraph, so the empty line due is sent here.
  if (blank_due_ && sent_any_) Send("");
  blank_due_ = false;
  Send(Centred(std::string(kRuleWidth, kSingleRule)));
  EndBlock();
}

void DocumentLines::LineBreak() {
  if (row_ > 0) {
    space_due_ = converter_.has_value();
    return;
  }
  if (!converter_) StartParagraph();
  converter_->EndLine(pending_);
  Emit(pending_);
  open_line_ = false;
  space_due_ = false;
}

void DocumentLines::Text(std::string_view utf8) {
  if (preformatted_ > 0) {
    while (!utf8.empty()) {
      std::size_t end = utf8.find('\n');
      std::string_view piece = utf8.substr(0, end);
      // A CR is also dropped at the end of the given text, so a CR LF split over two calls leaves
      // none.
      if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
      if (!piece.empty()) {
        if (!converter_) StartParagraph();
        Put(piece);
      }
      if (end == std::string_view::npos) break;
      if (!converter_) StartParagraph();
      converter_->EndLine(pending_);
      Emit(pending_);
      open_line_ = false;
      utf8.remove_prefix(end + 1);
    }
    return;
  }
  std::size_t i = 0;
  while (i < utf8.size()) {
    if (IsWhiteSpace(utf8[i])) {
      while (i < utf8.size() && IsWhiteSpace(utf8[i])) ++i;
      // Noted, not written, so white space at either end of a line vanishes, yet "a " and "b" from
      // two calls still give "a b".
      if (converter_ && open_line_) space_due_ = true;
      continue;
    }
    std::size_t start = i;
    while (i < utf8.size() && !IsWhiteSpace(utf8[i])) ++i;
    if (!converter_) StartParagraph();
    if (separator_due_) {
      if (open_line_) Put(kCellSeparator);
      separator_due_ = false;
      space_due_ = false;
    }
    if (space_due_ && open_line_) Put(" ");
    space_due_ = false;
    Put(utf8.substr(start, i - start));
  }
}

void DocumentLines::StartParagraph() {
  if (blank_due_ && sent_any_) Send("");
  blank_due_ = false;
  std::size_t indent = heading_ > 0 ? 0 : Indent();
  std::size_t marker = std::min(marker_.size(), indent);
  // The marker ends where the text begins: "1. " directly inside "- " gives "- 1. " at indent 5,
  // and the next item of that inner list gets "  2. ".
  first_prefix_ = std::string(indent - marker, ' ') + marker_.substr(marker_.size() - marker);
  marker_.clear();
  converter_.emplace(true, stats_, kDisplayWidth - indent);
  first_line_ = true;
  open_line_ = false;
  space_due_ = false;
}

void DocumentLines::EndParagraph(bool then_blank) {
  separator_due_ = false;
  if (!converter_) return;
  if (open_line_) converter_->EndLine(pending_);
  Emit(pending_);
  converter_.reset();
  space_due_ = false;
  open_line_ = false;
  // Never cleared here: an empty line already due stays due when `then_blank` is false.
  if (then_blank) blank_due_ = true;
}

void DocumentLines::EndBlock() {
  EndParagraph();
  if (sent_any_) blank_due_ = true;
}

void DocumentLines::Put(std::string_view piece) {
  open_line_ = true;
  converter_->Add(piece, pending_);
  if (!pending_.empty()) Emit(pending_);
}

void DocumentLines::Emit(std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (heading_ > 0) {
      heading_width_ = std::max(heading_width_, line.size());
      Send(Centred(line));
    } else if (first_line_) {
      Send(first_prefix_ + line);
    } else {
      Send(std::string(Indent(), ' ') + line);
    }
    first_line_ = false;
  }
  lines.clear();
}

void DocumentLines::Send(std::string_view line) {
  while (!line.empty() && line.back() == ' ') line.remove_suffix(1);
  sink_(line);
  ++lines_;
  sent_any_ = true;
}

}  // namespace ph
