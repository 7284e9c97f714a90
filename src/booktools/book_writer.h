// Writes the files of a book so that no half-written book is ever seen:
// each file goes to a temporary name in the book's directory and all are
// renamed into place at the end, BOOK.CFG last. Whatever fails, or is
// abandoned, takes everything it wrote with it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ph::booktools {

class BookWriter {
 public:
  static constexpr std::size_t kBufferSize = 256 * 1024;

  // `dir` must exist; `created_dir`: this run made it, so a failure removes it.
  BookWriter(std::string dir, bool created_dir) : dir_(std::move(dir)), created_dir_(created_dir) {}
  ~BookWriter();  // abandons everything not committed
  BookWriter(const BookWriter&) = delete;
  BookWriter& operator=(const BookWriter&) = delete;

  // Starts the file that will be called `name` in the directory. Returns ""
  // or what went wrong. Bytes go to the file started last.
  std::string Begin(const std::string& name);
  // Adds one line and its CR LF.
  void AddLine(std::string_view line) {
    buffer_.append(line);
    buffer_.append("\r\n");
    if (buffer_.size() >= kBufferSize) Flush();
  }
  // Finishes the file started last. Returns "" or what went wrong.
  std::string End();
  // Renames every finished file into place. Returns "" or what went wrong.
  std::string Commit();

 private:
  struct Pending {
    std::string temp_path, final_path;
    bool existed;  // a file of that name was there before
  };

  void Flush();
  void Abandon();

  std::string dir_;
  bool created_dir_;
  std::vector<Pending> pending_;
  std::vector<std::string> placed_;  // renamed into place, new names only
  std::string buffer_;
  int fd_ = -1;
  int error_ = 0;  // errno of the first failed write of the current file
  bool committed_ = false;
};

}  // namespace ph::booktools
