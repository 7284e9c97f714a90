// Benchmark of the book tools through the real binary, side by side with the
// tools they are measured against, in the same run (best of five each, the
// two commands run in turn, the files in the page cache for all):
//  - pagehaven --make-book on a 100 MiB UTF-8 text must take at most 2 x
//    `iconv -f UTF-8 -t CP437//TRANSLIT` on the same file;
//  - pagehaven --check on the book made from it (a 100 MiB chapter) must take
//    at most 2 x `wc -l` on that chapter;
//  - pagehaven --check on a book whose BOOK.CFG is one line of 100 MiB (the
//    rest of a line that can no longer matter is skipped) must take at most
//    2 x `wc -l` on that file;
//  - neither may use more memory for 100 MiB than for 10 MiB (peak resident
//    size within 2 MiB).
// The files are generated in a temporary directory and removed at the end.
// Prints the figures and PASS or FAIL per goal; exits 1 on a FAIL.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

using ph::bench::BestOf;
using ph::bench::Clock;
using ph::bench::SecondsSince;

constexpr std::uint64_t kBigBytes = 100ull << 20;
constexpr std::uint64_t kSmallBytes = 10ull << 20;
constexpr int kRuns = 5;
constexpr double kTimeGoal = 2.0;
constexpr long kMemoryGoalKiB = 2048;

struct Measured {
  double seconds = 0;
  long max_rss_kib = 0;
  int status = 0;
};

// Runs a command with its output thrown away; its time and peak memory.
Measured Run(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Clock::time_point start = Clock::now();
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot run " + args[0]);
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  return {SecondsSince(start), usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : 128};
}

// `expected_status`: what the command ends with when it did its work.
double TimeOnce(const std::vector<std::string>& args, const std::string& remove_first = "", int expected_status = 0) {
  if (!remove_first.empty()) std::filesystem::remove_all(remove_first);
  Measured m = Run(args);
  if (m.status != expected_status) throw std::runtime_error(args[0] + " " + args[1] + " failed");
  return m.seconds;
}

double BestTime(const std::vector<std::string>& args, const std::string& remove_first = "") {
  return BestOf(kRuns, [&] { return TimeOnce(args, remove_first); });
}

struct SideBySide {
  double ours = 0, theirs = 0;
};

// The best times of our command and the one it is measured against, run in
// turn, so that a busy spell of the machine falls on both alike.
SideBySide BestTimesInTurn(const std::vector<std::string>& ours, const std::vector<std::string>& theirs,
                           const std::string& remove_before_ours = "", int ours_status = 0) {
  SideBySide best{TimeOnce(ours, remove_before_ours, ours_status), TimeOnce(theirs)};
  for (int i = 1; i < kRuns; ++i) {
    best.ours = std::min(best.ours, TimeOnce(ours, remove_before_ours, ours_status));
    best.theirs = std::min(best.theirs, TimeOnce(theirs));
  }
  return best;
}

// Ordinary prose as an author writes it: LF line ends, mostly ASCII, with
// accents, dashes, curly quotes and the euro sign, some tabs and some lines
// too long for the screen. Written a line at a time, so that this program's
// own memory (which its children's peak size includes until they start)
// stays small.
void WriteProse(const std::string& path, std::uint64_t bytes) {
  static const char* const kWords[] = {
      "the",  "reader", "chapter", "line",   "of",       "and",   "a",      "window", "book",
      "to",   "in",     "text",    "it",     "caf\u00e9", "na\u00efve", "\u2014", "\u201cquoted\u201d",
      "its",  "page",   "screen",  "keys",   "\u20ac5",  "that",  "it\u2019s", "terminal", "is"};
  constexpr std::size_t kCount = sizeof kWords / sizeof kWords[0];
  std::ofstream out(path, std::ios::binary);
  std::uint64_t written = 0, seed = 12345;
  auto next = [&] { return seed = seed * 6364136223846793005ULL + 1442695040888963407ULL, seed >> 33; };
  std::string line;
  while (written < bytes) {
    std::size_t width = next() % 50 == 0 ? 160 : 30 + next() % 48;
    line.clear();
    if (next() % 40 == 0) line += '\t';
    while (line.size() < width) {
      line += kWords[next() % kCount];
      line += ' ';
    }
    line.back() = '\n';
    if (written + line.size() > bytes) line.resize(bytes - written - 1), line += '\n';
    out << line;
    written += line.size();
  }
}

bool Report(const char* what, double ours, double theirs, const char* anchor) {
  double ratio = ours / theirs;
  bool pass = ratio <= kTimeGoal;
  std::printf("%-36s %8.3f s   %-36s %8.3f s   %.2fx (goal <= %.1fx) %s\n", what, ours, anchor, theirs, ratio,
              kTimeGoal, pass ? "PASS" : "FAIL");
  return pass;
}

bool ReportMemory(const char* what, long small_kib, long big_kib) {
  bool pass = big_kib - small_kib <= kMemoryGoalKiB;
  std::printf("%-36s peak %ld KiB for 10 MiB, %ld KiB for 100 MiB (goal: within %ld KiB) %s\n", what, small_kib,
              big_kib, kMemoryGoalKiB, pass ? "PASS" : "FAIL");
  return pass;
}

}  // namespace

int main() {
  std::string program = (std::filesystem::canonical("/proc/self/exe").parent_path() / "pagehaven").string();
  std::string pattern = (std::filesystem::temp_directory_path() / "ph-booktools-bench.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return 1;
  const std::string dir = pattern;
  const std::string big = dir + "/prose.txt", small = dir + "/small.txt";
  const std::string big_book = dir + "/big-book", small_book = dir + "/small-book";
  bool ok = true;
  try {
    WriteProse(big, kBigBytes);
    WriteProse(small, kSmallBytes);

    SideBySide make = BestTimesInTurn({program, "--make-book", big_book, big},
                                      {"iconv", "-f", "UTF-8", "-t", "CP437//TRANSLIT", big}, big_book);
    ok &= Report("pagehaven --make-book, 100 MiB", make.ours, make.theirs, "iconv -t CP437//TRANSLIT");

    const std::string chapter = big_book + "/PROSE.TXT";
    SideBySide check = BestTimesInTurn({program, "--check", big_book}, {"wc", "-l", chapter});
    ok &= Report("pagehaven --check, 100 MiB chapter", check.ours, check.theirs, "wc -l");
    // A BOOK.CFG of one line and no chapters: --check finds its error (exit 1).
    const std::string one_line_book = dir + "/one-line-book";
    std::filesystem::create_directories(one_line_book);
    {
      std::ofstream config(one_line_book + "/BOOK.CFG", std::ios::binary);
      const std::string block(1 << 20, 'x');
      for (std::uint64_t written = 0; written < kBigBytes; written += block.size()) config << block;
    }
    SideBySide one_line =
        BestTimesInTurn({program, "--check", one_line_book}, {"wc", "-l", one_line_book + "/BOOK.CFG"}, "", 1);
    ok &= Report("pagehaven --check, one-line BOOK.CFG", one_line.ours, one_line.theirs, "wc -l");
    std::filesystem::remove_all(one_line_book);
    // For the reading of the figures: what each command takes to start and
    // end on a book of one short line.
    std::ofstream(dir + "/one.txt") << "one line\n";
    if (Run({program, "--make-book", dir + "/one-book", dir + "/one.txt"}).status != 0) throw std::runtime_error("tiny book");
    std::printf("  (start-up: pagehaven --check on a one-line book %.3f s, wc -l on one line %.3f s)\n",
                BestTime({program, "--check", dir + "/one-book"}), BestTime({"wc", "-l", dir + "/one.txt"}));

    Measured make_small = Run({program, "--make-book", small_book, small});
    std::filesystem::remove_all(big_book);
    Measured make_big = Run({program, "--make-book", big_book, big});
    ok &= ReportMemory("pagehaven --make-book", make_small.max_rss_kib, make_big.max_rss_kib);
    Measured check_small = Run({program, "--check", small_book});
    Measured check_big = Run({program, "--check", big_book});
    ok &= ReportMemory("pagehaven --check", check_small.max_rss_kib, check_big.max_rss_kib);
  } catch (const std::exception& e) {
    std::printf("FAIL: %s\n", e.what());
    ok = false;
  }
  std::filesystem::remove_all(dir);
  return ok ? 0 : 1;
}
