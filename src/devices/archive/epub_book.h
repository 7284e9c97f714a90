// An EPUB (2 or 3) read as a book, told by its contents: the title box from
// its metadata (title; authors; publisher and year), the menu from its
// table of contents (the navigation document's toc, else the NCX, else one
// entry per spine document named by its first heading or title), and each
// chapter converted from XHTML as it is read (epub_chapter.h).
//
// Top-level entries are chapters; a chapter's text runs from its entry's
// target to the next entry's target in spine order, also between anchors
// of one document. Text before the first entry (a cover, a title page) is a
// chapter of its own at the start. More entries than the menu holds are
// joined, consecutive ones in groups as even as they can be, each group
// named after its first entry, so that no text is lost.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/archive/epub_chapter.h"
#include "devices/archive/epub_package.h"
#include "devices/archive/epub_zip.h"
#include "text/made_book.h"

namespace ph::epub {

// A chapter as laid out from the table of contents: its name (UTF-8) and
// the parts of documents that hold its text.
struct ChapterLayout {
  std::string name;
  std::vector<Part> parts;
  bool leading = false;  // the text before the first entry
  bool named_as_leading = false;  // named `leading_name`: it starts with that text
};

// The chapters of a book whose spine is `spine` and whose table of
// contents is `entries` (top level, in their order); `leading_name` names
// the text before the first entry. At most `max_chapters`.
std::vector<ChapterLayout> LayOutChapters(const std::vector<std::string>& spine, const std::vector<TocEntry>& entries,
                                          const std::string& leading_name, std::size_t max_chapters);

class EpubBook final : public MadeBook {
 public:
  // The most that a file describing the book (container, package,
  // navigation, NCX) may hold.
  static constexpr std::uint64_t kDescriptionLimit = std::uint64_t{16} << 20;

  // Reads the description of the EPUB at `path`. Null, with a one-line
  // reason in `reason`, when it cannot be read as a book: no container, a
  // missing or malformed package file, an encrypted book, a description
  // file over the limit.
  static std::unique_ptr<EpubBook> Load(const std::string& path, std::string temp_dir, std::string& reason);
  // The same for a zip already open (Zip::OpenEpub); `path` names it.
  static std::unique_ptr<EpubBook> Load(std::unique_ptr<Zip> zip, const std::string& path, std::string temp_dir,
                                        std::string& reason);

  const std::vector<std::string>& Titles() const override { return titles_; }
  const std::vector<Chapter>& Chapters() const override { return chapters_; }
  ConvertStats ChapterLosses(std::size_t index) const override;

 private:
  EpubBook(std::unique_ptr<Zip> zip, std::string temp_dir) : zip_(std::move(zip)), temp_dir_(std::move(temp_dir)) {}
  int OpenChapter(TextFile& file, std::size_t index) override;
  bool ReadDescription(const std::string& file_name, std::string& reason);
  std::vector<TocEntry> Contents(const Package& package) const;
  std::string DocumentTitle(const std::string& path) const;
  bool HasText(const std::vector<Part>& parts) const;

  std::unique_ptr<Zip> zip_;
  std::string temp_dir_;
  std::vector<std::string> titles_;
  std::vector<Chapter> chapters_;
  std::vector<std::vector<Part>> parts_;
  std::vector<std::shared_ptr<ConvertStats>> losses_;  // of each chapter's conversion opened last
};

}  // namespace ph::epub
