// A book's chapter file read line by line with the book's line rules: CR
// ends a line and an LF right after it belongs to the line end; any other
// LF is an ordinary character; a line longer than the field is cut and the
// rest skipped to its end; a Ctrl-Z (26) ends the text wherever it stands.
// A position is the file offset of the next unread byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "text/byte_blocks.h"
#include "text/growing_file.h"
#include "text/line_find.h"
#include "text/line_source.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ph {

class BookTextReader final : public LineSource {
 public:
  // A read costs some microseconds of its own besides the bytes it copies,
  // so the counts that run through a file (to its end, or to a find) read
  // the whole buffer at a time; 512 KiB still leaves their scan in a core's
  // L2. Lines are read 128 KiB at a time: a window filled after a move
  // (Home) needs only a few hundred of them.
  static constexpr std::size_t kBufferSize = 512 * 1024;
  static constexpr std::size_t kLineReadSize = 128 * 1024;
  static_assert(kBufferSize % kLineReadSize == 0, "line reads fill the buffer exactly");

  // How the file was opened, for Rewind and Copy: by its name (opened again
  // at each rewind, with the checks of the first open), or as a descriptor
  // only (an unnamed temporary file), which is read again from its start.
  enum class Origin { kName, kDescriptor };
  // Takes `fd` over, read from its start.
  BookTextReader(int fd, std::string path, Origin origin, bool regular_only);
  ~BookTextReader() override;

  bool Eof() override {
    if (error_ == 0 && !text_ended_ && pos_ < end_) return buffer_[pos_] == kCtrlZ;
    return SlowEof();
  }
  std::size_t ReadLine(std::uint8_t* dest, std::size_t capacity) override {
    if (capacity == WindowLine::kCapacity) return ReadLineFast<WindowLine::kCapacity>(dest);
    return ReadLineSlow(dest, capacity);
  }
  std::size_t ReadLinesInBuffer(WindowLine* lines, std::size_t count) override;
  std::uint64_t Tell() const override { return buffer_start_ + pos_; }
  void Seek(std::uint64_t offset) override;
  int Rewind() override;
  std::int64_t SkipToEnd(std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks) override {
    return SkipLines(nullptr, lines_read, step, marks).lines;
  }
  Skipped SkipLinesWithoutFind(const LineFind& find, std::int64_t lines_read, std::int64_t step,
                               std::vector<std::uint64_t>& marks) override {
    return SkipLines(&find, lines_read, step, marks);
  }
  bool ShrankUnderReader() const override;
  // The file is still being written by `growing` (nullptr: it is whole): it
  // is asked to grow before each read, and its failure ends the text as a
  // read error would. Copies read it the same way.
  void ReadWhileGrowing(GrowingFile* growing) { growing_ = growing; }
  Opened Copy() const override;
  bool IsOpen() const override { return fd_ >= 0; }
  int Close() override;

  // The bytes of the line rules.
  static constexpr std::uint8_t kCR = 13;
  static constexpr std::uint8_t kLF = 10;
  static constexpr std::uint8_t kCtrlZ = 26;

 private:
  // The common case of a chapter line, kept inline because whole chapters
  // are read line by line: the line and its line end lie in the buffer with
  // N bytes to spare, so the line is copied in whole 16-byte blocks.
  template <std::size_t N>
  std::size_t ReadLineFast(std::uint8_t* dest) {
    if (error_ == 0 && !text_ended_ && end_ - pos_ > N) {
      const std::uint8_t* start = buffer_.get() + pos_;
      const std::uint8_t* limit = buffer_.get() + next_ctrl_z_;
      const std::uint8_t* cr = FindCarriageReturn(start, limit);
      if (cr < limit && cr + 1 < buffer_.get() + end_) {
        std::size_t length = static_cast<std::size_t>(cr - start);
        if (length > N) length = N;
        CopyBlocks<N>(dest, start, length);
        pos_ = static_cast<std::size_t>(cr + 1 - buffer_.get());
        if (buffer_[pos_] == kLF) ++pos_;
        return length;
      }
    }
    return ReadLineSlow(dest, N);
  }
  // The first `length` (at most N) bytes in 16-byte blocks, the last of
  // which may take bytes after them (or overlap the one before, to stay
  // within N): a memcpy of a varying size is a call and a slow string
  // instruction here, and a fixed N-byte copy costs an empty line as much
  // as a full one. `src` must have N bytes readable.
  template <std::size_t N>
  static void CopyBlocks(std::uint8_t* dest, const std::uint8_t* src, std::size_t length) {
    if constexpr (N < 16) {
      std::memcpy(dest, src, N);
    } else {
      std::size_t i = 0;
      for (; i < length && i + 16 <= N; i += 16) std::memcpy(dest + i, src + i, 16);
      if (i < length) std::memcpy(dest + N - 16, src + N - 16, 16);
    }
  }
  // Chapter lines are short, so the call overhead of memchr dominates: a
  // 16-byte compare inline finds most line ends in two or three steps.
  static const std::uint8_t* FindCarriageReturn(const std::uint8_t* from, const std::uint8_t* limit) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
    while (limit - from >= 16) {
      __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
      int hits = _mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr));
      if (hits != 0) return from + __builtin_ctz(static_cast<unsigned>(hits));
      from += 16;
    }
#endif
    const void* found = std::memchr(from, kCR, static_cast<std::size_t>(limit - from));
    return found ? static_cast<const std::uint8_t*>(found) : limit;
  }
  std::size_t ReadLineSlow(std::uint8_t* dest, std::size_t capacity);
  bool SlowEof();
  class Count;
  Skipped SkipLines(const LineFind* find, std::int64_t lines_read, std::int64_t step,
                    std::vector<std::uint64_t>& marks);
  // Moves the bytes not yet read to the front of the buffer and reads more
  // after them. False when nothing more came.
  bool ReadMoreAfterRest();
  // One read of up to `size` bytes into the buffer from `at` on: the bytes
  // read, or 0 when none came (the file's end or a failure, which is noted).
  std::size_t ReadBufferAt(std::size_t at, std::size_t size);
  // Reads the next buffer once the current one is used up. For lines it
  // reads kLineReadSize and finds the first Ctrl-Z; for a count it reads the
  // whole buffer, and next_ctrl_z_ says none: the count finds it itself.
  enum class ReadFor { kLines, kCount };
  bool Fill(ReadFor purpose = ReadFor::kLines);
  void ResetBuffer(std::uint64_t start);
  // next_ctrl_z_ from pos_ on.
  void FindNextCtrlZ();

  int fd_;
  std::string path_;
  Origin origin_;
  bool regular_only_;  // as the file was first opened, for Rewind
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t buffer_start_ = 0;  // file offset of buffer_[0]
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t next_ctrl_z_ = 0;  // index of the first 26 at or after pos_, or end_
  bool physical_end_ = false;
  bool text_ended_ = false;  // a Ctrl-Z was met
  GrowingFile* growing_ = nullptr;
};

}  // namespace ph
