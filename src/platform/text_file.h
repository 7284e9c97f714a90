// Buffered text files read line by line with the book's line rules:
// CR ends a line and an LF right after it belongs to the line end; any other
// LF is an ordinary character; a line longer than the field is cut and the
// rest skipped to its end; a Ctrl-Z (26) ends the text wherever it stands.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/pstring.h"

namespace ph {

// The name to open for `name`: the name itself when such a file exists,
// else the single entry of its directory that matches it without regard to
// case (books made on DOS carry upper-case names), else `name` unchanged.
std::string ResolveFileName(std::string_view name);

class TextFile {
 public:
  static constexpr std::size_t kBufferSize = 128 * 1024;

  TextFile();
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens `name` (resolved by ResolveFileName) for reading from its start.
  // With `regular_only`, anything but a regular file (a directory, a FIFO, a
  // device) and the empty name are refused. Returns 0 or the errno value.
  int Open(std::string_view name, bool regular_only);
  // Closes and opens the same file again, at its start. Returns 0 or errno.
  int Reopen();
  // Closes the file. Returns 0 or the errno value of the close.
  int Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  // True when the next byte is 26 or no byte remains. False while a read
  // error is pending.
  bool Eof();

  // Reads the next line, keeping its first `capacity` bytes. At the end of
  // the text, and while an error is pending, the line reads empty.
  std::size_t ReadLine(std::uint8_t* dest, std::size_t capacity);
  template <std::size_t N>
  void ReadLine(PString<N>& line) {
    line.SetLength(ReadLine(line.MutableData(), N));
  }
  // Reads and drops the next line.
  void SkipLine() { ReadLine(nullptr, 0); }

  // The errno value of a failed read, or 0. Stays until TakeError or a reopen.
  int Error() const { return error_; }
  int TakeError() {
    int e = error_;
    error_ = 0;
    return e;
  }

  // Position of the next unread byte, and a return to such a position.
  std::uint64_t Tell() const { return buffer_start_ + pos_; }
  void Seek(std::uint64_t offset);

 private:
  bool Fill();
  void ResetBuffer(std::uint64_t start);

  int fd_ = -1;
  std::string path_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t buffer_start_ = 0;  // file offset of buffer_[0]
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t next_ctrl_z_ = 0;  // index of the first 26 at or after pos_, or end_
  bool physical_end_ = false;
  bool text_ended_ = false;  // a Ctrl-Z was met
  int error_ = 0;
};

}  // namespace ph
