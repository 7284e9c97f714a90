// The search passes over the stretches without a find in the file's bytes:
// at every find and at the end, the window, its line numbers and flags, the
// noted window starts and the file position must be those of the scan that
// reads every line into the window and tests every column.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/test_support.h"
#include "viewer/viewer.h"
#include "viewer/viewer_rig.h"

namespace ph {
namespace {

// A chapter file read with the book's line rules, or (`plain`) a single
// text converted as it is read.
struct Reader : test::ChapterReader {
  Reader(const std::string& path, bool plain) : test::ChapterReader(path) {
    if (!plain) return;
    if (book.ChapterText.OpenPlainText(path) != 0) throw std::runtime_error("open failed");
    viewer.LoadFromStart();
  }
};

struct WindowState {
  int current_line, last_line;
  std::int64_t window_end_line;
  int more_before, more_after;
  std::vector<std::string> slots;  // all 400: those after LastLine too
  std::uint64_t position;
  std::vector<std::uint64_t> window_starts;
  bool operator==(const WindowState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const WindowState& s) {
  return out << "CurrentLine " << s.current_line << ", LastLine " << s.last_line << ", WindowEndLine "
             << s.window_end_line << ", MoreBefore " << s.more_before << ", MoreAfter " << s.more_after
             << ", position " << s.position << ", " << s.window_starts.size() << " window starts";
}

WindowState StateOf(Reader& r) {
  const Viewer& v = r.viewer;
  WindowState s{v.CurrentLine, v.LastLine, v.WindowEndLine, v.MoreBefore, v.MoreAfter, {},
                r.book.ChapterText.Tell(), v.WindowStartOffsets};
  for (int slot = 1; slot <= kWindowSlots; ++slot) s.slots.push_back(v.ChapterLines[slot].Str());
  return s;
}

std::uint8_t Upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 32) : c; }

std::string UpperCased(const std::string& typed) {
  std::string text;
  for (unsigned char c : typed) text += static_cast<char>(Upper(c));
  return text;
}

// The scan as its rule reads: every column of every slot from the first,
// the window refilled at slot 376. Counts the finds, and notes the state at
// each of the `wanted` ones (counted from 1) and, as the last, at the end.
std::vector<WindowState> LineByLine(const std::string& path, const std::string& text,
                                    const std::vector<std::size_t>& wanted, std::size_t& finds, bool plain = false) {
  Reader r(path, plain);
  Viewer& v = r.viewer;
  std::vector<WindowState> states;
  finds = 0;
  v.CurrentLine = 1;
  while (v.CurrentLine <= v.LastLine) {
    const std::string line = v.ChapterLines[static_cast<std::size_t>(v.CurrentLine)].Str();
    for (std::size_t c = 0; !text.empty() && c + text.size() <= line.size(); ++c) {
      std::size_t k = 0;
      while (k < text.size() && Upper(static_cast<std::uint8_t>(line[c + k])) == static_cast<std::uint8_t>(text[k])) ++k;
      if (k < text.size()) continue;
      ++finds;
      if (std::find(wanted.begin(), wanted.end(), finds) != wanted.end()) states.push_back(StateOf(r));
    }
    ++v.CurrentLine;
    if (v.CurrentLine > kRefillForwardAbove) v.RefillForward();
  }
  states.push_back(StateOf(r));
  return states;
}

// The search itself, going on at every find before the `find`-th (from 1)
// and looking at the state where it waits at that one; past the last find,
// the state after "Nothing found.".
WindowState SearchTo(const std::string& path, const std::string& text, std::size_t find, std::size_t finds,
                     bool plain = false) {
  Reader r(path, plain);
  r.viewer.SearchText.Assign(text);
  for (std::size_t k = 1; k < find; ++k) r.backend.AtNextWait(keys::kEnter);
  if (find <= finds) {
    EXPECT_THROW(r.viewer.SearchChapter(), ScriptExhausted) << "no find " << find;
  } else {
    r.backend.AtNextWait(keys::Ch(' '));  // closes "Nothing found."
    r.viewer.SearchChapter();
    EXPECT_TRUE(r.backend.ScriptDone()) << "more finds than " << finds;
  }
  return StateOf(r);
}

// Chapters of short and long lines of odd bytes, with CR, CR LF and bare LF,
// now and then a Ctrl-Z or no last line end, and beginnings of the word all
// around. The word's own bytes are kept out of the rest, so that its finds
// are the ones planted: in either case, at any column, at the end of a slot
// or cut by it, and across the ends of the file's first buffers.
class RandomChapter {
 public:
  explicit RandomChapter(std::mt19937& rng) : rng_(rng) {}

  std::string Word() {
    static const std::string kTyped = "tThHeE@`[{ \x80.";
    std::string word;
    const std::size_t length = 1 + Pick(Pick(3) == 0 ? 12 : 5);
    for (std::size_t n = 0; n < length; ++n) word += kTyped[Pick(kTyped.size())];
    return word;
  }

  std::string Bytes(const std::string& word) {
    const std::size_t lines = Pick(4) == 0 ? 1 + Pick(60) : 300 + Pick(Pick(3) == 0 ? 9000 : 1500);
    const std::size_t longest = Pick(3) == 0 ? 200 : 90;
    const std::size_t finds_apart = std::vector<std::size_t>{20, 300, 3000, 100000}[Pick(4)];
    std::string bytes;
    for (std::size_t n = 0; n < lines; ++n) {
      std::string line;
      for (std::size_t k = Pick(longest); k > 0; --k) line += Noise(word);
      if (Pick(finds_apart) == 0) Plant(line, Cased(word));
      if (word.size() > 1 && Pick(3) == 0) Plant(line, Cased(word.substr(0, 1 + Pick(word.size() - 1))));
      bytes += line + (Pick(8) == 0 ? "\r" : "\r\n");
    }
    // The window's lines are read a line read at a time; the search's count
    // goes on from there a whole buffer at a time.
    for (std::size_t end : {TextFile::kLineReadSize, TextFile::kLineReadSize + TextFile::kBufferSize})
      if (end + word.size() < bytes.size() && Pick(2) == 0) {
        bytes.replace(end - Pick(word.size() + 1), word.size(), Cased(word));
        if (Pick(3) == 0) bytes.replace(end - 1, 2, "\r\n");
      }
    if (Pick(6) == 0) bytes.pop_back();                                                 // no last line end
    if (Pick(6) == 0) bytes.insert(bytes.size() - Pick(bytes.size() / 3 + 1), "\x1A");  // the text ends early
    return bytes;
  }

 private:
  std::size_t Pick(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }

  // Letters, tabs, control and high bytes, bare LFs: any but the word's.
  char Noise(const std::string& word) {
    static const std::string kOdd = "\t\x01\x1B\x7F\xFF\x80\n";
    for (;;) {
      const char c = Pick(4) == 0 ? kOdd[Pick(kOdd.size())] : static_cast<char>((Pick(2) ? 'a' : 'A') + Pick(26));
      if (word.find(static_cast<char>(c ^ 0x20)) == std::string::npos && word.find(c) == std::string::npos) return c;
    }
  }

  std::string Cased(const std::string& word) {
    std::string cased = word;
    for (char& c : cased)
      if (Pick(2) == 0 && (c | 0x20) >= 'a' && (c | 0x20) <= 'z') c = static_cast<char>(c ^ 0x20);
    return cased;
  }

  // At any column, ending at the slot's last column, or one past it.
  void Plant(std::string& line, const std::string& word) {
    const std::size_t slot = PString<80>::kCapacity;
    std::size_t column = Pick(line.size() + 1);
    if (Pick(3) == 0 && word.size() <= slot) column = slot - word.size() + Pick(2);
    line.resize(std::max(line.size(), column), '.');
    line.insert(column, word);
  }

  std::mt19937& rng_;
};

// `plain`: the chapters are read as single texts, their lines converted and
// wrapped, and the search passes over them in the bytes all the same.
void ExpectSearchesAsTheScanLineByLine(int rounds, bool plain) {
  std::mt19937 rng(20261220u);
  RandomChapter chapters(rng);
  for (int round = 0; round < rounds; ++round) {
    const std::string word = chapters.Word();
    const std::string text = UpperCased(word);
    test::TempDir dir;
    const std::string path = dir.File("c.txt");
    dir.Write("c.txt", chapters.Bytes(word));
    std::size_t finds = 0;
    LineByLine(path, text, {}, finds, plain);
    SCOPED_TRACE("round " + std::to_string(round) + ", \"" + word + "\", " + std::to_string(finds) + " finds");
    // Some finds, each reached afresh, and the end.
    std::vector<std::size_t> looked_at;
    for (std::size_t find : {std::size_t{1}, std::size_t{2}, finds / 2, finds, 1 + rng() % (finds + 1)})
      if (find >= 1 && find <= finds && std::find(looked_at.begin(), looked_at.end(), find) == looked_at.end())
        looked_at.push_back(find);
    std::sort(looked_at.begin(), looked_at.end());
    const std::vector<WindowState> want = LineByLine(path, text, looked_at, finds, plain);
    for (std::size_t i = 0; i < looked_at.size(); ++i)
      ASSERT_EQ(SearchTo(path, text, looked_at[i], finds, plain), want[i]) << "find " << looked_at[i];
    ASSERT_EQ(SearchTo(path, text, finds + 1, finds, plain), want.back()) << "the end";
  }
}

TEST(SearchSkip, LeavesTheWindowAsTheScanLineByLineAtEveryFindAndAtTheEnd) {
  ExpectSearchesAsTheScanLineByLine(150, false);
}

TEST(SearchSkip, InASingleTextLeavesTheWindowAsTheScanLineByLine) { ExpectSearchesAsTheScanLineByLine(60, true); }

// Reaches the state at every find and at the end, and compares each with
// the scan line by line.
void ExpectSameAsLineByLine(const std::string& path, const std::string& text) {
  std::size_t finds = 0;
  LineByLine(path, text, {}, finds);
  std::vector<std::size_t> all(finds);
  for (std::size_t k = 0; k < finds; ++k) all[k] = k + 1;
  const std::vector<WindowState> want = LineByLine(path, text, all, finds);
  for (std::size_t find = 1; find <= finds + 1; ++find)
    ASSERT_EQ(SearchTo(path, text, find, finds), want[find - 1]) << "find " << find;
}

// A find and the end in each place where a window starts, ends, or is
// scanned up to before its refill, as far as the third window.
TEST(SearchSkip, FindsAndEndsAtTheEdgesOfWindows) {
  const std::vector<long> edges = {1, 24, 375, 376, 399, 400, 401, 675, 676, 699, 700, 701, 975, 976, 999, 1000, 1001};
  for (long lines : edges) {
    for (long needle : edges) {
      if (needle > lines + 1) continue;
      SCOPED_TRACE(std::to_string(lines) + " lines, needle on line " + std::to_string(needle));
      std::vector<std::string> chapter;
      for (long n = 1; n <= lines; ++n) chapter.push_back("Line " + std::to_string(n) + (n == needle ? " needle" : ""));
      test::TempDir dir;
      dir.Write("c.txt", test::CrLf(chapter));
      ExpectSameAsLineByLine(dir.File("c.txt"), "NEEDLE");
    }
  }
}

}  // namespace
}  // namespace ph
