// Benchmark of the search of the whole book: S in the chapter menu, a word,
// the scan of all 45 chapters and the list of finds, timed against
// `grep -c -i -r` for the same word over the same book directory in the same
// run (best of five each, the files in the page cache for both). The goal:
// the search takes at most as long as grep (ratio at most 1.00). Words: one
// whose first letter is rare, where grep is at its quickest; one that begins
// like many words of the text, so the first-letter test passes often; and,
// shown for information, one found on many lines, whose finds the list caps.
// The book has 45 chapters of 128 MiB in all; PH_BENCH_HUGE=1 adds a book of
// 1 GiB. The peak memory of the benchmark process is shown after each book.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "shell/book_scan.h"
#include "support/program_rig.h"

namespace {

using ph::bench::BestOf;
using ph::bench::Clock;
using ph::bench::RunQuietly;
using ph::bench::SecondsSince;

constexpr int kChapters = 45;
constexpr int kRuns = 5;

struct Word {
  const char* text;
  bool absent;  // a goal is set for the words that occur nowhere
};
constexpr Word kWords[] = {{"quixotic", true}, {"theorem", true}, {"mother", false}};

// Prose-like lines of 10 to 89 characters, CR LF ended, in both letter cases.
void WriteChapter(const std::string& path, std::uint64_t min_bytes, long salt) {
  static const std::vector<std::string> kText = {
      "the",    "There", "reader", "turns",  "a",     "page", "and",   "The", "window", "slides",
      "along",  "other", "chapter", "these", "file",  "while", "Then", "status", "line", "those",
      "blinks", "that",  "lines",  "This",   "come",  "in",   "them",  "from", "Mother", "disk",
  };
  ph::bench::WriteWordLines(
      path, min_bytes, kText,
      [salt](long n) { return ph::bench::LineShape{10 + static_cast<std::size_t>((n + salt) * 37 % 80), ""}; },
      "\r\n");
}

std::string WriteBook(const std::string& dir, std::uint64_t total_bytes) {
  std::vector<std::string> names, files;
  for (int i = 1; i <= kChapters; ++i) {
    names.push_back("Chapter " + std::to_string(i));
    files.push_back("CH" + std::to_string(i) + ".TXT");
    WriteChapter(dir + "/" + files.back(), total_bytes / kChapters, i);
  }
  const std::string config = ph::test::BookConfig({"Benchmark"}, "no sound", "", names, files);
  std::FILE* out = std::fopen((dir + "/BOOK.CFG").c_str(), "wb");
  if (out == nullptr || std::fwrite(config.data(), 1, config.size(), out) != config.size() || std::fclose(out) != 0)
    throw std::runtime_error("cannot write the book's BOOK.CFG");
  return dir;
}

// The whole program in the book's directory: S in the menu, the word, Enter,
// the scan, Esc in the list of finds, Esc in the menu.
void SearchTheBook(const std::string& word) {
  ph::test::Rig rig;
  rig.backend.AtNextWait(ph::keys::Ch('s'));
  rig.backend.AtNextWaitText(word);
  rig.backend.AtNextWait(ph::keys::kEnter);
  rig.backend.AtNextWait(ph::keys::kEsc);
  rig.backend.AtNextWait(ph::keys::kEsc);
  const ph::ProgramExit end = rig.program.Run();
  if (end.code != 0 || !rig.backend.ScriptDone()) throw std::runtime_error("the search did not end as scripted");
}

// Finds of one scan, to show them beside grep's count of lines.
class QuietWatch final : public ph::ScanWatch {
 public:
  void StopIfBreakRequested() override {}
  bool BreakPending() override { return false; }
  void ChapterBegins(int) override {}
};
ph::BookFinds ScanOnce(const std::string& word) {
  ph::test::Rig rig;
  rig.shell.ReadBookConfig();
  ph::PString<80> typed;
  typed.Assign(word);
  ph::DirectoryBookSource source;
  QuietWatch watch;
  return ph::ScanBook(rig.book, rig.book.ChapterCount, source, ph::UpperCasedSearchText(typed), watch);
}

long PeakMemoryMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

bool CompareWithGrep(const std::string& dir, const Word& word) {
  // The C locale gives grep its fastest case-insensitive matching.
  const std::vector<std::string> grep = {"env", "LC_ALL=C", "grep", "-c", "-i", "-r", word.text, "."};
  const ph::test::ScopedChdir cd(dir);
  const std::string counts = dir + "/../grep-counts";
  const int grep_status = RunQuietly(grep, counts);
  if (grep_status != (word.absent ? 1 : 0)) throw std::runtime_error(std::string("grep failed for ") + word.text);
  long grep_lines = 0;
  if (std::FILE* in = std::fopen(counts.c_str(), "r")) {
    char line[512];
    while (std::fgets(line, sizeof line, in) != nullptr)
      if (const char* colon = std::strrchr(line, ':')) grep_lines += std::atol(colon + 1);
    std::fclose(in);
  }
  // Into a file, not /dev/null: grep stops at its first match when its
  // output goes nowhere.
  const double grep_s = BestOf(kRuns, [&] {
    auto start = Clock::now();
    RunQuietly(grep, counts);
    return SecondsSince(start);
  });
  const double search_s = BestOf(kRuns, [&] {
    auto start = Clock::now();
    SearchTheBook(word.text);
    return SecondsSince(start);
  });
  const ph::BookFinds finds = ScanOnce(word.text);
  const double ratio = search_s / grep_s;
  const bool found_right = word.absent ? finds.finds == 0 : finds.finds >= grep_lines / 2;
  const bool pass = found_right && (!word.absent || ratio <= 1.0);
  std::printf("  \"%s\": grep -c -i -r %.3f s (%ld lines)   book search %.3f s (%lld finds, %zu listed)   "
              "time ratio %.2f%s   %s\n",
              word.text, grep_s, grep_lines, search_s, static_cast<long long>(finds.finds), finds.listed.size(), ratio,
              word.absent ? " (goal: at most 1.00)" : " (no goal)", pass ? "PASS" : "FAIL");
  return pass;
}

bool RunBook(const ph::test::TempDir& tmp, const std::string& label, std::uint64_t bytes) {
  const std::string dir = tmp.File(label);
  std::filesystem::create_directory(dir);
  WriteBook(dir, bytes);
  std::uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) total += entry.file_size();
  std::printf("Search of a whole book of %d chapters, %.0f MiB in all\n", kChapters,
              static_cast<double>(total) / (1 << 20));
  bool pass = true;
  for (const Word& word : kWords) pass = CompareWithGrep(dir, word) && pass;
  std::printf("  peak memory of the benchmark process: %ld MiB\n", PeakMemoryMiB());
  std::filesystem::remove_all(dir);
  return pass;
}

}  // namespace

int main() {
  try {
    ph::test::TempDir tmp;
    bool pass = RunBook(tmp, "book-128m", 128ull << 20);
    const char* huge = std::getenv("PH_BENCH_HUGE");
    if (huge != nullptr && std::string(huge) == "1") pass = RunBook(tmp, "book-1g", 1ull << 30) && pass;
    std::printf("%s\n", pass ? "all goals met" : "some goals missed");
    return pass ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "book_search_bench: %s\n", e.what());
    return 2;
  }
}
