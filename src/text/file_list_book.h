// Several text files read as one book without writing anything: one
// chapter per file in the order given, each named as --make-book names it
// (its first non-empty line without leading '#' and spaces, at most 70
// characters, else its file name), read as a single text is: converted
// line by line as the window moves.
#pragma once

#include <string>
#include <vector>

#include "text/made_book.h"

namespace ph {

class FileListBook final : public MadeBook {
 public:
  // `paths`: one to 45 files. The title is `title` (code page 437 made of it).
  FileListBook(std::vector<std::string> paths, const std::string& title);

  const std::vector<std::string>& Titles() const override { return titles_; }
  const std::vector<Chapter>& Chapters() const override { return chapters_; }

 private:
  int OpenChapter(TextFile& file, std::size_t index) override;

  std::vector<std::string> paths_;
  std::vector<std::string> titles_;
  std::vector<Chapter> chapters_;
};

// The name --make-book gives the chapter made of the file at `path`, read
// from the file's start.
std::string ChapterNameOfFile(const std::string& path);

}  // namespace ph
