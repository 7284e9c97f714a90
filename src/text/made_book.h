// A book made on the fly from files that are not a book (an EPUB, several
// text files): it tells its titles and chapters, hands over a BOOK.CFG made
// of them under the configuration's name, and each chapter, already in the
// book's form, under its file name. The reader, --make-book and every other
// user of a BookSource read it as they read a book directory; nothing is
// written anywhere.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/book_source.h"
#include "text/plain_text.h"

namespace ph {

class MadeBook : public BookSource {
 public:
  struct Chapter {
    std::string name;  // code page 437, at most the name width
    std::string file;  // the name it is opened by, at most the file name width
  };

  // One to three title lines, code page 437, each at most the title width.
  virtual const std::vector<std::string>& Titles() const = 0;
  // One to 45 chapters, in menu order.
  virtual const std::vector<Chapter>& Chapters() const = 0;
  // What the conversion of chapter `index` changed that loses information,
  // once the chapter has been read to its end; nothing for a chapter whose
  // text is not converted.
  virtual ConvertStats ChapterLosses(std::size_t /*index*/) const { return {}; }

  // The configuration ("book.cfg"): the titles, sound off (the cues start
  // off, as for a single text; T turns them on), the names left-aligned,
  // the chapters. Any other name is a chapter's file name, else ENOENT.
  int Open(TextFile& file, std::string_view name, bool regular_only) final;

  // The configuration's bytes, CR LF line ends.
  std::string ConfigText() const;

 protected:
  // Opens chapter `index` on `file`. Returns 0 or the errno value, left
  // pending on `file` as a failed open leaves it.
  virtual int OpenChapter(TextFile& file, std::size_t index) = 0;
};

// Opens a file that is a book of another kind (an EPUB) as a made book;
// null when it is none, with `reason` set when it is one that cannot be read.
using MadeBookOpener = std::function<std::unique_ptr<MadeBook>(const std::string& path, std::string& reason)>;

// `text` (UTF-8, else taken as code page 437) as one line of code page
// 437 of at most `width` characters, white space runs made one space.
// `cut` tells whether it was longer.
std::string BookLine(std::string_view text, std::size_t width, bool* cut = nullptr, ConvertStats* stats = nullptr);

// Names of at most the file name width, one per entry of `paths`, told
// apart: a path's last part where it fits and is not taken, else a short
// form of it with the chapter's number ("LONGNA~3.TXT"). The configuration's
// own name is never given.
std::vector<std::string> ChapterFileLabels(const std::vector<std::string>& paths);

// An unnamed file for text made on the fly: in `dir` (O_TMPFILE), else in
// memory; nothing named is ever left behind. -1 with errno on failure.
int MakeUnnamedFile(const std::string& dir);

}  // namespace ph
