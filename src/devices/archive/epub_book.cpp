/*
 * Turns the zip of an EPUB into a book of numbered chapters. Loading is a chain in which each step
 * needs the one before: the container names the package file, the package gives the reading order
 * and the contents, and from these the chapters are laid out as lists of document pieces. Names,
 * pieces and loss counts then sit in parallel lists under one chapter index. Opening a chapter
 * hands its pieces to a converting source, which becomes the file's text.
 */
#include "devices/archive/epub_book.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "devices/archive/xhtml_reader.h"
#include "text/book_format.h"

namespace ph::epub {
namespace {

constexpr const char* kContainerPath = "META-INF/container.xml";
constexpr const char* kEncryptionPath = "META-INF/encryption.xml";
constexpr const char* kLeadingName = "Title page";
constexpr std::size_t kTitleBlock = 16 * 1024;
constexpr std::uint64_t kLeadingCheckLimit = std::uint64_t{1} << 20;

// A place where a chapter starts: a document by its position in the spine and an anchor in it,
// empty for the document's start. Equality leaves out the name, so two entries for one place count
// as duplicates.
struct Target {
  std::size_t spine;
  std::string fragment;
  std::string name;
  bool operator==(const Target& other) const { return spine == other.spine && fragment == other.fragment; }
};

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Cuts only a date that starts with four digits: "2004-05-01" gives "2004", while "May 2004" stays
// whole.
std::string Year(const std::string& date) {
  if (date.size() >= 4 && std::all_of(date.begin(), date.begin() + 4, [](char c) { return c >= '0' && c <= '9'; }))
    return date.substr(0, 4);
  return date;
}

std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& part : parts) {
    // Skipping empty parts avoids a stray separator: no publisher and the year 2004 give "2004",
    // not ", 2004".
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

// Covers the text from `start` up to `end`, one part per document; a null `end` runs through the
// last document. From (1, "a") to (3, "b") it gives document 1 from "a", document 2 whole and
// document 3 until "b"; with (3, "") as the end, document 3 is left out. Two anchors in one
// document give a single part carrying both. The result is empty when `end` is the plain start of
// the document that `start` lies in.
std::vector<Part> PartsBetween(const Target& start, const Target* end, const std::vector<std::string>& spine) {
  std::vector<Part> parts;
  const std::size_t last = end != nullptr ? end->spine : spine.size();
  for (std::size_t d = start.spine; d < spine.size() && d <= last; ++d) {
    std::string from = d == start.spine ? start.fragment : "";
    if (d == last) {
      if (end != nullptr && !end->fragment.empty()) parts.push_back({spine[d], from, end->fragment});
      break;
    }
    parts.push_back({spine[d], from, ""});
  }
  return parts;
}

// What an error value means for a file describing the book.
std::string Problem(const std::string& path, int error) {
  if (error == ENOENT) return path + " is missing";
  if (error == EFBIG) return path + " is larger than " + std::to_string(EpubBook::kDescriptionLimit >> 20) + " MiB";
  return path + " cannot be read: " + std::strerror(error);
}

}  // namespace

std::vector<ChapterLayout> LayOutChapters(const std::vector<std::string>& spine, const std::vector<TocEntry>& entries,
                                          const std::string& leading_name, std::size_t max_chapters) {
  std::unordered_map<std::string_view, std::size_t> spine_index;
  for (std::size_t d = 0; d < spine.size(); ++d) spine_index.emplace(spine[d], d);  // the first of a path counts
  std::vector<Target> targets;
  for (const TocEntry& entry : entries) {
    auto at = spine_index.find(entry.path);
    if (at == spine_index.end()) continue;  // not in the reading order
    targets.push_back({at->second, entry.fragment, entry.name});
  }
  // Spine order; entries into one document keep their order, which is the
  // order of their anchors in it.
  std::stable_sort(targets.begin(), targets.end(), [](const Target& a, const Target& b) { return a.spine < b.spine; });
  // This has to follow the sort, as unique compares neighbours only. Of equal entries in a row the
  // first one's name stays.
  targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
  if (spine.empty()) return {};
  // Text before the first entry would belong to no chapter, so one is put in front unless that
  // entry is the very start of the spine. It also guarantees at least one target below.
  const bool leading = targets.empty() || !(targets.front() == Target{0, "", ""});
  if (leading) targets.insert(targets.begin(), {0, "", leading_name});

  const std::size_t count = targets.size();
  // Too many targets are merged into runs of nearly equal length, each named by its first entry: 5
  // targets in 3 groups start at 0, 1 and 3. The minimum of 1 keeps chapters.front() valid for a
  // limit of 0.
  const std::size_t groups = std::max<std::size_t>(1, std::min(count, max_chapters));
  std::vector<ChapterLayout> chapters;
  for (std::size_t g = 0; g < groups; ++g) {
    const Target& start = targets[g * count / groups];
    const std::size_t next = (g + 1) * count / groups;
    chapters.push_back({start.name, PartsBetween(start, next < count ? &targets[next] : nullptr, spine), false});
  }
  // After merging, the first chapter may also hold the text of real entries, so it is not marked
  // as leading and cannot be dropped as empty. named_as_leading still lets it take the document's
  // own title.
  chapters.front().leading = leading && count > groups ? false : leading;
  chapters.front().named_as_leading = leading;
  return chapters;
}

std::unique_ptr<EpubBook> EpubBook::Load(const std::string& path, std::string temp_dir, std::string& reason) {
  int error = 0;
  std::unique_ptr<Zip> zip = Zip::Open(path, error);
  if (!zip) {
    reason = std::strerror(error);
    return nullptr;
  }
  return Load(std::move(zip), path, std::move(temp_dir), reason);
}

// Takes over `zip`. The path is not opened here; its last part serves as the title when the
// package gives none.
std::unique_ptr<EpubBook> EpubBook::Load(std::unique_ptr<Zip> zip, const std::string& path, std::string temp_dir,
                                         std::string& reason) {
  std::unique_ptr<EpubBook> book(new EpubBook(std::move(zip), std::move(temp_dir)));
  if (!book->ReadDescription(BaseName(path), reason)) return nullptr;
  return book;
}

// The member lists are filled only after the last check that can fail, so a false return leaves
// them untouched.
bool EpubBook::ReadDescription(const std::string& file_name, std::string& reason) {
  std::string bytes;
  if (int error = zip_->ReadWhole(kContainerPath, kDescriptionLimit, bytes); error != 0) {
    reason = error == ENOENT ? std::string("no ") + kContainerPath + ", so this EPUB names no package file"
                             : Problem(kContainerPath, error);
    return false;
  }
  std::string package_path;
  if (!ReadContainer(bytes, package_path, reason)) {
    reason = std::string(kContainerPath) + " is malformed: " + reason;
    return false;
  }
  if (int error = zip_->ReadWhole(package_path, kDescriptionLimit, bytes); error != 0) {
    reason = "the package file " + Problem(package_path, error);
    return false;
  }
  Package package;
  if (!ReadPackage(bytes, package_path, package, reason)) {
    reason = "the package file " + package_path + " is malformed: " + reason;
    return false;
  }
  // A book without this file counts as unencrypted. Encrypted members outside the spine and the
  // tables of contents, such as fonts, do not stop it from opening.
  if (zip_->ReadWhole(kEncryptionPath, kDescriptionLimit, bytes) == 0) {
    for (const std::string& member : EncryptedMembers(bytes)) {
      bool content = member == package.nav_path || member == package.ncx_path ||
                     std::find(package.spine.begin(), package.spine.end(), member) != package.spine.end();
      if (content) {
        reason = "this EPUB is encrypted (DRM) and cannot be read";
        return false;
      }
    }
  }

  std::string title = BookLine(package.title, book_format::kTitleWidth);
  titles_ = {title.empty() ? BookLine(file_name, book_format::kTitleWidth) : title,
             BookLine(Joined(package.creators, ", "), book_format::kTitleWidth),
             BookLine(Joined({package.publisher, Year(package.date)}, ", "), book_format::kTitleWidth)};

  std::vector<ChapterLayout> layout = LayOutChapters(package.spine, Contents(package), kLeadingName,
                                                     static_cast<std::size_t>(book_format::kMaxChapters));
  // Read only when the menu shows it: the first document's own title.
  if (!layout.empty() && layout.front().named_as_leading) {
    std::string leading = DocumentTitle(package.spine.front());
    if (!leading.empty()) layout.front().name = std::move(leading);
  }
  // A first entry at the very start of the text leaves nothing before it.
  if (!layout.empty() && layout.front().leading && layout.size() > 1 && !HasText(layout.front().parts))
    layout.erase(layout.begin());
  // Collected after a leading chapter may have been dropped, so that labels follow the final
  // positions. A chapter without parts adds "" to keep both lists in step.
  std::vector<std::string> first_documents;
  for (const ChapterLayout& chapter : layout)
    first_documents.push_back(chapter.parts.empty() ? "" : chapter.parts.front().path);
  std::vector<std::string> labels = ChapterFileLabels(first_documents);
  for (std::size_t i = 0; i < layout.size(); ++i) {
    std::string name = BookLine(layout[i].name, book_format::kNameWidth);
    if (name.empty()) name = "Chapter " + std::to_string(i + 1);
    chapters_.push_back({name, labels[i]});
    parts_.push_back(std::move(layout[i].parts));
  }
  // One object per chapter: OpenChapter passes it to the source, and ChapterLosses reads it under
  // the same index.
  for (std::size_t i = 0; i < chapters_.size(); ++i) losses_.push_back(std::make_shared<ConvertStats>());
  return true;
}

// The navigation document's toc, else the NCX, else the spine's documents
// named by their headings.
std::vector<TocEntry> EpubBook::Contents(const Package& package) const {
  std::vector<TocEntry> entries;
  std::string bytes;
  if (!package.nav_path.empty() && zip_->ReadWhole(package.nav_path, kDescriptionLimit, bytes) == 0 &&
      ReadNavigation(bytes, package.nav_path, entries))
    return entries;
  if (!package.ncx_path.empty() && zip_->ReadWhole(package.ncx_path, kDescriptionLimit, bytes) == 0 &&
      ReadNcx(bytes, package.ncx_path, entries))
    return entries;
  // Each entry here points to a document's start, the first to the start of the spine, so
  // LayOutChapters adds no leading chapter. A document without a title gets an empty name, which
  // later becomes "Chapter 3" or the like.
  entries.clear();
  for (const std::string& document : package.spine) entries.push_back({DocumentTitle(document), document, ""});
  return entries;
}

// Reads block by block and stops once the title reader wants no more, so a long document is seldom
// unpacked whole. A document that cannot be opened gives "".
std::string EpubBook::DocumentTitle(const std::string& path) const {
  const Zip::Member* member = zip_->Find(path);
  std::unique_ptr<XhtmlTitle> title = XhtmlTitle::Make();
  int error = 0;
  std::unique_ptr<Zip::Stream> stream = member != nullptr && title ? zip_->OpenStream(*member, kDescriptionLimit, error) : nullptr;
  if (!stream) return "";
  char block[kTitleBlock];
  for (long n; (n = stream->Read(block, sizeof block, error)) > 0;)
    if (!title->Feed(std::string_view(block, static_cast<std::size_t>(n)))) break;
  return title->Finish();
}

// Whether the parts give any line, read no further than that; parts too
// large to read at the open count as text.
bool EpubBook::HasText(const std::vector<Part>& parts) const {
  std::uint64_t size = 0;
  for (const Part& part : parts) {
    const Zip::Member* member = zip_->Find(part.path);
    if (member == nullptr) return false;
    // A size that is unknown or zero counts as the full description limit, so the estimate errs
    // towards too large.
    size += member->size > 0 ? static_cast<std::uint64_t>(member->size) : kDescriptionLimit;
  }
  if (size > kLeadingCheckLimit) return true;
  bool any = false;
  DocumentLines lines([&](std::string_view) { any = true; });
  char block[kTitleBlock];
  for (const Part& part : parts) {
    std::unique_ptr<XhtmlReader> reader = XhtmlReader::Make(lines, part.from, part.until);
    int error = 0;
    std::unique_ptr<Zip::Stream> stream = reader ? zip_->OpenStream(*zip_->Find(part.path), kDescriptionLimit, error) : nullptr;
    // When in doubt the chapter is kept: a document that cannot be opened counts as text.
    if (!stream) return true;
    long n;
    while (!any && (n = stream->Read(block, sizeof block, error)) > 0)
      if (!reader->Feed(std::string_view(block, static_cast<std::size_t>(n)))) break;
    reader->Finish();
    if (any) return true;
  }
  // Finish comes before the result is read, so a line handed over only at the end still counts.
  lines.Finish();
  return any;
}

// `index` must be below the number of chapters; it is not checked here. A chapter without parts
// fails with ENOENT, and any failure is both left pending on `file` and returned.
int EpubBook::OpenChapter(TextFile& file, std::size_t index) {
  std::unique_ptr<ChapterSource> source;
  int error = parts_[index].empty() ? ENOENT
                                    : ChapterSource::Open(*zip_, parts_[index], temp_dir_, losses_[index], source);
  if (error != 0) {
    file.FailOpen(error);
    return error;
  }
  // The file hands its break check on to the source, so a long conversion
  // (End in a huge chapter) answers Ctrl-Break.
  file.OpenSource(std::move(source), chapters_[index].file);
  return 0;
}

ConvertStats EpubBook::ChapterLosses(std::size_t index) const {
  return index < losses_.size() ? *losses_[index] : ConvertStats{};
}

}  // namespace ph::epub
