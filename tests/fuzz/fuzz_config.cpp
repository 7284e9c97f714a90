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
#include "fuzz/config_model.h"
#include "shell/shell.h"
#include "support/test_support.h"

namespace {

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
    if (const char* problem = ph::fuzz::CheckConfig(*program, ph::fuzz::ConfigModel(bytes))) return Fail(it, problem);
    std::remove(name);
  }
  std::printf("fuzz_config: %lu iterations passed\n", iterations);
  return 0;
}
