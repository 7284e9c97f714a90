// Randomised check of the BOOK.CFG reader: random configuration files, rich
// in line ends, Ctrl-Z, long lines and the two setting words, are read into
// the program and compared with a plain model of the format.
// Every field must stay within its capacity and nothing may crash.
// Usage: fuzz_config ITERATIONS [SEED]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/captured_printer.h"
#include "shell/shell.h"
#include "support/test_support.h"

namespace {

// What the book should hold after reading `bytes`.
struct Expected {
  std::vector<std::string> titles;
  bool sound_off = false;
  bool centre = false;
  std::vector<std::string> names;
  std::vector<std::string> files;
};

// The file's lines, uncut, by the line rules.
std::vector<std::string> SplitLines(const std::string& bytes) {
  std::size_t end = std::min(bytes.find('\x1A'), bytes.size());
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < end) {
    std::size_t cr = bytes.find('\r', i);
    std::size_t stop = std::min(cr, end);
    lines.push_back(bytes.substr(i, stop - i));
    i = stop;
    if (i < end) {
      ++i;
      if (i < end && bytes[i] == '\n') ++i;
    }
  }
  return lines;
}

Expected Model(const std::string& bytes) {
  const std::vector<std::string> lines = SplitLines(bytes);
  std::size_t next = 0;
  auto read = [&](std::size_t capacity) {
    std::string line = next < lines.size() ? lines[next].substr(0, capacity) : "";
    ++next;
    return line;
  };
  Expected e;
  std::size_t width = 4;
  for (int i = 0; i < 3; ++i) {
    e.titles.push_back(read(76));
    width = std::max(width, e.titles.back().size());
  }
  for (std::string& t : e.titles) {
    std::size_t missing = width - t.size();
    t = std::string(missing / 2, ' ') + t + std::string(missing - missing / 2, ' ');
  }
  e.sound_off = read(70) == "no sound";
  e.centre = read(70) == "center";
  for (int i = 0; i < 45; ++i)
    if (std::string name = read(70); !name.empty()) e.names.push_back(name);
  for (std::size_t i = 0; i < e.names.size(); ++i) e.files.push_back(read(12));
  return e;
}

std::string RandomLine(std::mt19937& rng) {
  static const char* const kWords[] = {"no sound", "center", "No sound", "no sound ", "book.cfg", "QUIT"};
  static const char kAlphabet[] = {'a', 'Z', ' ', '\n', '\0', '\xFF', '\t', '.', '\x1A'};
  switch (rng() % 6) {
    case 0:
    case 1:
      return "";
    case 2:
      return kWords[rng() % std::size(kWords)];
    default: {
      // Mostly short; now and then longer than any field, so that it is cut.
      std::size_t length = rng() % 4 == 0 ? 60 + rng() % 40 : rng() % 20;
      std::string s;
      for (std::size_t i = 0; i < length; ++i) {
        char c = kAlphabet[rng() % sizeof(kAlphabet)];
        if (c == '\x1A' && rng() % 20 != 0) c = 'z';  // a Ctrl-Z now and then
        s += c;
      }
      return s;
    }
  }
}

std::string RandomConfig(std::mt19937& rng) {
  static const char* const kLineEnds[] = {"\r\n", "\r\n", "\r", "\n", "\r\n\n"};
  // Mostly long enough to reach the file-name lines after line 50.
  std::size_t count = rng() % 3 == 0 ? rng() % 50 : 50 + rng() % 60;
  std::string bytes;
  for (std::size_t i = 0; i < count; ++i) bytes += RandomLine(rng) + kLineEnds[rng() % std::size(kLineEnds)];
  if (rng() % 4 == 0 && !bytes.empty()) bytes.resize(rng() % bytes.size());  // ends mid-line
  return bytes;
}

template <std::size_t N>
bool Holds(const ph::PString<N>& field, const std::string& want) {
  return field.Length() <= N && field.Str() == want;
}

const char* Check(const ph::Program& program, const Expected& want) {
  const ph::Book& book = program.book;
  if (book.TitleWidth < 4 || book.TitleWidth > 76) return "title width out of range";
  for (int i = 1; i <= 3; ++i) {
    if (!Holds(book.TitleLines[i], want.titles[static_cast<std::size_t>(i - 1)])) return "title differs";
    if (book.TitleLines[i].Length() != static_cast<std::size_t>(book.TitleWidth)) return "title not padded";
  }
  if ((program.toolkit.SoundOn == 0) != want.sound_off) return "sound setting differs";
  if ((book.CentreMenu == 1) != want.centre || book.CentreMenu > 1) return "centring differs";
  if (book.ChapterCount > ph::kMaxChapters || book.ChapterCount != want.names.size()) return "chapter count differs";
  for (std::size_t i = 0; i < want.names.size(); ++i) {
    if (!Holds(book.ChapterNames[i + 1], want.names[i])) return "chapter name differs";
    if (!Holds(book.ChapterFiles[i + 1], want.files[i])) return "file name differs";
  }
  if (book.ChapterText.IsOpen()) return "configuration left open";
  return nullptr;
}

bool WriteFile(const char* name, const std::string& bytes) {
  std::FILE* f = std::fopen(name, "wb");
  if (f == nullptr) return false;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

int Fail(unsigned long iteration, const char* what) {
  std::fprintf(stderr, "fuzz_config: iteration %lu: %s\n", iteration, what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned long iterations = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 1000;
  unsigned seed = argc > 2 ? static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10)) : 20261221u;
  std::mt19937 rng(seed);
  ph::test::TempDir dir;
  ph::test::ScopedChdir cd(dir.Path());

  // One program for every file: the reader sets every field it reports, and
  // the sound switch is put back as start-up leaves it.
  ph::HeadlessConsole hc;
  ph::CapturedPrinter printer;
  auto program = std::make_unique<ph::Program>(hc.console, printer);
  for (unsigned long it = 0; it < iterations; ++it) {
    std::string bytes = RandomConfig(rng);
    const char* name = it % 2 == 0 ? "BOOK.CFG" : "book.cfg";  // both are found
    if (!WriteFile(name, bytes)) return Fail(it, "cannot write the file");
    program->toolkit.SoundOn = 1;
    try {
      program->shell.ReadBookConfig();
    } catch (const ph::ProgramExit& end) {
      return Fail(it, ("ended the program: " + end.message).c_str());
    }
    if (const char* problem = Check(*program, Model(bytes))) return Fail(it, problem);
    std::remove(name);
  }
  std::printf("fuzz_config: %lu iterations passed\n", iterations);
  return 0;
}
