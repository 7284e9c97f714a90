// Finding a text in the lines of a text file straight in the bytes read,
// without cutting them into lines first: the lines are those of the line
// reader (a CR ends a line, an LF right after it belongs to the line end),
// and a find must lie within the part of its line that the reader keeps.
// The bytes are tested with the widest vectors the processor has, chosen
// when the finder is made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ph {

class LineFind {
 public:
  // The instruction sets the first test can use; kBest: the widest this
  // processor runs.
  enum class Vectors { kBest, kNone, kSse2, kAvx2, kAvx512 };
  static bool Supported(Vectors vectors);

  // Byte k of the text matches a byte b when (b | fold[k]) == want[k]. A
  // find lies wholly within the first `kept` bytes of its line. An empty
  // text is found nowhere.
  LineFind(std::vector<std::uint8_t> want, std::vector<std::uint8_t> fold, std::size_t kept,
           Vectors vectors = Vectors::kBest);

  struct Hit {
    std::size_t index;  // where the find begins; the size of the bytes when there is none
    bool decided;       // false: the bytes end before the find is complete or ruled out
  };
  // The first find that begins in text[0, size). The line that holds
  // text[0] starts at index `line_start`: 0, below 0 when it started before
  // these bytes, or 1 when text[0] is the LF of a line end. A find that
  // would need bytes past `size` is answered undecided, unless the text
  // `ends` there. No find holds a Ctrl-Z, which ends the text.
  Hit First(const std::uint8_t* text, std::size_t size, std::ptrdiff_t line_start, bool ends = false) const;

  // The same text, found wherever it lies in its line.
  LineFind WithoutColumnLimit() const { return LineFind(want_, fold_, SIZE_MAX); }
  // Whether byte `b` (as it stands in the text) matches some byte of it.
  bool MatchesSomewhere(std::uint8_t b) const {
    for (std::size_t k = 0; k < want_.size(); ++k)
      if ((b | fold_[k]) == want_[k]) return true;
    return false;
  }

 private:
  // The first index from `from` on where the tested bytes of the text match
  // as far as text[0, size) reaches.
  using Scan = std::size_t (*)(const LineFind& find, const std::uint8_t* text, std::size_t size, std::size_t from);
  enum class Verdict { kFind, kNone, kUndecided };
  Verdict MatchAt(const std::uint8_t* text, std::size_t size, std::size_t at, bool ends) const;

  friend struct LineFindScans;
  std::vector<std::uint8_t> want_;
  std::vector<std::uint8_t> fold_;
  std::size_t kept_;
  // The bytes of the text that the vector test takes (at most 4), by their
  // index in it: the rarest in ordinary text, so that few places pass.
  static constexpr std::size_t kMostTested = 4;
  std::size_t tested_;
  std::array<std::size_t, kMostTested> tested_at_{};
  std::size_t reach_ = 0;  // one past the furthest tested index
  Scan scan_;
};

}  // namespace ph
