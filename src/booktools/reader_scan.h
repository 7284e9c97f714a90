// Reads a book file's bytes the way the reader does (a line ends at CR, an
// LF right after the CR belongs to the line end, any other LF is a
// character of the line, a Ctrl-Z ends the text) and notes everything that
// will show differently from what the author most likely meant.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ph::booktools {

struct ByteMasks;

// A count and the line where it was first met (lines counted from 1).
struct Tally {
  std::int64_t count = 0;
  std::int64_t first_line = 0;
  void Add(std::int64_t line) {
    if (count++ == 0) first_line = line;
  }
};

class ReaderScan {
 public:
  static constexpr std::size_t kKeptBytes = 255;

  // Keeps the first kKeptBytes bytes of each of the first `keep_lines`
  // lines; lines longer than `width` are counted as long.
  ReaderScan(std::size_t keep_lines, std::size_t width);
  ~ReaderScan();
  ReaderScan(const ReaderScan&) = delete;
  ReaderScan& operator=(const ReaderScan&) = delete;

  void Feed(std::string_view chunk);
  void Finish();

  struct KeptLine {
    std::string head;  // the first bytes of the line
    std::int64_t length = 0;
  };

  std::int64_t lines = 0;  // as the reader counts them
  Tally crlf_ends, cr_ends, lone_lfs, tabs, long_lines, utf8_sequences;
  std::int64_t invalid_utf8_bytes = 0;
  std::string first_utf8;        // the bytes of the first UTF-8 sequence
  std::int64_t ctrl_z_line = 0;  // the line a Ctrl-Z ends the text in, or 0
  bool text_after_ctrl_z = false;
  std::vector<KeptLine> kept;

 private:
  bool LineIsPastUse(std::size_t i) const;
  std::size_t SkipLineRest(const unsigned char* p, std::size_t i, std::size_t n);
  std::size_t TakeBlocks(const unsigned char* p, std::size_t i, std::size_t limit, bool plain);
  bool PlainRunApplies(std::size_t i) const;
  std::size_t RunPlain(const unsigned char* p, std::size_t i, std::size_t blocks);
  std::size_t RunBlocks(const unsigned char* p, std::size_t i, std::size_t blocks);
  std::size_t Block(const unsigned char* p, std::size_t i, const ByteMasks& m);
  void Step(unsigned char c, std::uint64_t pos);
  void EndLineAt(std::uint64_t cr_pos);
  void NoteLength(std::uint64_t length);
  void ResolveCr(bool lf_follows, std::uint64_t next_pos);
  void HighByte(unsigned char c, std::uint64_t pos);
  void BreakSequence();
  void KeepByte(unsigned char c);

  std::size_t keep_lines_;
  std::size_t width_;
  std::uint64_t offset_ = 0;      // stream position of the chunk being fed
  std::uint64_t line_start_ = 0;  // stream position where the current line starts
  bool pending_cr_ = false;       // the last byte was a CR; an LF may follow
  std::int64_t pending_cr_line_ = 0;
  bool ended_ = false;  // a Ctrl-Z was met
  std::uint64_t text_end_ = 0;
  // A UTF-8 sequence under way.
  int needed_ = 0;
  int sequence_length_ = 0;
  std::uint64_t expected_at_ = 0;
  unsigned char next_low_ = 0x80, next_high_ = 0xBF;
  std::array<char, 4> sequence_{};
  std::unique_ptr<ByteMasks[]> masks_;  // per block, made a batch at a time
};

}  // namespace ph::booktools
