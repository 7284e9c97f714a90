// libxml2, loaded when the program first opens an EPUB instead of at
// start-up: Debian's build links ICU, whose loading would cost every run.
// Its parsers are fed in chunks with callbacks, so that no tree of a
// document is ever built: the XML parser for the small files that describe
// a book, the HTML parser for the chapters.
#pragma once

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace ph {

#define PH_XML_FUNCTIONS(X)                                                                                  \
  X(xmlInitParser) X(xmlSetGenericErrorFunc) X(xmlSetStructuredErrorFunc) X(xmlStopParser)                   \
  X(htmlCreatePushParserCtxt) X(htmlCtxtUseOptions) X(htmlParseChunk) X(htmlFreeParserCtxt)                  \
  X(xmlCreatePushParserCtxt) X(xmlCtxtUseOptions) X(xmlParseChunk) X(xmlFreeParserCtxt) X(xmlFreeDoc)

struct XmlLibrary {
  // The library the Debian package libxml2 installs.
  static constexpr const char* kName = "libxml2.so.2";

  // The library with all of its functions above, loaded at the first call
  // and kept for the rest of the run, its own reports to standard error
  // silenced (they would land on the reader's screen); nullptr when it
  // cannot be loaded.
  static const XmlLibrary* Get();

#define PH_XML_MEMBER(function) decltype(&::function) function = nullptr;
  PH_XML_FUNCTIONS(PH_XML_MEMBER)
#undef PH_XML_MEMBER

  template <typename Visit>
  void ForEachFunction(Visit visit) {
#define PH_XML_VISIT(function) visit(#function, function);
    PH_XML_FUNCTIONS(PH_XML_VISIT)
#undef PH_XML_VISIT
  }
};

}  // namespace ph
