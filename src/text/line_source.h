// Where a TextFile's lines come from. A source hands out the text as the
// viewer shows it, one line at a time, and tells a position before any line
// that reading on from it reproduces: the window notes such positions as it
// goes, comes back to them to refill backwards, and counts on to the end.
//
// Sources: the book's own line rules over a file (BookTextReader), and
// ordinary text converted line by line as it is read (PlainTextReader).
//
// A new source (a chapter converted from another format, say) plugs in so:
//   - derive from LineSource and implement Eof, ReadLine, Tell, Seek and
//     Rewind; a position may be any 64-bit value that Seek understands, as
//     long as it is told before a line and never goes back within a text;
//   - keep the failure of a read as Error() (it stays pending until
//     TakeError, a Seek or a Rewind) and read empty lines meanwhile;
//   - optionally override SkipToEnd (the default reads line by line),
//     SkipLinesWithoutFind (the default stops at once: the viewer then scans
//     line by line), ReadLinesInBuffer, ShrankUnderReader and WatchBreaks;
//   - Copy opens a second reader of the same text from its start (printing
//     reads through one while the window keeps its place);
//   - hand it to TextFile::OpenSource. The viewer never learns which source
//     it reads.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/break_check.h"
#include "core/pstring.h"

namespace ph {

class LineFind;

// A line as the window keeps it.
using WindowLine = PString<80>;

class LineSource {
 public:
  virtual ~LineSource() = default;

  // True when no line remains. False while a read error is pending.
  virtual bool Eof() = 0;
  // Reads the next line, keeping its first `capacity` bytes; returns how
  // many were kept. At the end, and while an error is pending, the line
  // reads empty.
  virtual std::size_t ReadLine(std::uint8_t* dest, std::size_t capacity) = 0;
  // Reads lines into lines[0], lines[1], ... up to `count`, for as long as
  // the source has them at hand without a read, and never the last line of
  // the text: returns how many were read. The caller goes on with ReadLine.
  virtual std::size_t ReadLinesInBuffer(WindowLine* /*lines*/, std::size_t /*count*/) { return 0; }

  // The position of the next line, and a return to such a position (an
  // error pending is dropped).
  virtual std::uint64_t Tell() const = 0;
  virtual void Seek(std::uint64_t position) = 0;
  // Back to the first line; the text may have changed meanwhile. Returns 0
  // or the errno value, which is then pending.
  virtual int Rewind() = 0;

  // Reads the rest of the text without keeping it and returns how many
  // lines it held. `lines_read` is the number of lines read before.
  // Whenever a line whose number is a multiple of `step` ends, the position
  // after it is appended to `marks`, as long as marks.size() is that
  // multiple / step: marks[k] is where line k * step + 1 starts.
  virtual std::int64_t SkipToEnd(std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks);
  // As SkipToEnd, but stops before the first line that holds a find of
  // `find`: `stopped` then, the find's line is the one after the lines
  // skipped, it starts at `line_start`, and the position is somewhere in
  // it. A source whose lines are not the bytes it reads stops at once,
  // before its next line.
  struct Skipped {
    std::int64_t lines = 0;
    bool stopped = false;
    std::uint64_t line_start = 0;
  };
  virtual Skipped SkipLinesWithoutFind(const LineFind& /*find*/, std::int64_t /*lines_read*/,
                                       std::int64_t /*step*/, std::vector<std::uint64_t>& /*marks*/) {
    return {0, true, Tell()};
  }

  // True when the text is now shorter than what has been read of it:
  // positions noted earlier may lie past its end.
  virtual bool ShrankUnderReader() const { return false; }

  // The errno value of a failed read, or 0.
  int Error() const { return error_; }
  int TakeError() {
    const int e = error_;
    error_ = 0;
    return e;
  }

  // Every read first asks `check` (nullptr: nobody), and a read interrupted
  // by a signal is retried only when the check lets it go on.
  void WatchBreaks(BreakCheck* check) { break_check_ = check; }

  // A second, independent reader of the same text, at its start.
  struct Opened {
    std::unique_ptr<LineSource> source;
    int error = 0;
  };
  virtual Opened Copy() const = 0;

  // Whether a file is open behind the source.
  virtual bool IsOpen() const { return true; }
  // Closes what the source reads. Returns 0 or the errno value of the close.
  virtual int Close() { return 0; }

 protected:
  int error_ = 0;
  BreakCheck* break_check_ = nullptr;
};

// No text: a file closed, or one whose open failed with `error`, which
// stays pending. Reads as an empty text.
class NoText final : public LineSource {
 public:
  explicit NoText(int error = 0) { error_ = error; }
  bool Eof() override { return error_ == 0; }
  std::size_t ReadLine(std::uint8_t*, std::size_t) override { return 0; }
  std::uint64_t Tell() const override { return 0; }
  void Seek(std::uint64_t) override {}
  // Nothing to go back to: the error of the open, or ENOENT.
  int Rewind() override { return error_ != 0 ? error_ : ENOENT; }
  Opened Copy() const override;
  bool IsOpen() const override { return false; }
};

}  // namespace ph
