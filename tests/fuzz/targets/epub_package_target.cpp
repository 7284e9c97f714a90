// libFuzzer target: the readers of the files that describe an EPUB (the
// container, the package file, the navigation document, the NCX and the
// encryption list) on well-formed files of each kind changed in a few
// places by the input, so that most inputs stay near to what a book holds.
// Whatever they read, they end, and what they give is what the book is
// built from: a package read has a spine of member paths, every entry of a
// table of contents has a target, a refusal has a reason.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "devices/archive/epub_package.h"
#include "fuzz/targets/fuzz_check.h"

namespace {

using ph::fuzz::Require;

constexpr std::string_view kContainer =
    "<?xml version=\"1.0\"?><container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>"
    "<rootfile full-path=\"OPS/p.opf\" media-type=\"application/oebps-package+xml\"/></rootfiles></container>";
constexpr std::string_view kPackage =
    "<?xml version=\"1.0\"?><package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>A &amp; B</dc:title>"
    "<dc:creator>C</dc:creator><dc:date>2001</dc:date></metadata><manifest>"
    "<item id=\"v\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>"
    "<item id=\"a\" href=\"a%20b.xhtml\" media-type=\"application/xhtml+xml\"/>"
    "<item id=\"n\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/></manifest>"
    "<spine toc=\"n\"><itemref idref=\"a\"/><itemref idref=\"v\"/></spine></package>";
constexpr std::string_view kNavigation =
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>"
    "<nav epub:type=\"toc\"><ol><li><a href=\"a%20b.xhtml#x\">One</a><ol><li><a href=\"c.xhtml\">In</a></li>"
    "</ol></li><li><span>Two</span><ol><li><a href=\"d.xhtml\">D</a></li></ol></li></ol></nav></body></html>";
constexpr std::string_view kNcx =
    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\"><navMap><navPoint id=\"p\"><navLabel><text>One</text>"
    "</navLabel><content src=\"a%20b.xhtml\"/><navPoint id=\"q\"><navLabel><text>In</text></navLabel>"
    "<content src=\"c.xhtml#y\"/></navPoint></navPoint></navMap></ncx>";
constexpr std::string_view kEncryption =
    "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
    "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData><enc:EncryptionMethod "
    "Algorithm=\"http://www.idpf.org/2008/embedding\"/><enc:CipherData><enc:CipherReference URI=\"f.otf\"/>"
    "</enc:CipherData></enc:EncryptedData></encryption>";
constexpr std::size_t kMostChanges = 6;

constexpr std::string_view kPieces[] = {
    "<?xml version=\"1.0\"?>",
    "<!DOCTYPE p [<!ENTITY e \"E&amp;\">]>",
    "<container xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles>",
    "<rootfile full-path=\"OPS/p.opf\" media-type=\"application/oebps-package+xml\"/>",
    "<package xmlns=\"http://www.idpf.org/2007/opf\">",
    "</package>",
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">",
    "<dc:title>",
    "</dc:title>",
    "<dc:creator/>",
    "<manifest>",
    "<item id=\"a\" href=\"a%20b.xhtml#x\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>",
    "<item id=\"n\" href=\"../t&amp;c.ncx\" media-type=\"application/x-dtbncx+xml\"/>",
    "<spine toc=\"n\">",
    "<itemref idref=\"a\"/>",
    "<itemref idref=\"n\"/>",
    "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\">",
    "<nav epub:type=\"toc\">",
    "<ol>",
    "</ol>",
    "<li>",
    "</li>",
    "<li/>",
    "<a href=\"c.xhtml#y\">",
    "</a>",
    "<span>",
    "<navMap>",
    "<navPoint>",
    "</navPoint>",
    "<navLabel><text>",
    "</text></navLabel>",
    "<content src=\"d.xhtml\"/>",
    "<encryption xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>",
    "<enc:CipherReference URI=\"OPS/a%20b.xhtml\"/>",
    "<![CDATA[<x>]]>",
    "&amp;&e;&#160;",
    " \n",
};
constexpr std::size_t kPieceCount = sizeof kPieces / sizeof kPieces[0];

// `seed` changed by the input: its first byte tells how many changes,
// three bytes each: erase a few bytes, put in a piece, put in a byte, or
// repeat a stretch.
std::string Changed(std::string_view seed, const std::uint8_t* data, std::size_t size) {
  std::string xml(seed);
  const std::size_t changes = size > 0 ? data[0] % (kMostChanges + 1) : 0;
  for (std::size_t i = 1; i + 3 <= size && i / 3 < changes; i += 3) {
    const std::size_t at = (std::size_t{data[i + 1]} << 8 | data[i + 2]) % (xml.size() + 1);
    const std::size_t length = data[i] / 4 % 16 + 1;
    switch (data[i] % 4) {
      case 0: xml.erase(at, length); break;
      case 1: xml.insert(at, kPieces[data[i] / 4 % kPieceCount]); break;
      case 2: xml.insert(at, 1, static_cast<char>(data[i + 1] ^ data[i + 2])); break;
      default: xml.insert(at, xml.substr(at, length)); break;
    }
  }
  return xml;
}

void RequireTargets(const std::vector<ph::epub::TocEntry>& entries) {
  for (const ph::epub::TocEntry& entry : entries) Require(!entry.path.empty(), "an entry without a target");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string path, error;
  if (ph::epub::ReadContainer(Changed(kContainer, data, size), path, error))
    Require(!path.empty(), "a container read names no package file");
  else
    Require(!error.empty(), "a container refused without a reason");

  ph::epub::Package package;
  if (ph::epub::ReadPackage(Changed(kPackage, data, size), "OPS/p.opf", package, error)) {
    Require(!package.spine.empty(), "a package read has an empty spine");
    for (const std::string& member : package.spine) Require(!member.empty(), "a spine item without a path");
  } else {
    Require(!error.empty(), "a package refused without a reason");
  }

  std::vector<ph::epub::TocEntry> entries;
  if (ph::epub::ReadNavigation(Changed(kNavigation, data, size), "OPS/nav.xhtml", entries))
    Require(!entries.empty(), "an empty contents read");
  RequireTargets(entries);
  if (ph::epub::ReadNcx(Changed(kNcx, data, size), "OPS/toc.ncx", entries)) Require(!entries.empty(), "an empty NCX read");
  RequireTargets(entries);
  for (const std::string& member : ph::epub::EncryptedMembers(Changed(kEncryption, data, size)))
    Require(!member.empty(), "an encrypted member without a path");
  return 0;
}
