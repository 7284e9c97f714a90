/*
 * Collects lines in a memory buffer, writes them to a hidden temporary file and later renames that
 * file to its real name. For each file the calls are Begin, any number of AddLine, then End;
 * Commit follows once for the whole set. The fd_, buffer_ and error_ members belong to the file
 * started last, so a file must be ended before the next is begun.
 */
#include "booktools/book_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace ph::booktools {

BookWriter::~BookWriter() {
  if (!committed_) Abandon();
}

std::string BookWriter::Begin(const std::string& name) {
  std::string final_path = dir_ + "/" + name;
  std::string temp = dir_ + "/." + name + ".XXXXXX";
  fd_ = ::mkstemp(temp.data());
  if (fd_ < 0) return "cannot write in " + dir_ + ": " + std::strerror(errno);
  // mkstemp gives 0600; a book is read by whoever may read the directory.
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
  struct stat st;
  pending_.push_back({temp, final_path, ::lstat(final_path.c_str(), &st) == 0});
  error_ = 0;
  buffer_.clear();
  buffer_.reserve(kBufferSize + 4096);
  return "";
}

// Loops because write may take just part of the buffer. Once error_ is set, later flushes discard
// their bytes, and End reports that first errno.
void BookWriter::Flush() {
  std::size_t done = 0;
  while (error_ == 0 && done < buffer_.size()) {
    ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error_ = errno;
    else done += static_cast<std::size_t>(n);
  }
  buffer_.clear();
}

std::string BookWriter::End() {
  Flush();
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  if (error_ != 0) return "cannot write " + pending_.back().final_path + ": " + std::strerror(error_);
  return "";
}

std::string BookWriter::Commit() {
  for (const Pending& p : pending_) {
    if (::rename(p.temp_path.c_str(), p.final_path.c_str()) != 0) {
      std::string why = "cannot write " + p.final_path + ": " + std::strerror(errno);
      Abandon();
      return why;
    }
    if (!p.existed) placed_.push_back(p.final_path);
  }
  committed_ = true;
  return "";
}

void BookWriter::Abandon() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  // After a partly done Commit some temporaries are already renamed; unlinking those names simply
  // fails.
  for (const Pending& p : pending_) ::unlink(p.temp_path.c_str());
  for (const std::string& path : placed_) ::unlink(path.c_str());
  pending_.clear();
  placed_.clear();
  if (created_dir_) ::rmdir(dir_.c_str());
}

}  // namespace ph::booktools
