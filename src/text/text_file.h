// Buffered text files read line by line with the book's line rules:
// CR ends a line and an LF right after it belongs to the line end; any other
// LF is an ordinary character; a line longer than the field is cut and the
// rest skipped to its end; a Ctrl-Z (26) ends the text wherever it stands.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/break_check.h"
#include "text/line_find.h"
#include "text/plain_text_reader.h"
#include "core/pstring.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ph {

// The name to open for `name`: the name itself when such a file exists,
// else the single entry of its directory that matches it without regard to
// case (books made on DOS carry upper-case names), else `name` unchanged.
std::string ResolveFileName(std::string_view name);

class TextFile {
 public:
  // A read costs some microseconds of its own besides the bytes it copies,
  // so the counts that run through a file (to its end, or to a find) read
  // the whole buffer at a time; 512 KiB still leaves their scan in a core's
  // L2. Lines are read 128 KiB at a time: a window filled after a move
  // (Home) needs only a few hundred of them.
  static constexpr std::size_t kBufferSize = 512 * 1024;
  static constexpr std::size_t kLineReadSize = 128 * 1024;
  static_assert(kBufferSize % kLineReadSize == 0, "line reads fill the buffer exactly");

  TextFile();
  ~TextFile();
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens `name` (resolved by ResolveFileName) for reading from its start.
  // With `regular_only`, anything but a regular file and the empty name are
  // refused: a directory with EISDIR, a FIFO, device or socket with
  // kNotRegularFile. Returns 0 or the errno value, which then also stays
  // pending as Error(), as a failed read's would.
  int Open(std::string_view name, bool regular_only);
  static constexpr int kNotRegularFile = EINVAL;
  // Reads an already open file: takes `fd` (which must be a regular file)
  // over and reads it from its start; `display_path` is what Path() tells.
  // Reopen then goes back to the start of the same descriptor. Returns 0 or
  // the errno value, pending as after Open; `fd` is closed on failure.
  int OpenDescriptor(int fd, std::string display_path);
  // Leaves the file closed with `error` pending, as a failed Open does, for
  // opens made elsewhere (a book in an archive).
  void FailOpen(int error);
  // Opens the file that `other` reads, with a position of its own, from its
  // start. Returns 0 or the errno value.
  int OpenCopyOf(const TextFile& other);
  // Opens `path` (a regular file) as ordinary text: its lines are read as
  // they are shown, converted by PlainTextReader, and positions are that
  // reader's. Returns 0 or the errno value.
  int OpenPlainText(std::string_view path);
  // Closes and opens the same file again, at its start, with the checks of
  // the first open. On failure nothing is open and the error is pending: the
  // text ends there. Returns 0 or errno.
  int Reopen();
  // Closes the file. Returns 0 or the errno value of the close.
  int Close();
  bool IsOpen() const { return fd_ >= 0; }
  const std::string& Path() const { return path_; }

  // True when the next byte is 26 or no byte remains. False while a read
  // error is pending.
  bool Eof() {
    if (error_ == 0 && !text_ended_ && pos_ < end_) return buffer_[pos_] == kCtrlZ;
    return SlowEof();
  }

  // Reads the next line, keeping its first `capacity` bytes. At the end of
  // the text, and while an error is pending, the line reads empty.
  std::size_t ReadLine(std::uint8_t* dest, std::size_t capacity);
  template <std::size_t N>
  void ReadLine(PString<N>& line) {
    line.SetLength(ReadLineFast<N>(line.MutableData()));
  }
  // Reads and drops the next line.
  void SkipLine() { ReadLine(nullptr, 0); }
  // Reads lines into lines[0], lines[1], ... as ReadLine would, up to
  // `count` of them, for as long as each lies whole in the buffer; stops
  // before the end of the text (where Eof() is true) and before any line
  // that needs a read. Returns how many were read: the caller reads on
  // with ReadLine. Whole windows of short lines are read this way without
  // a call and its end tests per line.
  template <std::size_t N>
  std::size_t ReadLinesInBuffer(PString<N>* lines, std::size_t count) {
    if (plain_ || error_ != 0 || text_ended_) return 0;  // a converted text has no such buffer
    const std::uint8_t* const base = buffer_.get();
    const std::uint8_t* const limit = base + next_ctrl_z_;
    const std::uint8_t* const end = base + end_;
    const std::uint8_t* at = base + pos_;
    // The CRs (before `limit`) and LFs of the 64 bytes at `block`, found
    // once for all the lines that end in them.
    const std::uint8_t* block = at;
    std::uint64_t crs = 0;
    std::uint64_t lfs = 0;
    std::size_t n = 0;
    for (; n < count && at < limit && static_cast<std::size_t>(end - at) > N; ++n) {
      std::size_t offset = static_cast<std::size_t>(at - block);
      std::uint64_t ahead = offset < 64 ? crs >> offset : 0;
      if (ahead == 0) {  // no CR left in the block: the next 64 bytes
        if (end - at < 64) break;
        block = at;
        offset = 0;
        LineEndMasks(block, crs, lfs);
        if (limit - block < 64) crs &= (std::uint64_t{1} << (limit - block)) - 1;
        ahead = crs;
      }
      const std::uint8_t* cr;
      if (ahead != 0) {
        cr = at + __builtin_ctzll(ahead);
      } else {  // a line longer than the block
        cr = FindCarriageReturn(at, limit);
        if (cr >= limit) break;
      }
      if (cr + 1 >= end) break;
      std::size_t length = static_cast<std::size_t>(cr - at);
      if (length > N) length = N;
      CopyBlocks<N>(lines[n].MutableData(), at, length);
      lines[n].SetLength(length);
      const std::size_t after = static_cast<std::size_t>(cr + 1 - block);
      at = cr + 1;
      if (after < 64 ? (lfs >> after & 1) != 0 : *at == kLF) ++at;
    }
    pos_ = static_cast<std::size_t>(at - base);
    return n;
  }
  // Reads the rest of the text without keeping it and returns how many lines
  // it held. `lines_read` is the number of lines read before. Whenever a
  // line whose number is a multiple of `step` ends, the position after it is
  // appended to `marks`, as long as marks.size() is that multiple / step:
  // marks[k] is where line k * step + 1 starts.
  std::int64_t SkipToEnd(std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks) {
    return SkipLines(nullptr, lines_read, step, marks).lines;
  }
  // As SkipToEnd, but stops before the first line that holds a find of
  // `find` (within the bytes of it that a read keeps): `stopped` then, the
  // find's line is the one after the lines skipped, and the position is
  // somewhere in it. A converted text stops at once, before its next line.
  struct Skipped {
    std::int64_t lines = 0;
    bool stopped = false;
  };
  Skipped SkipLinesWithoutFind(const LineFind& find, std::int64_t lines_read, std::int64_t step,
                               std::vector<std::uint64_t>& marks) {
    return SkipLines(&find, lines_read, step, marks);
  }

  // The errno value of a failed read, or 0. Stays until TakeError or a reopen.
  int Error() const { return error_; }
  int TakeError() {
    int e = error_;
    error_ = 0;
    return e;
  }

  // Position of the next unread byte, and a return to such a position.
  std::uint64_t Tell() const { return plain_ ? plain_->Tell() : buffer_start_ + pos_; }
  void Seek(std::uint64_t offset);

  // True when the file is now shorter than what has been read of it: it was
  // cut under the reader, and positions noted earlier may lie past its end.
  bool ShrankUnderReader() const;

  // Every read first asks `check` (nullptr: nobody), and a read interrupted
  // by a signal is retried only when the check lets it go on.
  void WatchBreaks(BreakCheck* check) { break_check_ = check; }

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
    return ReadLine(dest, N);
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
  // Bit i: byte i of the 64 at `block` is a CR / an LF.
  static void LineEndMasks(const std::uint8_t* block, std::uint64_t& crs, std::uint64_t& lfs) {
#if defined(__SSE2__)
    const __m128i cr = _mm_set1_epi8(static_cast<char>(kCR));
    const __m128i lf = _mm_set1_epi8(static_cast<char>(kLF));
    crs = lfs = 0;
    for (int part = 3; part >= 0; --part) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part));
      crs = crs << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, cr)));
      lfs = lfs << 16 | static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lf)));
    }
#else
    crs = lfs = 0;
    for (int i = 0; i < 64; ++i) {
      crs |= static_cast<std::uint64_t>(block[i] == kCR) << i;
      lfs |= static_cast<std::uint64_t>(block[i] == kLF) << i;
    }
#endif
  }
  bool SlowEof();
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
  int OpenPath(const std::string& path, bool regular_only);

  int fd_ = -1;
  std::string path_;
  bool regular_only_ = false;  // as the file was first opened, for Reopen
  bool by_descriptor_ = false;  // opened by OpenDescriptor: path_ only names it
  // Set for ordinary text. The buffer below then stays empty, so the inline
  // paths always fall through to the calls that hand over to this reader.
  std::unique_ptr<PlainTextReader> plain_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::uint64_t buffer_start_ = 0;  // file offset of buffer_[0]
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  std::size_t next_ctrl_z_ = 0;  // index of the first 26 at or after pos_, or end_
  bool physical_end_ = false;
  bool text_ended_ = false;  // a Ctrl-Z was met
  int error_ = 0;
  BreakCheck* break_check_ = nullptr;
};

}  // namespace ph
