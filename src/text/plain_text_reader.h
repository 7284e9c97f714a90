// A single text file read as the viewer's lines: its source lines (ended by
// LF, CR LF or CR) are converted to display lines (plain_text.h) one at a
// time as they are read, never the whole file first, so the first page of a
// huge file shows at once and memory stays bounded. A source line longer
// than kMaxUnit bytes is converted in pieces of that size.
//
// A position names the source line (or piece) by its byte offset and a
// display line within it: offset << kIndexBits | index. Reading forward from
// any position told gives exactly the lines that followed it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_source.h"

namespace ph {

class PlainTextReader final : public LineSource {
 public:
  static constexpr std::size_t kMaxUnit = std::size_t{1} << 20;
  static constexpr int kIndexBits = 24;  // a piece of 1 MiB has fewer display lines

  // Opens `path` (a regular file) to be read from its start. A file too large for a position fails with EFBIG.
  static Opened Open(std::string_view path);
  // Takes `fd`, a regular file opened as `path`, over.
  PlainTextReader(int fd, std::string path);
  ~PlainTextReader() override;

  // True when no display line remains; false while an error is pending.
  bool Eof() override { return !HaveLine() && error_ == 0; }
  // The next display line, its first `capacity` bytes kept. Empty at the
  // end and while an error is pending.
  std::size_t ReadLine(std::uint8_t* dest, std::size_t capacity) override;
  // In display lines.
  std::int64_t SkipToEnd(std::int64_t lines_read, std::int64_t step, std::vector<std::uint64_t>& marks) override;
  // In display lines; a find is one in a display line as the reader gives it.
  Skipped SkipLinesWithoutFind(const LineFind& find, std::int64_t lines_read, std::int64_t step,
                               std::vector<std::uint64_t>& marks) override;
  std::uint64_t Tell() const override;
  void Seek(std::uint64_t position) override;
  // Back to the start, with nothing kept of what was read: the file may
  // have changed.
  int Rewind() override;
  bool ShrankUnderReader() const override;
  Opened Copy() const override { return Open(path_); }
  bool IsOpen() const override { return fd_ >= 0; }
  int Close() override;

 private:
  // The end of what has been read of the file, for telling that it shrank.
  std::uint64_t BytesRead() const { return raw_start_ + raw_length_; }
  bool HaveLine();
  bool LoadUnit(std::uint64_t offset);
  std::size_t Have(std::uint64_t offset, std::size_t want);
  bool ReadMore();
  std::size_t UnitLength(std::uint64_t offset, std::size_t available, std::uint64_t& following);
  struct Tally {
    std::int64_t lines;  // display lines counted, those read before included
    std::int64_t step;
    std::vector<std::uint64_t>& marks;
    // The count after which the next mark is noted, or never.
    std::int64_t NextDue() const {
      std::int64_t line = static_cast<std::int64_t>(marks.size()) * step;
      return line > lines ? line : INT64_MAX;
    }
  };
  class EndCount;
  // Room in `marks` for those the rest of the file may bring.
  void ReserveMarks(std::vector<std::uint64_t>& marks, std::int64_t step) const;
  void CountUnitLines(std::uint64_t unit, std::size_t first, std::size_t lines, std::uint64_t after_last,
                      Tally& tally);
  std::uint64_t CountConvertedLine(std::uint64_t start, Tally& tally);

  int fd_;
  std::string path_;
  std::unique_ptr<char[]> raw_;
  std::uint64_t raw_start_ = 0;  // file offset of raw_[0]
  std::size_t raw_length_ = 0;
  bool physical_end_ = false;  // raw_ reaches the end of the file

  std::vector<std::string> lines_;  // display lines of the loaded unit
  std::size_t lines_length_ = 0;    // its length in bytes, without its line end
  std::uint64_t unit_start_ = 0;    // offset of the unit the next line belongs to
  std::uint64_t following_ = 0;     // offset of the unit after the loaded one
  std::size_t next_ = 0;            // index of the next display line in its unit
  bool loaded_ = false;             // lines_ holds the unit at unit_start_
};

}  // namespace ph
