// XHTML (or HTML) read by libxml2's HTML parser in chunks, with callbacks
// instead of a tree, into the layout of text/document_lines.h. The parser
// recovers from malformed markup, so a damaged document gives what can be
// read of it. Dropped: head, script, style and hidden elements; an image is
// its "[alt]" text; a footnote reference "[1]"; a footnote's link back to
// its reference is left out; other links are their text.
//
// A part of a document can be read: from the element whose id is `from`
// (empty: the start) up to the element whose id is `until` (empty: the end).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "text/document_lines.h"

namespace ph {

class XhtmlReader {
 public:
  // Null when libxml2 cannot be loaded.
  static std::unique_ptr<XhtmlReader> Make(DocumentLines& out, std::string from, std::string until);
  ~XhtmlReader();
  XhtmlReader(const XhtmlReader&) = delete;
  XhtmlReader& operator=(const XhtmlReader&) = delete;

  // Bytes of the document in chunks of any size. False once the part has
  // ended (the element named `until` was met): more bytes are not needed.
  bool Feed(std::string_view bytes);
  // The document has ended. Does not end `out`: a part may go on in the
  // next document.
  void Finish();
  // The element named `from` was met (always true when `from` is empty).
  bool Started() const;

  struct State;

 private:
  explicit XhtmlReader(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The name a document gives itself: its first heading, else its <title>,
// white space collapsed, UTF-8; empty when it has neither. Reads only as
// far as the first heading.
class XhtmlTitle {
 public:
  static std::unique_ptr<XhtmlTitle> Make();
  ~XhtmlTitle();
  XhtmlTitle(const XhtmlTitle&) = delete;
  XhtmlTitle& operator=(const XhtmlTitle&) = delete;
  // False once the title is known.
  bool Feed(std::string_view bytes);
  std::string Finish();

  struct State;

 private:
  explicit XhtmlTitle(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace ph
