// Randomised check of the line reader against a plain model of the line
// rules, on files of random bytes rich in CR, LF and Ctrl-Z, with random
// field capacities, and returns to remembered positions.
// Usage: fuzz_line_reader ITERATIONS [SEED]
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "support/test_support.h"

namespace {

// The model: one pass over the bytes, as the format describes them.
std::vector<std::string> ModelLines(const std::string& bytes, std::size_t capacity) {
  std::size_t end = bytes.find('\x1A');
  if (end == std::string::npos) end = bytes.size();
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < end) {
    std::size_t cr = bytes.find('\r', i);
    std::size_t stop = cr == std::string::npos || cr > end ? end : cr;
    lines.push_back(bytes.substr(i, std::min(stop - i, capacity)));
    i = stop;
    if (i < end) {  // at a CR
      ++i;
      if (i < end && bytes[i] == '\n') ++i;
    }
  }
  return lines;
}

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
    std::vector<std::string> expected = ModelLines(bytes, capacity);

    ph::TextFile file;
    if (file.Open(path, true) != 0) return Fail(it, "open failed");
    std::vector<std::string> got;
    std::vector<std::uint64_t> starts;
    while (!file.Eof()) {
      if (got.size() > expected.size()) return Fail(it, "more lines than the model");
      starts.push_back(file.Tell());
      std::size_t n = file.ReadLine(buf.data(), capacity);
      got.emplace_back(reinterpret_cast<char*>(buf.data()), n);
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
  }
  std::printf("fuzz_line_reader: %lu iterations passed\n", iterations);
  return 0;
}
