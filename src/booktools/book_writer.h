// Writes the files of a book so that no half-written book is ever seen:
// each file is written without a name (or, where the file system cannot do
// that, under a hidden temporary name in the book's directory) and all get
// their names at the end, BOOK.CFG last. Whatever fails, or is abandoned,
// takes everything it wrote with it; a run killed outright leaves nothing
// behind where the file system has unnamed files.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ph::booktools {

class BookWriter {
 public:
  static constexpr std::size_t kBufferSize = 256 * 1024;

  enum class Naming {
    kUnnamedWherePossible,
    kTemporaryNames,  // what a file system without unnamed files gets
  };

  // `dir` must exist; `created_dir`: this run made it, so a failure removes it.
  BookWriter(std::string dir, bool created_dir, Naming naming = Naming::kUnnamedWherePossible)
      : dir_(std::move(dir)), created_dir_(created_dir), naming_(naming) {}
  ~BookWriter();  // abandons everything not committed
  BookWriter(const BookWriter&) = delete;
  BookWriter& operator=(const BookWriter&) = delete;

  // Starts the file that will be called `name` in the directory, with the
  // permission bits `mode` as far as the umask allows. Returns "" or what
  // went wrong. Bytes go to the file started last.
  std::string Begin(const std::string& name, mode_t mode);
  // Adds one line and its CR LF.
  void AddLine(std::string_view line) {
    buffer_.append(line);
    buffer_.append("\r\n");
    if (buffer_.size() >= kBufferSize) Flush();
  }
  // Adds bytes as they are.
  void Add(std::string_view bytes) {
    buffer_.append(bytes);
    if (buffer_.size() >= kBufferSize) Flush();
  }
  // How many bytes the file started last holds so far.
  std::uint64_t Offset() const { return flushed_ + buffer_.size(); }
  // Writes `bytes` over what the file started last holds at `offset` (a
  // header whose sizes are known only at the end).
  void Overwrite(std::uint64_t offset, std::string_view bytes);
  // Finishes the file started last. Returns "" or what went wrong.
  std::string End();
  // Gives every finished file its name. Returns "" or what went wrong.
  std::string Commit();

  // True for a name that this writer gives its named temporary files.
  static bool IsOwnTemporary(std::string_view name);
  // Removes the temporary files that a run killed outright left in `dir`.
  // Returns how many there were.
  static int RemoveStaleTemporaries(const std::string& dir);

 private:
  struct Pending {
    std::string final_path;
    std::string temp_path;  // "" while the file has no name
    int fd;                 // open until it is named, for an unnamed file
    bool existed;           // a file of that name was there before
  };

  int OpenUnnamed(mode_t mode);
  std::string Place(Pending& p);
  int LinkUnnamed(int fd, const std::string& path) const;
  void Flush();
  void Abandon();

  std::string dir_;
  bool created_dir_;
  Naming naming_;
  std::vector<Pending> pending_;
  std::vector<std::string> placed_;  // named in place, new names only
  std::string buffer_;
  std::uint64_t flushed_ = 0;  // bytes of the current file handed to the system
  int fd_ = -1;
  int error_ = 0;  // errno of the first failed write of the current file
  bool committed_ = false;
};

}  // namespace ph::booktools
