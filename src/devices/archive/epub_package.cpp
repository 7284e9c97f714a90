/*
 * Reads the XML files that describe an EPUB: the container gives the package file's path, the
 * package gives metadata, manifest and spine, and the navigation document or NCX gives the table
 * of contents. The readers share Pull, which turns parser callbacks into a queue of nodes taken
 * one by one, and they tell top-level elements from nested ones by depth. References go through
 * ResolveHref, which yields paths from the zip's root, or an empty path for a target that is not
 * in the zip. Each result feeds the next step, as the path of a file is the base for the
 * references inside it.
 */
#include "devices/archive/epub_package.h"

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>
#include <unordered_map>

#include "devices/archive/xml_library.h"
#include "text/white_space.h"

namespace ph::epub {
namespace {

constexpr std::string_view kDublinCore = "http://purl.org/dc/elements/1.1/";
constexpr std::string_view kOpsNamespace = "http://www.idpf.org/2007/ops";
constexpr std::string_view kPackageMediaType = "application/oebps-package+xml";
constexpr std::string_view kNcxMediaType = "application/x-dtbncx+xml";
constexpr std::array<std::string_view, 4> kItemAttributes = {"id", "href", "media-type", "properties"};
// Algorithms that only scramble embedded fonts. EncryptedMembers leaves such files out, as the
// text can be read without them.
constexpr std::string_view kFontObfuscations[] = {"http://www.idpf.org/2008/embedding",
                                                  "http://ns.adobe.com/pdf/enc#RC"};

// The nodes of an XML document in memory, one at a time, as a pull parser
// gives them: libxml2's SAX2 parser is fed a chunk at a time and its events
// wait in a queue, so no tree is built and memory stays bounded. Entities
// are not substituted and nothing is fetched from the network. An element
// with no content at all is one start node marked empty, with no end node.
class Pull {
 public:
  // The XML is viewed and not copied, so its bytes must outlive this object. On either failure
  // `context_` stays null; Fill then feeds nothing, and Next returns false with the reason in
  // Error.
  explicit Pull(std::string_view xml) : lib_(XmlLibrary::Get()), xml_(xml) {
    if (lib_ == nullptr) {
      error_ = "the XML library (libxml2) cannot be loaded";
      return;
    }
    xmlSAXHandler sax{};
    // Without this mark libxml2 does not call the namespace-aware element handlers set below.
    sax.initialized = XML_SAX2_MAGIC;
    sax.startElementNs = OnStart;
    sax.endElementNs = OnEnd;
    sax.characters = OnText;
    sax.ignorableWhitespace = OnText;
    sax.cdataBlock = OnText;
    sax.serror = OnError;
    // The callbacks get `this` back as their data, so the object must stay at its address while
    // the parser lives; a copy would share the parser and free it twice.
    context_ = lib_->xmlCreatePushParserCtxt(&sax, this, nullptr, 0, nullptr);
    if (context_ == nullptr) {
      error_ = "not XML";
      return;
    }
    lib_->xmlCtxtUseOptions(context_, XML_PARSE_NONET);
  }
  ~Pull() {
    if (context_ == nullptr) return;
    // Entities declared in the document are kept in a document of the
    // parser's own, which it leaves to its user to free.
    if (context_->myDoc != nullptr) lib_->xmlFreeDoc(context_->myDoc);
    lib_->xmlFreeParserCtxt(context_);
  }
  Pull(const Pull&) = delete;
  Pull& operator=(const Pull&) = delete;

  // The next node; false at the end of the document or at an error.
  bool Next() {
    if (!Fill(1)) return false;
    node_ = std::move(queue_.front());
    queue_.pop_front();
    // Looks one node ahead for an element that ends at once. Its end has the same depth and is
    // dropped here, so a caller must test IsEmpty before it waits for an end.
    if (node_.kind == Kind::kStart && Fill(1) && queue_.front().kind == Kind::kEnd &&
        queue_.front().depth == node_.depth) {
      node_.empty = true;
      queue_.pop_front();
    }
    // An error met while looking ahead stops the reading too; nodes still queued are then not
    // handed out.
    return error_.empty();
  }
  bool IsStart() const { return node_.kind == Kind::kStart; }
  bool IsEnd() const { return node_.kind == Kind::kEnd; }
  bool IsEmpty() const { return node_.empty; }
  bool IsText() const { return node_.kind == Kind::kText; }
  int Depth() const { return node_.depth; }
  std::string_view Name() const { return node_.name; }
  std::string_view Namespace() const { return node_.ns; }
  std::string_view Value() const { return node_.text; }
  // The attribute of this element with local name `name` (and namespace
  // `ns` when given), or "".
  std::string Attribute(std::string_view name, std::string_view ns = {}) const {
    // An absent attribute and an empty one give the same result. Without `ns` the first with that
    // local name is taken, whatever its namespace.
    for (const Attr& a : node_.attributes)
      if (a.name == name && (ns.empty() || a.ns == ns)) return a.value;
    return "";
  }
  // The attributes of this element named `names` (local names, any
  // namespace); "" for each that it lacks.
  template <std::size_t N>
  std::array<std::string, N> Attributes(const std::array<std::string_view, N>& names) const {
    std::array<std::string, N> values;
    std::array<bool, N> seen{};
    for (const Attr& a : node_.attributes) {
      // `k` is N for an attribute that was not asked for.
      const auto k = static_cast<std::size_t>(std::find(names.begin(), names.end(), a.name) - names.begin());
      if (k < N && !seen[k]) values[k] = a.value, seen[k] = true;  // the first of a name counts
    }
    return values;
  }
  // The text inside the element just started, with white space collapsed;
  // leaves the reader on its end.
  std::string ReadText() {
    std::string text;
    // No end node follows an empty element, so the loop below would run on into its siblings.
    if (IsEmpty()) return text;
    const int depth = Depth();
    // Text of nested elements is gathered as well; only an end at the element's own depth stops
    // the loop.
    while (Next() && !(IsEnd() && Depth() == depth)) {
      if (IsText()) text.append(Value());
    }
    return CollapsedSpaces(text);
  }
  const std::string& Error() const { return error_; }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  enum class Kind { kStart, kEnd, kText };
  // Names are the parser's own, kept until it is freed.
  struct Attr {
    std::string_view name, ns;
    std::string value;
  };
  struct Node {
    Kind kind = Kind::kEnd;
    int depth = 0;
    bool empty = false;
    std::string_view name, ns;
    std::string text;
    std::vector<Attr> attributes;
  };

  // Feeds the parser until `count` nodes wait or the document has ended:
  // false when fewer wait.
  bool Fill(std::size_t count) {
    // One chunk can yield many nodes or none, hence the loop. `ended_` is worked out before the
    // call because the parser has to be told which chunk is the last.
    while (queue_.size() < count && context_ != nullptr && !ended_ && error_.empty()) {
      const std::size_t size = std::min(kChunk, xml_.size() - fed_);
      ended_ = fed_ + size == xml_.size();
      lib_->xmlParseChunk(context_, xml_.data() + fed_, static_cast<int>(size), ended_ ? 1 : 0);
      fed_ += size;
    }
    return queue_.size() >= count;
  }

  static std::string_view View(const xmlChar* s) {
    return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
  }
  // The parser writes an '&' of an attribute as "&#38;" when it does not
  // substitute entities; a reference to any other entity stays as written.
  static std::string AttributeValue(const xmlChar* begin, const xmlChar* end) {
    // The value is not null-terminated in the parser's buffer, so its length comes from the two
    // pointers. The search goes on after the '&' just written, so that nothing is decoded twice:
    // "&#38;#38;" becomes "&#38;" and stays so.
    std::string value(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    for (std::size_t at = 0; (at = value.find("&#38;", at)) != std::string::npos; ++at) value.replace(at, 5, "&");
    return value;
  }
  static void OnStart(void* self, const xmlChar* name, const xmlChar*, const xmlChar* ns, int, const xmlChar**,
                      int attribute_count, int, const xmlChar** attributes) {
    Pull& pull = *static_cast<Pull*>(self);
    // A start takes the depth before raising it and an end takes it after lowering it, so the two
    // match. For a root with one child that holds text, the depths are root 0, child 1, text 2,
    // child's end 1, root's end 0.
    Node node{Kind::kStart, pull.depth_++, false, View(name), View(ns), {}, {}};
    node.attributes.reserve(static_cast<std::size_t>(attribute_count));
    for (int i = 0; i < attribute_count; ++i) {
      const xmlChar** a = attributes + 5 * i;  // local name, prefix, namespace, value, its end
      node.attributes.push_back({View(a[0]), View(a[2]), AttributeValue(a[3], a[4])});
    }
    pull.queue_.push_back(std::move(node));
  }
  static void OnEnd(void* self, const xmlChar* name, const xmlChar*, const xmlChar* ns) {
    Pull& pull = *static_cast<Pull*>(self);
    pull.queue_.push_back({Kind::kEnd, --pull.depth_, false, View(name), View(ns), {}, {}});
  }
  static void OnText(void* self, const xmlChar* text, int length) {
    Pull& pull = *static_cast<Pull*>(self);
    const std::string_view piece(reinterpret_cast<const char*>(text), static_cast<std::size_t>(length));
    // The parser may deliver one run of text in pieces, which are joined while the last is still
    // queued. A run cut by a chunk's end can still arrive as two nodes, so whoever reads text must
    // append.
    if (!pull.queue_.empty() && pull.queue_.back().kind == Kind::kText) {
      pull.queue_.back().text.append(piece);
      return;
    }
    pull.queue_.push_back({Kind::kText, pull.depth_, false, {}, {}, std::string(piece), {}});
  }
  static void OnError(void* self, xmlErrorPtr error) {
    Pull& pull = *static_cast<Pull*>(self);
    // Keeps the first error, since later ones often follow from it, and lets warnings pass.
    if (!pull.error_.empty() || error == nullptr || error->level < XML_ERR_ERROR) return;
    std::string message = error->message != nullptr ? error->message : "not well-formed XML";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    pull.error_ = "line " + std::to_string(error->line) + ": " + message;
  }

  const XmlLibrary* lib_;
  std::string_view xml_;
  xmlParserCtxtPtr context_ = nullptr;
  std::size_t fed_ = 0;
  bool ended_ = false;
  int depth_ = 0;
  std::deque<Node> queue_;
  Node node_;
  std::string error_;
};

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string PercentDecoded(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    int high = 0, low = 0;
    // A '%' without two hex digits after it stays as written. "a%20b" gives "a b", from 2 * 16 + 0
    // = 32, while "100%" is unchanged.
    if (s[i] == '%' && i + 2 < s.size() && (high = HexValue(s[i + 1])) >= 0 && (low = HexValue(s[i + 2])) >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

bool HasScheme(std::string_view href) {
  std::size_t colon = href.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  // A colon counts only before the first '/', '?' or '#': "mailto:x" has a scheme,
  // "text/a:b.xhtml" has none.
  return href.substr(0, colon).find_first_of("/?#") == std::string_view::npos;
}

// A path with no empty, "." or ".." step, which folding leaves as it is.
bool IsPlainPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.back() == '/' || path.find("//") != std::string_view::npos)
    return false;
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = std::min(path.find('/', start), path.size());
    std::string_view step = path.substr(start, end - start);
    // Compares whole steps, so a name such as "..a" is still plain.
    if (step == "." || step == "..") return false;
    start = end + 1;
  }
  return true;
}

// Whether the error of a read names a reason; an empty one reads better as
// what was being looked for.
bool Fail(const Pull& pull, std::string& error, std::string_view otherwise) {
  error = pull.Error().empty() ? std::string(otherwise) : pull.Error();
  return false;
}

}  // namespace

// An empty `path` is the sign that the target is not in the zip; `fragment` may be set even then,
// so callers test the path. `base` and `href` must not be views of `path` or `fragment`, which are
// cleared first.
void ResolveHref(std::string_view base, std::string_view href, std::string& path, std::string& fragment) {
  path.clear();
  fragment.clear();
  if (HasScheme(href)) return;
  std::size_t hash = href.find('#');
  // Splits at '#' and '?' before decoding, so that "%23" can stand for a '#' within a file name.
  if (hash != std::string_view::npos) {
    fragment = PercentDecoded(href.substr(hash + 1));
    href = href.substr(0, hash);
  }
  if (std::size_t query = href.find('?'); query != std::string_view::npos) href = href.substr(0, query);
  std::string joined;
  // A leading '/' means the zip's root, so the directory of `base` is left out; the folding below
  // drops the slash.
  if (href.empty() || href[0] != '/') {
    std::size_t slash = base.rfind('/');
    if (slash != std::string_view::npos) joined.assign(base.substr(0, slash + 1));
    if (href.empty()) joined.assign(base);  // "#id": the same document
  }
  joined += PercentDecoded(href);
  if (IsPlainPath(joined)) {
    path = std::move(joined);
    return;
  }
  // Folds after decoding, so that encoded dots count as steps too. From base "OEBPS/nav.xhtml",
  // "../Text/ch%201.xhtml#s2" is joined as "OEBPS/../Text/ch 1.xhtml"; ".." removes "OEBPS", which
  // leaves "Text/ch 1.xhtml" with the fragment "s2".
  std::vector<std::string> parts;
  std::size_t i = 0;
  while (i <= joined.size()) {
    std::size_t end = joined.find('/', i);
    if (end == std::string::npos) end = joined.size();
    std::string part = joined.substr(i, end - i);
    if (part == "..") {
      if (parts.empty()) return;  // outside the zip
      parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = end + 1;
  }
  for (const std::string& part : parts) path += (path.empty() ? "" : "/") + part;
}

// Takes the first rootfile that has the package media type and stops reading there. Without one,
// the first rootfile that has a path at all is used, once the whole file has been read without
// error.
bool ReadContainer(std::string_view xml, std::string& package_path, std::string& error) {
  Pull pull(xml);
  std::string first;
  while (pull.Next()) {
    if (!pull.IsStart() || pull.Name() != "rootfile") continue;
    std::string path = pull.Attribute("full-path");
    if (path.empty()) continue;
    std::string type = pull.Attribute("media-type");
    if (type == kPackageMediaType) {
      std::string fragment;
      ResolveHref("", path, package_path, fragment);
      return !package_path.empty() || Fail(pull, error, "its package file is outside the book");
    }
    if (first.empty()) first = path;
  }
  if (!pull.Error().empty()) return Fail(pull, error, "");
  if (first.empty()) return Fail(pull, error, "names no package file");
  std::string fragment;
  ResolveHref("", first, package_path, fragment);
  return !package_path.empty() || Fail(pull, error, "its package file is outside the book");
}

// `package` must come in empty, as its fields are set only while empty and its lists are appended
// to. Spine ids are collected first and looked up after the last node, so the manifest may stand
// before or after the spine.
bool ReadPackage(std::string_view xml, const std::string& package_path, Package& package, std::string& error) {
  Pull pull(xml);
  std::vector<std::string> spine_ids;
  std::string toc_id;
  bool saw_package = false;
  while (pull.Next()) {
    if (!pull.IsStart()) continue;
    std::string_view name = pull.Name();
    if (name == "package") {
      saw_package = true;
    } else if (pull.Namespace() == kDublinCore) {
      // The first non-empty value of each field counts: an empty title leaves the field open for
      // the next one. Matching by namespace makes the prefix used in the file irrelevant.
      std::string* field = name == "title" && package.title.empty()           ? &package.title
                           : name == "publisher" && package.publisher.empty() ? &package.publisher
                           : name == "date" && package.date.empty()           ? &package.date
                                                                              : nullptr;
      if (field != nullptr) {
        *field = pull.ReadText();
      } else if (name == "creator") {
        if (std::string creator = pull.ReadText(); !creator.empty()) package.creators.push_back(creator);
      }
    } else if (name == "item") {
      auto [id, href, media_type, properties] = pull.Attributes(kItemAttributes);
      Package::Item item{std::move(id), "", std::move(media_type), std::move(properties)};
      std::string fragment;
      ResolveHref(package_path, href, item.path, fragment);
      package.manifest.push_back(std::move(item));
    } else if (name == "spine") {
      toc_id = pull.Attribute("toc");
    } else if (name == "itemref") {
      spine_ids.push_back(pull.Attribute("idref"));
    }
  }
  if (!pull.Error().empty()) return Fail(pull, error, "");
  if (!saw_package) return Fail(pull, error, "it is not a package file");
  // Keys and pointers refer into `package.manifest`, which must not grow or be reordered while
  // this map is in use.
  std::unordered_map<std::string_view, const Package::Item*> items;
  for (const Package::Item& item : package.manifest)
    if (!item.path.empty()) items.emplace(item.id, &item);  // the first of an id counts
  auto item_of = [&](const std::string& id) -> const Package::Item* {
    auto at = items.find(id);
    return at == items.end() ? nullptr : at->second;
  };
  // Keeps the spine's order and its repeats. One unknown id fails the whole package, so no
  // document goes missing from the text unnoticed.
  for (const std::string& id : spine_ids) {
    const Package::Item* item = item_of(id);
    if (item == nullptr) {
      error = "its spine names \"" + id + "\", which the manifest lacks";
      return false;
    }
    package.spine.push_back(item->path);
  }
  if (package.spine.empty()) return Fail(pull, error, "its spine is empty");
  for (const Package::Item& item : package.manifest) {
    // The properties are a list of words, so "nav" is looked for among them. An item whose path
    // could not be resolved leaves the field empty, and the search goes on.
    if (package.nav_path.empty() && ListHoldsWord(item.properties, "nav")) package.nav_path = item.path;
  }
  if (const Package::Item* ncx = item_of(toc_id)) package.ncx_path = ncx->path;
  // Only when the spine's toc attribute led to no item is the NCX found by its media type.
  for (const Package::Item& item : package.manifest) {
    if (package.ncx_path.empty() && item.media_type == kNcxMediaType) package.ncx_path = item.path;
  }
  return true;
}

bool ReadNavigation(std::string_view xhtml, const std::string& nav_path, std::vector<TocEntry>& entries) {
  entries.clear();
  Pull pull(xhtml);
  // Depth of the element being read inside, or -1 while outside it. With nav at 2, its list is at
  // 3, the items at 4 and their labels at 5; a nested list starts at 5, so its items at 6 make no
  // entries.
  int nav_depth = -1, list_depth = -1, item_depth = -1;
  bool labelled = false;
  while (pull.Next()) {
    const int depth = pull.Depth();
    if (pull.IsEnd()) {
      // A nested list ends deeper, so only the end of the outer one stops the reading.
      if (depth == list_depth) break;  // the end of the top-level list
      if (depth == item_depth) item_depth = -1;
      continue;
    }
    if (!pull.IsStart()) continue;
    std::string_view name = pull.Name();
    if (nav_depth < 0) {
      if (name == "nav" && ListHoldsWord(pull.Attribute("type", kOpsNamespace), "toc")) nav_depth = depth;
      continue;
    }
    if (list_depth < 0) {
      if (name == "ol" && !pull.IsEmpty()) list_depth = depth;
      continue;
    }
    if (name == "li" && depth == list_depth + 1) {
      entries.push_back({});
      item_depth = depth;
      labelled = false;
      if (pull.IsEmpty()) item_depth = -1;
      continue;
    }
    if (item_depth < 0 || (name != "a" && name != "span")) continue;
    TocEntry& entry = entries.back();
    // Takes the first link with a usable target, at whatever depth. A heading that is only a span,
    // with a list below it, so gets the target of the first link in that list.
    if (entry.path.empty()) {
      if (std::string href = pull.Attribute("href"); !href.empty())
        ResolveHref(nav_path, href, entry.path, entry.fragment);
    }
    // Only a direct child of the item names it, and only the first one; links of nested items lie
    // deeper and leave the name alone.
    if (!labelled && depth == item_depth + 1) {
      labelled = true;
      entry.name = pull.ReadText();
    }
  }
  // An entry without a target has no place in the spine. When none is left the result is false, as
  // for a file with no table of contents.
  std::erase_if(entries, [](const TocEntry& e) { return e.path.empty(); });
  return pull.Error().empty() && !entries.empty();
}

bool ReadNcx(std::string_view xml, const std::string& ncx_path, std::vector<TocEntry>& entries) {
  entries.clear();
  Pull pull(xml);
  int map_depth = -1, point_depth = -1;
  while (pull.Next()) {
    const int depth = pull.Depth();
    if (pull.IsEnd()) {
      if (depth == map_depth) break;
      if (depth == point_depth) point_depth = -1;
      continue;
    }
    if (!pull.IsStart()) continue;
    std::string_view name = pull.Name();
    if (map_depth < 0) {
      if (name == "navMap") map_depth = depth;
      continue;
    }
    // Only the points directly below navMap make entries; nested ones are passed over here but may
    // still supply a target below.
    if (name == "navPoint" && depth == map_depth + 1) {
      entries.push_back({});
      point_depth = pull.IsEmpty() ? -1 : depth;
      continue;
    }
    if (point_depth < 0) continue;
    TocEntry& entry = entries.back();
    // The label's text lies two levels below its point. For a point at 2 that is 4, while the text
    // of a point nested at 3 is at 5 and is not taken for the outer name.
    if (name == "text" && entry.name.empty() && depth == point_depth + 2) {
      entry.name = pull.ReadText();
    } else if (name == "content" && entry.path.empty()) {
      ResolveHref(ncx_path, pull.Attribute("src"), entry.path, entry.fragment);
    }
  }
  std::erase_if(entries, [](const TocEntry& e) { return e.path.empty(); });
  return pull.Error().empty() && !entries.empty();
}

// Lists the zip paths that are encrypted by other means than font scrambling. The algorithm is
// remembered from one element to the next, so this relies on EncryptionMethod coming before
// CipherReference, as XML Encryption orders them.
std::vector<std::string> EncryptedMembers(std::string_view xml) {
  std::vector<std::string> members;
  Pull pull(xml);
  std::string algorithm;
  while (pull.Next()) {
    if (!pull.IsStart()) continue;
    std::string_view name = pull.Name();
    if (name == "EncryptedData") {
      // Forgets the previous entry's algorithm, so that a file without one after a scrambled font
      // is not taken for a font; with no algorithm it counts as encrypted.
      algorithm.clear();
    } else if (name == "EncryptionMethod") {
      algorithm = pull.Attribute("Algorithm");
    } else if (name == "CipherReference") {
      bool font = std::find(std::begin(kFontObfuscations), std::end(kFontObfuscations), algorithm) !=
                  std::end(kFontObfuscations);
      std::string path, fragment;
      // These references start at the zip's root and not at the directory of the file that holds
      // them, hence the empty base.
      ResolveHref("", pull.Attribute("URI"), path, fragment);
      if (!font && !path.empty()) members.push_back(path);
    }
  }
  return members;
}

}  // namespace ph::epub
