/*
 * Switches one object between line sources: a book file, ordinary text or a source handed over.
 * The file opens and the copy pass their result to Take, which installs the source through
 * OpenSource or leaves the error pending through FailOpen. Both close the previous source and put
 * another object in its place, so source_ can be called without a null test.
 */
#include "text/text_file.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

#include "text/plain_text_reader.h"

namespace ph {

TextFile::TextFile() : source_(std::make_unique<NoText>()) {}

TextFile::~TextFile() { Close(); }

int TextFile::Take(LineSource::Opened opened, std::string display_path) {
  if (opened.source == nullptr) {
    FailOpen(opened.error);
    return opened.error;
  }
  OpenSource(std::move(opened.source), std::move(display_path));
  return 0;
}

void TextFile::OpenSource(std::unique_ptr<LineSource> source, std::string display_path) {
  Close();
  source_ = std::move(source);
  // The check is kept here across changes of source, so a new source must be given it before its
  // first read.
  source_->WatchBreaks(break_check_);
  path_ = std::move(display_path);
}

int TextFile::Open(std::string_view name, bool regular_only) {
  if (regular_only && name.empty()) return Take({nullptr, ENOENT}, {});
  std::string path = ResolveFileName(name);
  int fd = -1;
  if (int e = OpenForReading(path, regular_only, fd); e != 0) return Take({nullptr, e}, {});
  return Take({std::make_unique<BookTextReader>(fd, path, BookTextReader::Origin::kName, regular_only), 0}, path);
}

int TextFile::OpenDescriptor(int fd, std::string display_path, GrowingFile* growing) {
  // No reader owns the descriptor yet, so a refusal has to close it here.
  if (int e = CheckRegularAtStart(fd); e != 0) {
    ::close(fd);
    return Take({nullptr, e}, {});
  }
  auto source = std::make_unique<BookTextReader>(fd, display_path, BookTextReader::Origin::kDescriptor, true);
  source->ReadWhileGrowing(growing);
  return Take({std::move(source), 0}, std::move(display_path));
}

int TextFile::OpenPlainText(std::string_view path) {
  if (path.empty()) return Take({nullptr, ENOENT}, {});
  std::string resolved = ResolveFileName(path);
  LineSource::Opened opened = PlainTextReader::Open(resolved);
  if (opened.source == nullptr) resolved.clear();
  return Take(std::move(opened), std::move(resolved));
}

void TextFile::FailOpen(int error) {
  Close();
  source_ = std::make_unique<NoText>(error);
  path_.clear();
}

int TextFile::OpenCopyOf(const TextFile& other) {
  // Copied before Take closes anything, so `other` may be this same object.
  LineSource::Opened copy = other.source_->Copy();
  const int e = copy.error;
  Take(std::move(copy), other.path_);
  return e;
}

int TextFile::Close() {
  // A read error stays pending, as it would on the file left open.
  const int result = source_->Close();
  // The error is taken from the old source before the assignment destroys it; path_ stays as it
  // was.
  source_ = std::make_unique<NoText>(source_->Error());
  return result;
}

void TextFile::WatchBreaks(BreakCheck* check) {
  break_check_ = check;
  source_->WatchBreaks(check);
}

}  // namespace ph
