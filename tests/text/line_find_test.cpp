// The finder in raw bytes against a byte-by-byte reading of the line rules,
// on random bytes rich in line ends and near misses, for every instruction
// set this processor runs.
#include "text/line_find.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace ph {
namespace {

using Vectors = LineFind::Vectors;

struct Word {
  std::vector<std::uint8_t> want, fold;
};

// Letters match in either case.
Word WordOf(const std::string& text) {
  Word w;
  for (unsigned char c : text) {
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    w.fold.push_back(letter ? 0x20 : 0);
    w.want.push_back(static_cast<std::uint8_t>(c | w.fold.back()));
  }
  return w;
}

// Each place in turn: where its line starts, whether the word fits in the
// part of the line kept, and byte by byte whether it is there.
LineFind::Hit Reference(const std::vector<std::uint8_t>& text, std::ptrdiff_t line_start, const Word& w,
                        std::size_t kept, bool ends) {
  const std::size_t size = text.size();
  if (w.want.empty()) return {size, true};
  std::ptrdiff_t start = line_start;
  for (std::size_t at = 0; at < size; ++at) {
    if (at > 0 && text[at - 1] == 13) start = static_cast<std::ptrdiff_t>(text[at] == 10 ? at + 1 : at);
    const auto column = static_cast<std::ptrdiff_t>(at) - start;
    if (column < 0 || static_cast<std::size_t>(column) + w.want.size() > kept) continue;
    std::size_t k = 0;
    while (k < w.want.size() && at + k < size && text[at + k] != 13 && text[at + k] != 26 &&
           (text[at + k] | w.fold[k]) == w.want[k])
      ++k;
    if (k == w.want.size()) return {at, true};
    if (at + k == size && !ends) return {at, false};
  }
  return {size, true};
}

std::vector<Vectors> AllVectors() {
  std::vector<Vectors> all;
  for (Vectors v : {Vectors::kNone, Vectors::kSse2, Vectors::kAvx2, Vectors::kAvx512})
    if (LineFind::Supported(v)) all.push_back(v);
  return all;
}

TEST(LineFind, AgreesWithTheLineRulesForEveryInstructionSet) {
  std::mt19937 rng(20261220u);
  const std::string alphabet = "tThHeE \t\n\r\x1A\x80.";
  for (int round = 0; round < 4000; ++round) {
    std::string word;
    for (std::size_t n = rng() % 7; n > 0; --n) word += alphabet[rng() % (rng() % 6 == 0 ? alphabet.size() : 6)];
    const Word w = WordOf(word);
    // Mostly the word's own bytes, so that near misses abound; lines of
    // every length, some past what is kept.
    std::vector<std::uint8_t> text(rng() % 400);
    const unsigned line_end_odds = 2 + rng() % 120;
    for (auto& b : text) {
      if (rng() % line_end_odds == 0)
        b = rng() % 2 ? 13 : 10;
      else
        b = static_cast<std::uint8_t>(!word.empty() && rng() % 3 != 0 ? word[rng() % word.size()]
                                                                        : alphabet[rng() % alphabet.size()]);
    }
    const std::size_t kept = 1 + rng() % 90;
    std::ptrdiff_t line_start = -static_cast<std::ptrdiff_t>(rng() % 100);
    if (!text.empty() && text[0] == 10 && rng() % 2 == 0) line_start = 1;  // the LF of a CR LF before
    const bool ends = rng() % 3 == 0;
    const LineFind::Hit want = Reference(text, line_start, w, kept, ends);
    for (Vectors v : AllVectors()) {
      const LineFind find(w.want, w.fold, kept, v);
      const LineFind::Hit got = find.First(text.data(), text.size(), line_start, ends);
      ASSERT_EQ(got.index, want.index) << "round " << round << ", vectors " << static_cast<int>(v);
      if (want.index < text.size()) {
        ASSERT_EQ(got.decided, want.decided) << "round " << round;
      }
    }
  }
}

constexpr std::size_t kNone = SIZE_MAX;  // no find: the answer is the size of the bytes

struct Case {
  const char* name;
  std::string text;
  std::string word;
  std::ptrdiff_t line_start;
  bool ends;
  std::size_t index;
  bool decided;
};

TEST(LineFind, PlacesThatLinesMakeSpecial) {
  const std::string dots(77, '.');
  const std::vector<Case> cases = {
      {"either case of a letter", "xx THE", "the", 0, false, 3, true},
      {"the last bytes a line keeps", dots + "the\r", "the", 0, false, 77, true},
      {"one byte past them", dots + ".the\r", "the", 0, false, kNone, true},
      {"the line started earlier", "..the", "the", -76, false, kNone, true},
      {"the next line starts after CR LF", dots + "..\r\nthe", "the", 0, false, 81, true},
      {"an LF alone is a character", "a\nb", "a\nb", 0, false, 0, true},
      {"the LF of a CR LF is not", "a\r\nb", "\nb", 0, false, kNone, true},
      {"the LF before these bytes is not", "\nb", "\nb", 1, false, kNone, true},
      {"no find across a line end", "ab\rc", "b\rc", 0, false, kNone, true},
      {"no find across a Ctrl-Z", "ab\x1A", "b\x1A", 0, false, kNone, true},
      {"runs past the bytes", "xxth", "the", 0, false, 2, false},
      {"where the text ends", "xxth", "the", 0, true, kNone, true},
      {"nothing to find", "abc", "", 0, false, kNone, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Word w = WordOf(c.word);
    const std::vector<std::uint8_t> text(c.text.begin(), c.text.end());
    for (Vectors v : AllVectors()) {
      const LineFind::Hit got = LineFind(w.want, w.fold, 80, v).First(text.data(), text.size(), c.line_start, c.ends);
      EXPECT_EQ(got.index, c.index == kNone ? text.size() : c.index);
      EXPECT_EQ(got.decided, c.decided);
    }
  }
}

}  // namespace
}  // namespace ph
