/*
 * Writes a book as an EPUB into a ZipSink, one archive member after another, with WriteEpub as the
 * way in. The package, the navigation page and the NCX are built whole from the titles and chapter
 * names before the first chapter's text is read; the chapters then follow as a stream, so a long
 * one is not held whole in the buffer here. ChapterFile names a chapter's member and each link to
 * it, and the package and the NCX share the identifier in the EpubStamp.
 */
#include "booktools/epub_book.h"

#include <cctype>
#include <cstdio>
#include <vector>

#include "booktools/markup_text.h"
#include "core/cp437.h"

namespace ph::booktools {
namespace {

constexpr const char* kMimetype = "application/epub+zip";
// kContainer spells this folder out in its full-path, so the two must change together. Links
// inside the book leave it out, as they are relative to the package's own folder.
constexpr const char* kFolder = "EPUB/";
constexpr std::size_t kChunkSize = 256 * 1024;

constexpr const char* kContainer = R"(<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="EPUB/package.opf" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>
)";

// Preformatted, as the book was laid out for its 80 columns: its tables,
// pictures and indents stay in place. Long lines wrap on a small screen
// rather than run off it.
constexpr const char* kStyle = R"(h1 { font-size: 1.2em; }
pre { font-family: monospace; white-space: pre-wrap; }
)";

const char* const kPreamble =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!DOCTYPE html>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"";

// Escapes text for element content and double-quoted attributes; the apostrophe passes through.
// Working byte by byte is right for UTF-8, since the bytes of a multi-byte character are all 0x80
// or above and match no case.
std::string Xml(std::string_view utf8) {
  std::string out;
  for (char c : utf8) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out.push_back(c);
    }
  }
  return out;
}

std::string Utf8Trimmed(std::string_view cp437) { return Cp437ToUtf8(Trimmed(cp437)); }

std::string ChapterFile(std::size_t index) { return ChapterFileName(index, "xhtml"); }

// Gives plain text that callers must still pass through Xml. A blank name falls back to the number
// counted from 1, so index 0 becomes Chapter 1.
std::string ChapterTitle(const PublishedBook& book, std::size_t index) {
  std::string name = Utf8Trimmed(book.chapters[index].name);
  return name.empty() ? "Chapter " + std::to_string(index + 1) : name;
}

std::string Open(const std::string& lang, const std::string& title) {
  return std::string(kPreamble) + " lang=\"" + lang + "\" xml:lang=\"" + lang + "\">\n<head>\n<meta charset=\"utf-8\"/>\n<title>" +
         Xml(title) + "</title>\n<link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"/>\n</head>\n";
}

// The words a title line names its author with, lower case.
std::size_t AuthorPrefix(std::string_view line) {
  for (std::string_view prefix : {std::string_view("written by "), std::string_view("by ")}) {
    if (line.size() <= prefix.size()) continue;
    bool match = true;
    for (std::size_t i = 0; i < prefix.size() && match; ++i)
      match = std::tolower(static_cast<unsigned char>(line[i])) == prefix[i];
    // The length lets the caller cut the words off: By Ann Lee gives 3, while 0 means the line
    // names no author.
    if (match) return prefix.size();
  }
  return 0;
}

std::string Package(const PublishedBook& book, const std::string& lang, const EpubStamp& stamp) {
  const EpubMetadata meta = MetadataFromTitles(book);
  std::string opf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" unique-identifier=\"uid\" xml:lang=\"" +
                    lang + "\">\n<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
  // The id is what unique-identifier in the package element points at; Ncx repeats the value as
  // dtb:uid.
  opf += "<dc:identifier id=\"uid\">" + stamp.identifier + "</dc:identifier>\n";
  opf += "<dc:title>" + Xml(meta.title) + "</dc:title>\n";
  if (!meta.author.empty()) opf += "<dc:creator>" + Xml(meta.author) + "</dc:creator>\n";
  if (!meta.description.empty()) opf += "<dc:description>" + Xml(meta.description) + "</dc:description>\n";
  opf += "<dc:language>" + lang + "</dc:language>\n";
  opf += "<meta property=\"dcterms:modified\">" + stamp.modified + "</meta>\n</metadata>\n<manifest>\n";
  opf += "<item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n";
  opf += "<item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n";
  opf += "<item id=\"style\" href=\"style.css\" media-type=\"text/css\"/>\n";
  // The spine below refers to these ids, and its order, not the manifest's, is the reading order.
  for (std::size_t i = 0; i < book.chapters.size(); ++i) {
    opf += "<item id=\"c" + std::to_string(i + 1) + "\" href=\"" + ChapterFile(i) +
           "\" media-type=\"application/xhtml+xml\"/>\n";
  }
  opf += "</manifest>\n<spine toc=\"ncx\">\n";
  for (std::size_t i = 0; i < book.chapters.size(); ++i) opf += "<itemref idref=\"c" + std::to_string(i + 1) + "\"/>\n";
  opf += "</spine>\n</package>\n";
  return opf;
}

std::string Navigation(const PublishedBook& book, const std::string& lang) {
  const std::string title = MetadataFromTitles(book).title;
  std::string nav = Open(lang, title) + "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + Xml(title) + "</h1>\n<ol>\n";
  for (std::size_t i = 0; i < book.chapters.size(); ++i)
    nav += "<li><a href=\"" + ChapterFile(i) + "\">" + Xml(ChapterTitle(book, i)) + "</a></li>\n";
  nav += "</ol>\n</nav>\n</body>\n</html>\n";
  return nav;
}

std::string Ncx(const PublishedBook& book, const std::string& lang, const EpubStamp& stamp) {
  std::string ncx = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\" xml:lang=\"" + lang + "\">\n";
  ncx += "<head>\n<meta name=\"dtb:uid\" content=\"" + stamp.identifier + "\"/>\n<meta name=\"dtb:depth\" content=\"1\"/>\n"
         "<meta name=\"dtb:totalPageCount\" content=\"0\"/>\n<meta name=\"dtb:maxPageNumber\" content=\"0\"/>\n</head>\n";
  ncx += "<docTitle><text>" + Xml(MetadataFromTitles(book).title) + "</text></docTitle>\n<navMap>\n";
  for (std::size_t i = 0; i < book.chapters.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    ncx += "<navPoint id=\"n" + n + "\" playOrder=\"" + n + "\"><navLabel><text>" + Xml(ChapterTitle(book, i)) +
           "</text></navLabel><content src=\"" + ChapterFile(i) + "\"/></navPoint>\n";
  }
  ncx += "</navMap>\n</ncx>\n";
  return ncx;
}

void WriteChapter(const PublishedBook& book, const std::string& lang, std::size_t index, const ChapterReader& chapters,
                  const MarkupText& markup, ZipWriter& zip) {
  zip.BeginMember(kFolder + ChapterFile(index));
  const std::string title = ChapterTitle(book, index);
  std::string text = Open(lang, title) + "<body>\n<h1>" + Xml(title) + "</h1>\n<pre>";
  // Room for a buffer just under the chunk size plus a line end and one more line of 80
  // characters. Longer lines still work; the string grows.
  text.reserve(kChunkSize + 80 * MarkupText::kMaxBytes + 1);
  bool first = true;
  chapters(index, [&](std::string_view line) {
    // The line end goes before each line but the first, so nothing follows the last line. None
    // comes right after the pre tag either, since XHTML is parsed as XML, which would keep it. The
    // flag outlives a flush, so a new chunk still starts with its line end.
    if (!first) text.push_back('\n');
    first = false;
    markup.Append(text, line);
    if (text.size() >= kChunkSize) {
      zip.Add(text);
      text.clear();
    }
  });
  text += "</pre>\n</body>\n</html>\n";
  zip.Add(text);
  zip.EndMember();
}

void AddMember(ZipWriter& zip, const std::string& name, std::string_view bytes) {
  zip.BeginMember(name);
  zip.Add(bytes);
  zip.EndMember();
}

// 64-bit FNV-1a.
std::uint64_t Hash(std::string_view bytes, std::uint64_t h) {
  // h is the state carried from call to call. A signed char above 0x7F would be sign-extended and
  // disturb the upper bits of h, hence the unsigned one.
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ULL;
  return h;
}

}  // namespace

EpubMetadata MetadataFromTitles(const PublishedBook& book) {
  EpubMetadata meta;
  std::vector<std::string> rest;
  for (const std::string& line : book.titles) {
    const std::string text = Utf8Trimmed(line);
    if (text.empty()) continue;
    // The first line that is not blank is the title even when it starts with "by ". THE SEA, A
    // Tale, By Ann Lee and 1990 give that title, the author Ann Lee and the description A Tale /
    // 1990; a second "by " line would join the description.
    if (meta.title.empty()) {
      meta.title = text;
    } else if (std::size_t prefix = AuthorPrefix(text); prefix > 0 && meta.author.empty()) {
      meta.author = std::string(Trimmed(std::string_view(text).substr(prefix)));
    } else {
      rest.push_back(text);
    }
  }
  if (meta.title.empty()) meta.title = "Book";
  for (const std::string& line : rest) meta.description += (meta.description.empty() ? "" : " / ") + line;
  return meta;
}

EpubStamp StampFor(const PublishedBook& book, std::int64_t seconds) {
  // Two hashes, as one has too few bits for the identifier. The separators added below make them
  // differ further and keep the lines AB, C apart from A, BC. Chapter texts and the time stay out,
  // so a corrected text keeps the identifier while a renamed chapter changes it.
  std::uint64_t a = 0xcbf29ce484222325ULL, b = 0x84222325cbf29ce4ULL;
  for (const std::string& title : book.titles) a = Hash(title + '\n', a), b = Hash(title + '\r', b);
  for (const PublishedBook::Chapter& chapter : book.chapters)
    a = Hash(chapter.name + '\n', a), b = Hash(chapter.name + '\r', b);
  // A version 4 layout, so that tools that check the form accept it.
  char id[64];
  // The 4 is the version digit, and 0x8000 over 14 bits of b sets the variant, so the fourth group
  // starts with 8, 9, a or b. The result is 45 characters, which fits id with its terminator.
  std::snprintf(id, sizeof id, "urn:uuid:%08x-%04x-4%03x-%04x-%012llx", static_cast<unsigned>(a >> 32),
                static_cast<unsigned>((a >> 16) & 0xFFFF), static_cast<unsigned>(a & 0xFFF),
                static_cast<unsigned>(0x8000 | ((b >> 48) & 0x3FFF)),
                static_cast<unsigned long long>(b & 0xFFFFFFFFFFFFULL));
  EpubStamp stamp;
  stamp.identifier = id;
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm utc{};
  ::gmtime_r(&t, &utc);
  char when[32];
  std::strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  stamp.modified = when;
  const int year = utc.tm_year + 1900 < 1980 ? 0 : utc.tm_year + 1900 - 1980;  // MS-DOS dates start in 1980
  // The day takes bits 0 to 4, the month bits 5 to 8 and the year the rest; tm_mon counts from 0.
  // 17 May 2024 packs 44, 5 and 17 into 0x58B1.
  stamp.dos_date = static_cast<std::uint16_t>((year << 9) | ((utc.tm_mon + 1) << 5) | utc.tm_mday);
  // Only five bits are left for the seconds, so they count in steps of two: 13:45:31 packs 13, 45
  // and 15 into 0x6DAF.
  stamp.dos_time = static_cast<std::uint16_t>((utc.tm_hour << 11) | (utc.tm_min << 5) | (utc.tm_sec / 2));
  return stamp;
}

void WriteEpub(const PublishedBook& book, const std::string& lang, const EpubStamp& stamp, const ChapterReader& chapters,
               ZipSink& sink) {
  const MarkupText markup;
  ZipWriter zip(sink, stamp.dos_time, stamp.dos_date);
  AddMember(zip, "mimetype", kMimetype);  // first and stored, as readers look for it
  AddMember(zip, "META-INF/container.xml", kContainer);
  AddMember(zip, std::string(kFolder) + "package.opf", Package(book, lang, stamp));
  AddMember(zip, std::string(kFolder) + "nav.xhtml", Navigation(book, lang));
  AddMember(zip, std::string(kFolder) + "toc.ncx", Ncx(book, lang, stamp));
  AddMember(zip, std::string(kFolder) + "style.css", kStyle);
  for (std::size_t i = 0; i < book.chapters.size(); ++i) WriteChapter(book, lang, i, chapters, markup, zip);
  // A ZIP archive ends with its directory, so this comes after the last chapter's EndMember.
  zip.Finish();
}

}  // namespace ph::booktools
