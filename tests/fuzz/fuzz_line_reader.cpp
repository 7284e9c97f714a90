// Randomised check of the line reader against a plain model of the line
// rules, on files of random bytes rich in CR, LF and Ctrl-Z, with random
// field capacities, returns to remembered positions, and the counting skip
// to the end, and to the first line that holds a word, against reading
// line by line.
// Usage: fuzz_line_reader ITERATIONS [SEED]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/line_model.h"
#include "text/line_find.h"
#include "core/pstring.h"
#include "text/text_file.h"
#include "support/test_support.h"

namespace {

std::string RandomBytes(std::mt19937& rng) {
  static const char kAlphabet[] = {'\r', '\n', '\x1A', 'a', 'b', ' ', '\t', '\0', '\xFF'};
  std::size_t length = std::uniform_int_distribution<std::size_t>(0, 600)(rng);
  if (rng() % 50 == 0) length += ph::TextFile::kBufferSize;  // across buffer refills
  int ctrl_z_odds = 1 + static_cast<int>(rng() % 400);
  std::string s;
  for (std::size_t i = 0; i < length; ++i) {
    char c = kAlphabet[rng() % sizeof(kAlphabet)];
    if (c == '\x1A' && static_cast<int>(rng() % ctrl_z_odds) != 0) c = 'z';
    s += c;
  }
  return s;
}

// Reads the whole file into PString<80> slots, with now and then a return
// to the start of a line read before, and compares every line and the
// position after it with the model.
bool ReadsIntoSlotsAgree(ph::TextFile& file, const std::string& bytes, const std::vector<std::uint64_t>& ends,
                         std::mt19937& rng) {
  const std::vector<std::string> expected = ph::fuzz::ModelLines(bytes, 80);
  if (file.Reopen() != 0) return false;
  ph::PString<80> slot;
  std::size_t i = 0;
  int returns = 3;
  while (!file.Eof()) {
    if (i >= expected.size()) return false;
    file.ReadLine(slot);
    if (slot.Str() != expected[i] || file.Tell() != ends[i]) return false;
    ++i;
    if (returns > 0 && i > 1 && rng() % 16 == 0) {  // back to the start of an earlier line
      --returns;
      i = rng() % i;
      file.Seek(i == 0 ? 0 : ends[i - 1]);
    }
  }
  return i == expected.size();
}

// Reads the whole file into PString<80> slots in runs of random length with
// ReadLinesInBuffer, going on with ReadLine where a run stops short, and
// compares every line and the position after each run with the model.
bool ReadsInRunsAgree(ph::TextFile& file, const std::string& bytes, const std::vector<std::uint64_t>& ends,
                      std::mt19937& rng) {
  const std::vector<std::string> expected = ph::fuzz::ModelLines(bytes, 80);
  if (file.Reopen() != 0) return false;
  std::vector<ph::PString<80>> slots(64);
  std::size_t i = 0;
  while (!file.Eof()) {
    const std::size_t wanted = rng() % slots.size();
    const std::size_t read = file.ReadLinesInBuffer(slots.data(), wanted);
    if (read > wanted || i + read > expected.size()) return false;
    for (std::size_t k = 0; k < read; ++k)
      if (slots[k].Str() != expected[i + k]) return false;
    i += read;
    if (read > 0 && file.Tell() != ends[i - 1]) return false;
    if (read == wanted || file.Eof()) continue;
    if (i >= expected.size()) return false;
    file.ReadLine(slots[0]);
    if (slots[0].Str() != expected[i] || file.Tell() != ends[i]) return false;
    ++i;
  }
  return i == expected.size() && file.ReadLinesInBuffer(slots.data(), slots.size()) == 0;
}

// A word of one to five bytes that letters of either case match; now and
// then with a CR or Ctrl-Z, which no line can hold.
ph::LineFind RandomWord(std::size_t kept, std::mt19937& rng, std::string& word) {
  static const char kBytes[] = {'a', 'b', 'A', 'B', ' ', '\t', '\n', '\xFF', '\r', '\x1A'};
  word.clear();
  std::vector<std::uint8_t> want, fold;
  for (std::size_t n = 1 + rng() % 5; n > 0; --n) {
    const char c = kBytes[rng() % (rng() % 8 == 0 ? sizeof(kBytes) : sizeof(kBytes) - 2)];
    const bool letter = (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
    word += c;
    fold.push_back(letter ? 0x20 : 0);
    want.push_back(static_cast<std::uint8_t>(c | fold.back()));
  }
  return ph::LineFind(std::move(want), std::move(fold), kept);
}

bool HoldsWord(const std::string& line, const std::string& word) {
  auto same = [](char a, char b) {
    const bool letter = (b | 0x20) >= 'a' && (b | 0x20) <= 'z';
    return letter ? (a | 0x20) == (b | 0x20) : a == b;
  };
  for (std::size_t at = 0; at + word.size() <= line.size(); ++at) {
    std::size_t k = 0;
    while (k < word.size() && same(line[at + k], word[k])) ++k;
    if (k == word.size()) return true;
  }
  return false;
}

// From line k, skipping to the first line that holds a word stops before
// the line of the model that holds it, or runs to the end when none does,
// noting the same line starts on the way as reading line by line.
bool SkipToFindAgrees(ph::TextFile& file, const std::vector<std::string>& expected, std::size_t capacity,
                      std::int64_t step, const std::vector<std::uint64_t>& want_marks, std::mt19937& rng) {
  std::string word;
  const ph::LineFind find = RandomWord(capacity, rng, word);
  const std::size_t k = expected.empty() ? 0 : rng() % (expected.size() + 1);
  if (file.Reopen() != 0) return false;
  std::vector<std::uint64_t> marks{0};
  std::vector<std::uint8_t> buf(capacity);
  for (std::size_t i = 0; i < k; ++i) {
    file.ReadLine(buf.data(), capacity);
    if ((i + 1) % static_cast<std::size_t>(step) == 0 && (i + 1) / static_cast<std::size_t>(step) == marks.size())
      marks.push_back(file.Tell());
  }
  std::size_t first = k;
  while (first < expected.size() && !HoldsWord(expected[first], word)) ++first;
  const ph::TextFile::Skipped got = file.SkipLinesWithoutFind(find, static_cast<std::int64_t>(k), step, marks);
  if (got.lines != static_cast<std::int64_t>(first - k) || got.stopped != (first < expected.size())) return false;
  std::vector<std::uint64_t> want(want_marks.begin(),
                                  want_marks.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                           want_marks.size(), first / static_cast<std::size_t>(step) + 1)));
  return marks == want && (got.stopped || file.Eof());
}

int Fail(unsigned long iteration, const char* what) {
  std::fprintf(stderr, "fuzz_line_reader: iteration %lu: %s\n", iteration, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long iterations = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20261220u;
  std::mt19937 rng(seed);
  ph::test::TempDir dir;
  std::string path = dir.File("chapter.txt");
  std::vector<std::uint8_t> buf(256);

  for (unsigned long it = 0; it < iterations; ++it) {
    std::string bytes = RandomBytes(rng);
    std::size_t capacity = 1 + rng() % 80;
    dir.Write("chapter.txt", bytes);
    std::vector<std::string> expected = ph::fuzz::ModelLines(bytes, capacity);

    ph::TextFile file;
    if (file.Open(path, true) != 0) return Fail(it, "open failed");
    std::vector<std::string> got;
    std::vector<std::uint64_t> starts, ends;
    while (!file.Eof()) {
      if (got.size() > expected.size()) return Fail(it, "more lines than the model");
      starts.push_back(file.Tell());
      std::size_t n = file.ReadLine(buf.data(), capacity);
      got.emplace_back(reinterpret_cast<char*>(buf.data()), n);
      ends.push_back(file.Tell());
    }
    if (got != expected) return Fail(it, "lines differ from the model");
    if (file.ReadLine(buf.data(), capacity) != 0) return Fail(it, "a line after the end");

    if (!starts.empty()) {  // a remembered position reads the same line again
      std::size_t k = rng() % starts.size();
      file.Seek(starts[k]);
      std::size_t n = file.ReadLine(buf.data(), capacity);
      if (std::string(reinterpret_cast<char*>(buf.data()), n) != expected[k])
        return Fail(it, "a line read after Seek differs");
    }

    // Skipping from line k to the end counts the remaining lines and notes
    // the same line starts as reading them one by one.
    std::size_t k = expected.empty() ? 0 : rng() % (expected.size() + 1);
    std::int64_t step = 1 + static_cast<std::int64_t>(rng() % 7);
    std::vector<std::uint64_t> want_marks{0}, got_marks{0};
    for (std::size_t i = 0; i < ends.size(); ++i)
      if ((i + 1) % static_cast<std::size_t>(step) == 0 &&
          (i + 1) / static_cast<std::size_t>(step) == want_marks.size())
        want_marks.push_back(ends[i]);
    if (file.Reopen() != 0) return Fail(it, "reopen failed");
    for (std::size_t i = 0; i < k; ++i) {
      file.ReadLine(buf.data(), capacity);
      if ((i + 1) % static_cast<std::size_t>(step) == 0 &&
          (i + 1) / static_cast<std::size_t>(step) == got_marks.size())
        got_marks.push_back(file.Tell());
    }
    std::int64_t skipped = file.SkipToEnd(static_cast<std::int64_t>(k), step, got_marks);
    if (skipped != static_cast<std::int64_t>(expected.size() - k)) return Fail(it, "SkipToEnd miscounted");
    if (!file.Eof()) return Fail(it, "not at the end after SkipToEnd");
    if (got_marks != want_marks) return Fail(it, "SkipToEnd noted wrong line starts");
    if (!SkipToFindAgrees(file, expected, capacity, step, want_marks, rng))
      return Fail(it, "the skip to the first find disagrees with the model");

    // The reads into the viewer's 80-byte slots take their own inline path;
    // a return to a line start on the way must not disturb it.
    if (!ReadsIntoSlotsAgree(file, bytes, ends, rng)) return Fail(it, "reads into slots differ from the model");
    if (!ReadsInRunsAgree(file, bytes, ends, rng)) return Fail(it, "runs of lines differ from the model");
  }
  std::printf("fuzz_line_reader: %lu iterations passed\n", iterations);
  return 0;
}
