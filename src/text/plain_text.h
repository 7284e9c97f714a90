// Ordinary text to the book's form. A byte stream is split into source lines
// at any line end (LF, CR LF or CR); each source line becomes display lines
// of at most 80 code page 437 bytes. Pure transforms: no I/O, and memory
// that does not grow with the text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ph {

inline constexpr std::size_t kDisplayWidth = 80;

// What a conversion changed in a way that loses information.
struct ConvertStats {
  std::int64_t transliterated = 0;    // characters written in a close form (possibly none)
  std::int64_t replaced = 0;          // characters with no form, written as '?'
  std::int64_t dropped_controls = 0;  // control characters dropped, Ctrl-Z not counted
  std::int64_t ctrl_z = 0;            // Ctrl-Z characters dropped
  bool wrapped = false;               // a line was longer than 80 and was wrapped
  std::string first_changed;          // the first few transliterated or replaced characters, UTF-8

  static constexpr int kFirstChangedMax = 5;
  void Reset() { *this = ConvertStats(); }
};

// Splits a byte stream into source lines: LF, CR LF and CR each end a line,
// also when the CR ends one chunk and its LF starts the next.
class LineSplitter {
 public:
  // Hands each complete line in `bytes` to on_line(std::string_view), without
  // its line end. A line cut by the chunk's end is kept until it ends.
  template <class OnLine>
  void Feed(std::string_view bytes, OnLine&& on_line) {
    FeedParts(bytes, [&](std::string_view part, bool ends_line) {
      if (!ends_line) {
        pending_.append(part);
      } else if (pending_.empty()) {
        on_line(part);
      } else {
        pending_.append(part);
        on_line(std::string_view(pending_));
        pending_.clear();
      }
    });
  }
  // Hands over the last line when the stream ended without a line end.
  template <class OnLine>
  void Finish(OnLine&& on_line) {
    FinishParts([&](std::string_view, bool) {
      on_line(std::string_view(pending_));
      pending_.clear();
    });
  }

  // The same without keeping anything: on_part(part, ends_line) gets each
  // piece of a line as it comes, the line's last piece with ends_line true.
  // Memory stays bounded even for a line of a gigabyte.
  template <class OnPart>
  void FeedParts(std::string_view bytes, OnPart&& on_part) {
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    if (after_cr_ && p < end) {
      after_cr_ = false;
      if (*p == '\n') ++p;
    }
    while (p < end) {
      const char* stop = FindLineEnd(p, end);
      if (stop == end) {
        line_open_ = true;
        on_part(std::string_view(p, static_cast<std::size_t>(end - p)), false);
        break;
      }
      line_open_ = false;
      ++lines_;
      on_part(std::string_view(p, static_cast<std::size_t>(stop - p)), true);
      if (*stop == '\r') {
        if (stop + 1 == end) {
          after_cr_ = true;
        } else if (stop[1] == '\n') {
          ++stop;
        }
      }
      p = stop + 1;
    }
  }
  template <class OnPart>
  void FinishParts(OnPart&& on_part) {
    if (line_open_) {
      line_open_ = false;
      ++lines_;
      on_part(std::string_view(), true);
    }
    after_cr_ = false;
  }

  // Lines handed over so far.
  std::int64_t Lines() const { return lines_; }

  // The first CR or LF in [from, end), or end.
  static const char* FindLineEnd(const char* from, const char* end);

 private:
  std::string pending_;
  std::int64_t lines_ = 0;
  bool line_open_ = false;  // bytes of a line came without its end yet
  bool after_cr_ = false;   // the last chunk ended with a CR: skip an LF at the next one's start
};

// Converts one source line, given in one piece or in several, to display
// lines. `utf8`: the bytes are UTF-8, else they are code page 437 already.
// Tabs expand to 8-column stops; control characters other than tab and form
// feed are dropped; each character becomes its code page 437 byte, else its
// close form (see translit.h), else '?'; lines longer than 80 wrap at the
// last space that fits, and a word longer than 80 is split. A narrower
// `width` (1 to 80) wraps there instead, for text that the caller indents.
class LineConverter {
 public:
  explicit LineConverter(bool utf8, ConvertStats* stats = nullptr, std::size_t width = kDisplayWidth)
      : utf8_(utf8), stats_(stats), width_(width < 1 ? 1 : width > kDisplayWidth ? kDisplayWidth : width) {}

  // Appends to `out` the display lines that `part` completes.
  void Add(std::string_view part, std::vector<std::string>& out);
  // Ends the source line: appends its last display line (an empty source
  // line gives one empty display line). The converter is then ready for the
  // next line.
  void EndLine(std::vector<std::string>& out);

 private:
  static constexpr std::size_t kNoText = kDisplayWidth;

  void Put(char c, std::vector<std::string>& out) {
    ++column_;
    if (length_ == width_) {
      Break(c, out);
      return;
    }
    if (c != ' ' && first_text_ == kNoText) first_text_ = length_;
    line_[length_++] = c;
  }
  void Break(char c, std::vector<std::string>& out);
  void AddPrintable(const char* p, std::size_t n, std::vector<std::string>& out);
  void AddByte(unsigned char c, std::vector<std::string>& out);
  void AddCharacter(char32_t u, std::vector<std::string>& out);
  void AddControl(unsigned char c, std::vector<std::string>& out);
  void Replace(char32_t shown_as, std::vector<std::string>& out);
  void NoteChanged(char32_t u);

  bool utf8_;
  ConvertStats* stats_;
  std::size_t width_;
  char line_[kDisplayWidth];
  std::size_t length_ = 0;
  std::size_t first_text_ = kNoText;  // index of the first non-space in line_
  std::uint64_t column_ = 0;          // column in the source line, for tab stops
  bool broken_ = false;               // this source line has been wrapped
  // A UTF-8 sequence under way: the code point so far, the bytes still
  // needed and the range the next byte must lie in.
  char32_t code_ = 0;
  int needed_ = 0;
  unsigned char next_low_ = 0x80, next_high_ = 0xBF;
};

// One source line (no line end) to display lines, appended to `out`.
void ConvertLine(std::string_view source, bool utf8, std::vector<std::string>& out,
                 ConvertStats* stats = nullptr);

// Checks UTF-8 given in chunks of any size.
class Utf8Validator {
 public:
  // False once the bytes so far are not UTF-8.
  bool Feed(std::string_view bytes);
  // True when everything fed is UTF-8 and no sequence is left unfinished.
  bool Finish() const { return valid_ && needed_ == 0; }

 private:
  bool valid_ = true;
  int needed_ = 0;
  unsigned char next_low_ = 0x80, next_high_ = 0xBF;
};

bool IsValidUtf8(std::string_view bytes);

}  // namespace ph
