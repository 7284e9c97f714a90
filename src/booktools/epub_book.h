// The EPUB 3 of a book (with the NCX that EPUB 2 readers use): one spine
// document per chapter, named in both tables of contents, its lines kept as
// preformatted text in Unicode.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "booktools/html_site.h"
#include "booktools/published_book.h"
#include "booktools/zip_writer.h"

namespace ph::booktools {

// What the package says about the book, taken from its title lines.
struct EpubMetadata {
  std::string title;        // UTF-8
  std::string author;       // UTF-8; "" when no title line names one
  std::string description;  // UTF-8: the title lines that are neither
};

// Title: the first title line that is not blank. Author: a later line that
// starts with "by " or "written by " (any case), without those words.
// Description: the other lines, joined by " / ".
EpubMetadata MetadataFromTitles(const PublishedBook& book);

struct EpubStamp {
  std::string identifier;  // urn:uuid:...
  std::string modified;    // CCYY-MM-DDThh:mm:ssZ
  std::uint16_t dos_time = 0, dos_date = 0;
};

// A stamp for the book written at `seconds` (since 1970, UTC): the
// identifier is made from the book's titles and chapter names, so the same
// book keeps it from one export to the next.
EpubStamp StampFor(const PublishedBook& book, std::int64_t seconds);

void WriteEpub(const PublishedBook& book, const std::string& lang, const EpubStamp& stamp,
               const ChapterReader& chapters, ZipSink& sink);

}  // namespace ph::booktools
