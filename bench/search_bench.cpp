// Benchmark of the search: a search for a word that does not occur, through a
// 100 MiB chapter, must reach at least half the throughput of `grep -c -i`
// for the same word on the same file, measured in the same run (best of
// seven each, the file in the page cache for both). Two words are timed: one
// that begins like many words of the text, and one whose first letter is
// rare, where grep is at its quickest. The chapter is generated in a
// temporary directory and removed at the end. Prints the figures and PASS or
// FAIL per word; exits 1 on a FAIL.
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "support/program_rig.h"

namespace {

using ph::bench::BestOf;
using ph::bench::Clock;
using ph::bench::RunQuietly;
using ph::bench::SecondsSince;

constexpr std::uint64_t kChapterBytes = 100ull << 20;
constexpr int kRuns = 7;
// The first shares its first three letters with many words of the text, so
// the first-character test passes often; the second's first letter is rare.
constexpr const char* kAbsentWords[] = {"theorem", "quixotic"};


// Prose-like lines of 10 to 89 characters (a few longer than a window slot),
// CR LF ended, in both letter cases. Returns the number of lines.
long WriteChapter(const std::string& path, std::uint64_t min_bytes) {
  static const std::vector<std::string> kWords = {
      "the",    "There", "reader", "turns",  "a",     "page", "and",   "The", "window", "slides",
      "along",  "other", "chapter", "these", "file",  "while", "Then", "status", "line", "those",
      "blinks", "that",  "lines",  "This",   "come",  "in",   "them",  "from", "Mother", "disk",
  };
  return ph::bench::WriteWordLines(
      path, min_bytes, kWords,
      [](long n) { return ph::bench::LineShape{10 + static_cast<std::size_t>(n * 37 % 80), ""}; }, "\r\n");
}

// The search command from the prompt to the closing message. Returns the
// number of file lines the scan went through.
std::int64_t SearchThrough(const std::string& path, const std::string& word) {
  ph::test::Rig rig;
  if (rig.book.ChapterText.Open(path, true) != 0) throw std::runtime_error("cannot open " + path);
  rig.tk.SoundOn = 0;
  rig.viewer.FirstShow = 0;
  rig.backend.AtNextWaitText(word);
  rig.backend.AtNextWait(ph::keys::kEnter);
  rig.backend.AtNextWait(ph::keys::kEnter);  // closes "Nothing found."
  rig.viewer.AskSearch();
  if (!rig.backend.ScriptDone() || rig.viewer.CurrentLine != rig.viewer.LastLine + 1)
    throw std::runtime_error("the search did not end with nothing found");
  return rig.viewer.WindowEndLine - ph::kWindowSlots + rig.viewer.LastLine;
}

}  // namespace

// Times the search and grep for `word`; prints the figures and the verdict.
bool CompareWithGrep(const std::string& path, long lines, const std::string& word) {
  const double mib = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  // The C locale gives grep its fastest case-insensitive matching.
  const std::vector<std::string> grep = {"env", "LC_ALL=C", "grep", "-c", "-i", word, path};
  if (RunQuietly(grep) != 1) throw std::runtime_error("grep found \"" + word + "\", or failed");
  const double grep_s = BestOf(kRuns, [&] {
    auto start = Clock::now();
    RunQuietly(grep);
    return SecondsSince(start);
  });
  std::int64_t scanned = 0;
  const double search_s = BestOf(kRuns, [&] {
    auto start = Clock::now();
    scanned = SearchThrough(path, word);
    return SecondsSince(start);
  });
  const double grep_rate = mib / grep_s, search_rate = mib / search_s;
  const bool pass = scanned == lines && search_rate >= grep_rate / 2;
  std::printf("  \"%s\": grep -c -i %.3f s (%.0f MiB/s)   search %.3f s (%.0f MiB/s, %lld lines)   ratio %.2f"
              " (goal: at least 0.50)   %s\n",
              word.c_str(), grep_s, grep_rate, search_s, search_rate, static_cast<long long>(scanned),
              search_rate / grep_rate, pass ? "PASS" : "FAIL");
  return pass;
}

int main() {
  try {
    ph::test::TempDir dir;
    const std::string path = dir.File("search-100m.txt");
    const long lines = WriteChapter(path, kChapterBytes);
    std::printf("Search for an absent word through a %.0f MiB chapter of %ld lines\n",
                static_cast<double>(std::filesystem::file_size(path)) / (1 << 20), lines);
    bool pass = true;
    for (const char* word : kAbsentWords) pass = CompareWithGrep(path, lines, word) && pass;
    std::printf("%s\n", pass ? "all goals met" : "some goals missed");
    return pass ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "search_bench: %s\n", e.what());
    return 2;
  }
}
