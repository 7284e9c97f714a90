// A chapter of an EPUB read as the viewer's lines. Its text is one or more
// parts of the spine's documents (from an element's id up to another's),
// converted as the reader reads on: the first page needs only the first
// blocks of the first document, and End converts the rest in one pass. The
// lines made go to an unnamed temporary file (a spool, a length byte before
// each line), which positions point into, so going back costs no parse and
// memory stays bounded whatever the chapter's length.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "devices/archive/epub_zip.h"
#include "text/line_source.h"
#include "text/plain_text.h"

namespace ph::epub {

// A part of a document: from the element whose id is `from` (empty: the
// start) up to the element whose id is `until` (empty: the end).
struct Part {
  std::string path;
  std::string from;
  std::string until;
};

class Spool;

class ChapterSource final : public LineSource {
 public:
  // The largest document a chapter may read.
  static constexpr std::uint64_t kDocumentLimit = std::uint64_t{4} << 30;

  // Opens the chapter made of `parts` of `zip`'s documents, its spool in
  // `temp_dir` (else in memory). Returns 0, or the errno value when a
  // document is missing (ENOENT), no file (EISDIR), too large (EFBIG) or
  // unreadable (EIO), or the parser cannot be loaded (ELIBACC). The
  // changes that lose information are counted into `losses` as the text is
  // converted.
  static int Open(const Zip& zip, std::vector<Part> parts, const std::string& temp_dir,
                  std::shared_ptr<ConvertStats> losses, std::unique_ptr<ChapterSource>& source);

  bool Eof() override;
  std::size_t ReadLine(std::uint8_t* dest, std::size_t capacity) override;
  std::uint64_t Tell() const override { return position_; }
  void Seek(std::uint64_t position) override {
    position_ = position;
    error_ = 0;
  }
  int Rewind() override {
    Seek(0);
    return 0;
  }
  std::int64_t SkipToEnd(std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks) override;
  Opened Copy() const override;


  explicit ChapterSource(std::shared_ptr<Spool> spool);
  ~ChapterSource() override;

 private:
  // Makes the line at position_ readable; false when the text ends there.
  bool HaveLine();
  const std::uint8_t* Fetch(std::uint64_t offset, std::size_t size);

  std::shared_ptr<Spool> spool_;
  std::uint64_t position_ = 0;
  bool told_error_ = false;  // the spool's failure has been handed out once
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t buffer_start_ = 0;
  std::size_t buffer_length_ = 0;
};

}  // namespace ph::epub
