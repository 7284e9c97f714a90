// Benchmark of a single text file of 64 MiB (1 GiB with PH_BENCH_HUGE=1) in
// the viewer, in the same run as the tools a reader compares it with (best
// of five each, the file in the page cache for all):
//   - the first page: opening the file and loading the window, goal at most
//     2 x the time `less` takes to its first screen (bench/less_screens.sh
//     measures that in a terminal; here the figure is shown for reference);
//   - End: the window moved to the last line, goal at most 2 x `wc -l`;
//   - a search for a word that is not in the text, shown beside `grep -c`.
// The text (LF line ends, prose of 10 to 79 characters with a longer line
// and a tab now and then) is generated in a temporary directory and removed
// at the end. Exits 1 when the End goal is missed.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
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

constexpr int kRuns = 5;
constexpr const char* kAbsentWord = "quixotic";

// Returns the number of source lines written.
long WriteText(const std::string& path, std::uint64_t min_bytes) {
  static const std::vector<std::string> kWords = {
      "the", "reader", "turns", "a", "page", "and", "window", "slides", "along", "other",
      "chapter", "these", "file", "while", "status", "line", "those", "lines", "come", "from",
  };
  return ph::bench::WriteWordLines(
      path, min_bytes, kWords,
      [](long n) {
        const std::size_t length = n % 97 == 0 ? 150 : 10 + static_cast<std::size_t>(n * 37 % 70);  // 150 wraps
        return ph::bench::LineShape{length, n % 101 == 0 ? "\t" : ""};
      },
      "\n");
}

struct TextRig {
  ph::test::Rig rig;
  explicit TextRig(const std::string& path) {
    if (rig.book.ChapterText.OpenPlainText(path) != 0) throw std::runtime_error("cannot open " + path);
    rig.tk.SoundOn = 0;
    rig.viewer.FirstShow = 1;
  }
};

double FirstPage(const std::string& path) {
  auto start = Clock::now();
  TextRig text(path);
  text.rig.viewer.LoadFromStart();
  if (text.rig.viewer.MoreAfter != 1) throw std::runtime_error("the first window is not full");
  return SecondsSince(start);
}

// End from the first window; returns the display lines of the text.
std::int64_t End(const std::string& path, double& seconds) {
  TextRig text(path);
  text.rig.viewer.FirstShow = 0;
  text.rig.viewer.LoadFromStart();
  auto start = Clock::now();
  text.rig.viewer.RefillForwardToEnd();
  seconds = SecondsSince(start);
  return text.rig.viewer.WindowEndLine - ph::kWindowSlots + text.rig.viewer.LastLine;
}

double Search(const std::string& path) {
  TextRig text(path);
  text.rig.viewer.FirstShow = 0;
  text.rig.backend.AtNextWaitText(kAbsentWord);
  text.rig.backend.AtNextWait(ph::keys::kEnter);
  text.rig.backend.AtNextWait(ph::keys::kEnter);  // closes "Nothing found."
  auto start = Clock::now();
  text.rig.viewer.AskSearch();
  double seconds = SecondsSince(start);
  if (!text.rig.backend.ScriptDone()) throw std::runtime_error("the search did not end with nothing found");
  return seconds;
}

double TimeCommand(const std::vector<std::string>& command) {
  return BestOf(kRuns, [&] {
    auto start = Clock::now();
    RunQuietly(command);
    return SecondsSince(start);
  });
}

}  // namespace

int main() {
  try {
    ph::test::TempDir dir;
    const std::string path = dir.File("text.txt");
    const char* huge = std::getenv("PH_BENCH_HUGE");
    const std::uint64_t bytes = huge != nullptr && std::string(huge) == "1" ? 1ull << 30 : 64ull << 20;
    const long lines = WriteText(path, bytes);
    std::printf("A single text file of %.0f MiB, %ld LF lines\n",
                static_cast<double>(std::filesystem::file_size(path)) / (1 << 20), lines);
    RunQuietly({"cat", path});  // into the page cache

    const double first = BestOf(kRuns, [&] { return FirstPage(path); });
    std::printf("  first page: window of 400 lines loaded in %.4f s\n", first);

    const double wc = TimeCommand({"wc", "-l", path});
    std::int64_t display_lines = 0;
    const double end = BestOf(kRuns, [&] {
      double s = 0;
      display_lines = End(path, s);
      return s;
    });
    const bool end_pass = end <= 2 * wc;
    std::printf("  End: wc -l %.3f s   End %.3f s (%lld display lines)   ratio %.2f (goal: at most 2.00)   %s\n", wc,
                end, static_cast<long long>(display_lines), end / wc, end_pass ? "PASS" : "FAIL");

    const double grep = TimeCommand({"env", "LC_ALL=C", "grep", "-c", kAbsentWord, path});
    const double search = Search(path);
    std::printf("  search for an absent word: grep -c %.3f s   search %.3f s   (shown, no goal)\n", grep, search);
    std::printf("%s\n", end_pass ? "all goals met" : "some goals missed");
    return end_pass ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "plain_text_bench: %s\n", e.what());
    return 2;
  }
}
