// Benchmark of opening a chapter of a book in a zip: extracting the member
// into its unnamed temporary file and opening it for the window, against
// `unzip -p` of the same member to /dev/null, in the same run (best of seven
// each, the archive in the page cache). Goal: at most 2 x unzip. Timed for a
// chapter of the sample book's size and for a 64 MiB one. The archive is
// made with `zip` in a temporary directory, removed at the end. Exits 1 when
// a goal is missed.
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "devices/archive/archive_book.h"
#include "support/test_support.h"

namespace {

using ph::bench::BestOf;
using ph::bench::Clock;
using ph::bench::RunQuietly;
using ph::bench::SecondsSince;

constexpr int kRuns = 7;

std::string Prose(std::uint64_t bytes) {
  static const char* kWords[] = {"the", "reader", "turns", "a", "page", "and", "window", "slides", "along"};
  std::string text;
  std::uint64_t seed = 99;
  while (text.size() < bytes) {
    std::string line;
    while (line.size() < 60) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      line += kWords[(seed >> 33) % 9];
      line += ' ';
    }
    text += line + "\r\n";
  }
  return text;
}

bool Compare(const std::string& archive, const std::string& temp, const std::string& member, std::uint64_t bytes) {
  const double unzip = BestOf(kRuns, [&] {
    auto start = Clock::now();
    if (RunQuietly({"unzip", "-p", archive, member}) != 0) throw std::runtime_error("unzip failed");
    return SecondsSince(start);
  });
  int error = 0;
  auto book = ph::ArchiveBook::Load(archive, temp, ph::ArchiveBook::kMemberLimit, error);
  if (!book) throw std::runtime_error("cannot read " + archive);
  const double open = BestOf(kRuns, [&] {
    ph::TextFile file;
    auto start = Clock::now();
    if (book->Open(file, member, true) != 0) throw std::runtime_error("cannot open " + member);
    return SecondsSince(start);
  });
  const bool pass = open <= 2 * unzip;
  std::printf("  %s (%.1f MiB): unzip -p %.4f s   chapter open %.4f s   ratio %.2f (goal: at most 2.00)   %s\n",
              member.c_str(), static_cast<double>(bytes) / (1 << 20), unzip, open, open / unzip,
              pass ? "PASS" : "FAIL");
  return pass;
}

}  // namespace

int main() {
  try {
    ph::test::TempDir dir;
    const std::uint64_t small = 20 * 1024, large = 64ull << 20;
    dir.Write("book/BOOK.CFG", "Bench\r\n");
    dir.Write("book/SMALL.TXT", Prose(small));
    dir.Write("book/LARGE.TXT", Prose(large));
    const std::string archive = dir.File("book.zip");
    if (RunQuietly({"sh", "-c", "cd '" + dir.File("book") + "' && zip -q -r '" + archive + "' ."}) != 0)
      throw std::runtime_error("zip failed");
    dir.Write("tmp/.keep", "");
    std::printf("Opening a chapter of a zip against unzip -p of the same member\n");
    bool pass = Compare(archive, dir.File("tmp"), "SMALL.TXT", small);
    pass = Compare(archive, dir.File("tmp"), "LARGE.TXT", large) && pass;
    std::printf("%s\n", pass ? "all goals met" : "some goals missed");
    return pass ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "archive_bench: %s\n", e.what());
    return 2;
  }
}
