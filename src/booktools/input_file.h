// An input file of --make-book: opened once, looked over, then read again
// from its start for the conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ph::booktools {

class InputFile {
 public:
  static constexpr std::size_t kChunkSize = 256 * 1024;

  explicit InputFile(std::string path) : path_(std::move(path)) {}
  ~InputFile();
  InputFile(InputFile&& other) noexcept;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  InputFile& operator=(InputFile&&) = delete;

  // Opens the file and reads it through once: it must be a readable regular
  // file without NUL bytes. Returns "" or why the file cannot be a chapter.
  std::string Inspect();

  const std::string& Path() const { return path_; }
  bool Utf8() const { return utf8_; }
  bool HasByteOrderMark() const { return byte_order_mark_; }
  std::uint64_t Device() const { return device_; }
  std::uint64_t Inode() const { return inode_; }
  // Its permission bits.
  unsigned Mode() const { return mode_; }

  // Reads the file again from its start, chunk by chunk, into `on_chunk`
  // (std::string_view). Returns 0 or the errno value of a failed read.
  template <class OnChunk>
  int ReadAll(OnChunk&& on_chunk) {
    if (int e = Rewind(); e != 0) return e;
    std::string buffer(kChunkSize, '\0');
    for (;;) {
      long n = ReadChunk(buffer.data(), buffer.size());
      if (n < 0) return static_cast<int>(-n);
      if (n == 0) return 0;
      on_chunk(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
  }

 private:
  int Rewind();
  // Bytes read, 0 at the end, or minus the errno value.
  long ReadChunk(char* into, std::size_t size);

  std::string path_;
  int fd_ = -1;
  bool utf8_ = false;
  bool byte_order_mark_ = false;
  std::uint64_t device_ = 0, inode_ = 0;
  unsigned mode_ = 0;
};

}  // namespace ph::booktools
