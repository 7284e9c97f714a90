/*
 * Turns chunks of HTML into layout calls or into a document's title. libxml2 calls C functions,
 * which pass each event to a Handler; one handler drives DocumentLines, the other collects the
 * text of headings and titles. Both match an element's end to its start by their own bookkeeping,
 * a stack or a depth, so an element is counted even when nothing of it is shown. A handler that
 * has what it needs stops the parser and ignores further events, and Feed then returns false.
 */
#include "devices/archive/xhtml_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "devices/archive/xml_library.h"
#include "text/white_space.h"

namespace ph {
namespace {

// What an element is to the layout.
enum class Role {
  kInline,   // its text flows on (span, em, a that is a plain link ...)
  kBlock,    // p, div, section ...
  kHeading,
  kList,
  kOrderedList,
  kItem,
  kQuote,
  kPre,
  kRow,
  kCell,
  kBreak,
  kRule,
  kImage,
  kDropped,  // nothing of it is shown
};

struct ElementRole {
  std::string_view name;
  Role role;
};

// Names as the HTML parser reports them: lower case.
constexpr std::array<ElementRole, 53> kRoles = {{
    {"address", Role::kBlock},   {"article", Role::kBlock},    {"aside", Role::kBlock},
    {"blockquote", Role::kQuote}, {"body", Role::kBlock},      {"br", Role::kBreak},
    {"caption", Role::kBlock},   {"center", Role::kBlock},     {"dd", Role::kQuote},
    {"details", Role::kBlock},   {"dir", Role::kList},         {"div", Role::kBlock},
    {"dl", Role::kBlock},        {"dt", Role::kBlock},         {"fieldset", Role::kBlock},
    {"figcaption", Role::kBlock}, {"figure", Role::kBlock},    {"footer", Role::kBlock},
    {"form", Role::kBlock},      {"h1", Role::kHeading},       {"h2", Role::kHeading},
    {"h3", Role::kHeading},      {"h4", Role::kHeading},       {"h5", Role::kHeading},
    {"h6", Role::kHeading},      {"head", Role::kDropped},     {"header", Role::kBlock},
    {"hgroup", Role::kBlock},    {"hr", Role::kRule},          {"img", Role::kImage},
    {"legend", Role::kBlock},    {"li", Role::kItem},          {"listing", Role::kPre},
    {"main", Role::kBlock},      {"menu", Role::kList},        {"nav", Role::kBlock},
    {"noscript", Role::kDropped}, {"ol", Role::kOrderedList},  {"p", Role::kBlock},
    {"pre", Role::kPre},         {"script", Role::kDropped},   {"section", Role::kBlock},
    {"style", Role::kDropped},   {"summary", Role::kBlock},    {"svg", Role::kDropped},
    {"table", Role::kBlock},
    {"td", Role::kCell},         {"template", Role::kDropped}, {"th", Role::kCell},
    {"title", Role::kDropped},   {"tr", Role::kRow},           {"ul", Role::kList},
    {"xmp", Role::kPre},
}};

Role RoleOf(std::string_view name) {
  for (const ElementRole& r : kRoles)
    if (r.name == name) return r.role;
  // A name not in the table counts as inline, so the text of an unknown element flows on.
  return Role::kInline;
}

std::string_view View(const xmlChar* s) {
  return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
}

std::string_view Attribute(const xmlChar** attributes, std::string_view name) {
  if (attributes == nullptr) return {};
  for (const xmlChar** a = attributes; a[0] != nullptr; a += 2)
    if (View(a[0]) == name) return a[1] == nullptr ? std::string_view("") : View(a[1]);
  return {};
}

// Attribute gives an empty view both for a missing attribute and for one without a value, so
// presence needs its own test.
bool HasAttribute(const xmlChar** attributes, std::string_view name) {
  if (attributes == nullptr) return false;
  for (const xmlChar** a = attributes; a[0] != nullptr; a += 2)
    if (View(a[0]) == name) return true;
  return false;
}

bool IsHidden(const xmlChar** attributes) {
  if (HasAttribute(attributes, "hidden")) return true;
  std::string style(Attribute(attributes, "style"));
  // Without its spaces "display: none" matches the one spelling searched for.
  style.erase(std::remove(style.begin(), style.end(), ' '), style.end());
  return style.find("display:none") != std::string::npos;
}

bool IsNoteReference(const xmlChar** attributes) {
  return ListHoldsWord(Attribute(attributes, "epub:type"), "noteref") ||
         ListHoldsWord(Attribute(attributes, "role"), "doc-noteref") ||
         ListHoldsWord(Attribute(attributes, "class"), "footnote-ref");
}

bool IsBackLink(const xmlChar** attributes) {
  return ListHoldsWord(Attribute(attributes, "role"), "doc-backlink") ||
         ListHoldsWord(Attribute(attributes, "epub:type"), "backlink") ||
         ListHoldsWord(Attribute(attributes, "class"), "footnote-back");
}

void IgnoreError(void*, const char*, ...) {}
void IgnoreStructuredError(void*, xmlErrorPtr) {}

// The receiver of the parser's callbacks.
class Handler {
 public:
  virtual ~Handler() = default;
  virtual void Start(std::string_view name, const xmlChar** attributes) = 0;
  virtual void End() = 0;
  virtual void Characters(std::string_view text) = 0;
};

void OnStart(void* user, const xmlChar* name, const xmlChar** attributes) {
  // The cast must name Handler, the type whose address PushParser gave as user data; a void
  // pointer keeps no type to adjust by.
  static_cast<Handler*>(user)->Start(View(name), attributes);
}
void OnEnd(void* user, const xmlChar*) { static_cast<Handler*>(user)->End(); }
void OnCharacters(void* user, const xmlChar* text, int length) {
  static_cast<Handler*>(user)->Characters(
      std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length)));
}

// libxml2's HTML parser, fed in chunks. The encoding is UTF-8 unless a byte
// order mark says UTF-16 (the two an EPUB may use); without it the parser
// would take ISO 8859-1.
class PushParser {
 public:
  // The handler may still be under construction here, as it holds this parser as a member; only
  // its reference is kept, and no event comes before Feed.
  PushParser(const XmlLibrary& lib, Handler& handler) : lib_(lib), handler_(handler) {}
  ~PushParser() {
    if (context_ != nullptr) lib_.htmlFreeParserCtxt(context_);
  }
  PushParser(const PushParser&) = delete;
  PushParser& operator=(const PushParser&) = delete;

  void Feed(std::string_view bytes) {
    if (stopped_ || bytes.empty()) return;
    // The parser is created at the first chunk that holds bytes, because those choose the
    // encoding. When that fails, stopped_ is set and later chunks are ignored.
    if (context_ == nullptr && !Begin(bytes)) return;
    lib_.htmlParseChunk(context_, bytes.data(), static_cast<int>(bytes.size()), 0);
  }
  void Finish() {
    if (context_ != nullptr && !stopped_) lib_.htmlParseChunk(context_, nullptr, 0, 1);
  }
  // The handlers call this from inside a callback, while htmlParseChunk is still running on the
  // context, so the context is only stopped here and freed in the destructor.
  void Stop() {
    if (context_ != nullptr && !stopped_) lib_.xmlStopParser(context_);
    stopped_ = true;
  }

 private:
  bool Begin(std::string_view first) {
    xmlCharEncoding encoding = XML_CHAR_ENCODING_UTF8;
    if (first.size() >= 2 && first[0] == '\xFE' && first[1] == '\xFF') encoding = XML_CHAR_ENCODING_UTF16BE;
    if (first.size() >= 2 && first[0] == '\xFF' && first[1] == '\xFE') encoding = XML_CHAR_ENCODING_UTF16LE;
    htmlSAXHandler sax;
    // Callbacks left null are not called, so the parser reports elements, text and errors only.
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = OnStart;
    sax.endElement = OnEnd;
    sax.characters = OnCharacters;
    // White space and raw data blocks go the way of text, or a space that the parser calls
    // ignorable would be lost between words.
    sax.ignorableWhitespace = OnCharacters;
    sax.cdataBlock = OnCharacters;
    sax.warning = IgnoreError;
    sax.error = IgnoreError;
    sax.fatalError = IgnoreError;
    sax.serror = IgnoreStructuredError;
    // libxml2 looks at serror only when this marks the struct as SAX2.
    sax.initialized = XML_SAX2_MAGIC;
    // libxml2 copies the struct, so a local is enough. No bytes are given here; Feed passes the
    // first chunk right after.
    context_ = lib_.htmlCreatePushParserCtxt(&sax, &handler_, nullptr, 0, nullptr, encoding);
    if (context_ == nullptr) {
      stopped_ = true;
      return false;
    }
    // NOIMPLIED keeps the parser from adding html and body elements that the document lacks; NONET
    // keeps it off the network.
    lib_.htmlCtxtUseOptions(context_, HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                          HTML_PARSE_NOIMPLIED | HTML_PARSE_COMPACT);
    return true;
  }

  const XmlLibrary& lib_;
  Handler& handler_;
  htmlParserCtxtPtr context_ = nullptr;
  bool stopped_ = false;
};

std::string_view IdOf(const xmlChar** attributes) {
  std::string_view id = Attribute(attributes, "id");
  return id.empty() ? Attribute(attributes, "name") : id;  // <a name="..."> in older books
}

}  // namespace

// The reading of one document into the layout.
struct XhtmlReader::State final : Handler {
  // The parameter `from` has been moved from by the time `started` is set, hence this->from;
  // members are set in the order of their declaration, so `started` must stay below `from`.
  State(const XmlLibrary& lib, DocumentLines& out, std::string from, std::string until)
      : parser(lib, *this), out(out), from(std::move(from)), until(std::move(until)), started(this->from.empty()) {}

  // What the end of an element undoes.
  struct Open {
    Role role;
    bool sent;      // its opening went to the layout
    bool dropped;   // it began a dropped part
    bool note_ref;  // it is a footnote reference: "]" at its end
  };

  void Start(std::string_view name, const xmlChar** attributes) override {
    if (ended) return;
    std::string_view id = IdOf(attributes);
    if (!id.empty()) {
      // Tested before `from`, and only once the part has begun: an `until` met earlier is passed
      // over, and the same id for both starts the part rather than ending it. The element itself
      // is not opened, and no closings follow for those still open.
      if (!until.empty() && id == until && started) {
        ended = true;
        parser.Stop();
        return;
      }
      if (!started && id == from) started = true;
    }
    Role role = RoleOf(name);
    // Only the outermost dropped element counts. For a title inside head, head raises drop_depth
    // to 1, title leaves it there, title's end does nothing and head's end brings it back to 0.
    bool drop = drop_depth == 0 && (role == Role::kDropped || IsHidden(attributes) ||
                                    (name == "a" && IsBackLink(attributes)));
    if (drop) role = Role::kDropped;
    // An element opened before `from` was met is not sent, and its end will not be either: for a
    // div around the paragraph named by `from`, the layout sees only the paragraph open and close.
    Open open{role, started && drop_depth == 0 && !drop, drop, false};
    if (drop) ++drop_depth;
    if (open.sent) {
      open.note_ref = name == "a" && IsNoteReference(attributes);
      Send(open, name, attributes);
    }
    stack.push_back(open);
  }

  void Send(const Open& open, std::string_view name, const xmlChar** attributes) {
    switch (open.role) {
      case Role::kBlock: out.OpenBlock(); break;
      // Only h1 to h6 have this role, so the second character is the level: "h3" gives 3.
      case Role::kHeading: out.OpenHeading(name[1] - '0'); break;
      case Role::kList: out.OpenList(false); break;
      case Role::kOrderedList: out.OpenList(true); break;
      case Role::kItem: out.OpenItem(); break;
      case Role::kQuote: out.OpenQuote(); break;
      case Role::kPre: out.OpenPreformatted(); break;
      case Role::kRow: out.OpenRow(); break;
      case Role::kCell: out.OpenCell(); break;
      case Role::kBreak: out.LineBreak(); break;
      case Role::kRule: out.Rule(); break;
      case Role::kImage:
        if (std::string_view alt = Attribute(attributes, "alt"); !alt.empty()) out.Text(std::string("[").append(alt) + "]");
        break;
      case Role::kInline:
        if (open.note_ref) out.Text("[");
        break;
      case Role::kDropped: break;
    }
  }

  void End() override {
    if (ended || stack.empty()) return;
    Open open = stack.back();
    stack.pop_back();
    if (open.dropped) --drop_depth;
    if (!open.sent) return;
    switch (open.role) {
      case Role::kBlock: out.CloseBlock(); break;
      case Role::kHeading: out.CloseHeading(); break;
      case Role::kList:
      case Role::kOrderedList: out.CloseList(); break;
      case Role::kItem: out.CloseItem(); break;
      case Role::kQuote: out.CloseQuote(); break;
      case Role::kPre: out.ClosePreformatted(); break;
      case Role::kRow: out.CloseRow(); break;
      case Role::kInline:
        if (open.note_ref) out.Text("]");
        break;
      // Breaks, rules, images and cells have no closing call.
      default: break;
    }
  }

  void Characters(std::string_view text) override {
    if (!ended && started && drop_depth == 0) out.Text(text);
  }

  PushParser parser;
  DocumentLines& out;
  std::string from, until;
  bool started;
  bool ended = false;
  int drop_depth = 0;
  std::vector<Open> stack;
};

std::unique_ptr<XhtmlReader> XhtmlReader::Make(DocumentLines& out, std::string from, std::string until) {
  const XmlLibrary* lib = XmlLibrary::Get();
  if (lib == nullptr) return nullptr;
  return std::unique_ptr<XhtmlReader>(
      new XhtmlReader(std::make_unique<State>(*lib, out, std::move(from), std::move(until))));
}

XhtmlReader::XhtmlReader(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here, where State is complete, as unique_ptr needs to delete it.
XhtmlReader::~XhtmlReader() = default;

bool XhtmlReader::Feed(std::string_view bytes) {
  state_->parser.Feed(bytes);
  return !state_->ended;
}

void XhtmlReader::Finish() { state_->parser.Finish(); }

bool XhtmlReader::Started() const { return state_->started; }

// The first heading's text, else the title's.
struct XhtmlTitle::State final : Handler {
  explicit State(const XmlLibrary& lib) : parser(lib, *this) {}

  void Start(std::string_view name, const xmlChar**) override {
    if (done) return;
    ++depth;
    // A heading or title inside the one being collected does not begin anew; its text joins the
    // outer one.
    if (collecting == 0 && (RoleOf(name) == Role::kHeading || name == "title")) {
      collecting = depth;
      in_heading = name != "title";
      text.clear();
    }
  }
  void End() override {
    if (done) return;
    if (collecting == depth) {
      collecting = 0;
      // A heading without text, such as one holding only an image, is passed over and the next one
      // is tried. The first title with text is kept and reading goes on, as a later heading takes
      // precedence.
      if (in_heading && !Collapsed().empty()) {
        heading = Collapsed();
        done = true;
        parser.Stop();
      } else if (!in_heading && title.empty()) {
        title = Collapsed();
      }
    }
    // Lowered after the comparison, which needs the depth that Start gave this element: with html
    // 1, body 2 and h1 3, collecting is 3 and matches when h1 ends.
    --depth;
  }
  void Characters(std::string_view part) override {
    if (!done && collecting != 0) text.append(part);
  }
  std::string Collapsed() const { return CollapsedSpaces(text); }

  PushParser parser;
  int depth = 0;
  int collecting = 0;  // the depth of the element whose text is collected
  bool in_heading = false;
  bool done = false;
  std::string text, title, heading;
};

std::unique_ptr<XhtmlTitle> XhtmlTitle::Make() {
  const XmlLibrary* lib = XmlLibrary::Get();
  if (lib == nullptr) return nullptr;
  return std::unique_ptr<XhtmlTitle>(new XhtmlTitle(std::make_unique<State>(*lib)));
}

XhtmlTitle::XhtmlTitle(std::unique_ptr<State> state) : state_(std::move(state)) {}
XhtmlTitle::~XhtmlTitle() = default;

bool XhtmlTitle::Feed(std::string_view bytes) {
  state_->parser.Feed(bytes);
  return !state_->done;
}

std::string XhtmlTitle::Finish() {
  // Text still held by the parser may complete the heading or title, so the parser is finished
  // before either is read.
  if (!state_->done) state_->parser.Finish();
  return state_->heading.empty() ? state_->title : state_->heading;
}

}  // namespace ph
