// Benchmarks of coming back to a noted place, each against a goal, on a
// 100 MiB chapter of short lines, against End on the same chapter in the
// same run (best of 3, alternating):
//  1. opening the chapter at the place End left takes at most a twentieth
//     of reading it from its start to its End;
//  2. opening it there and paging back past the window's start (the first
//     backward refill then notes the window starts before the place) takes
//     at most 1.5 times End followed by the same paging.
// Prints the numbers and PASS or FAIL per goal; exits 1 on a FAIL.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

#include "bench/bench_support.h"
#include "support/program_rig.h"

namespace {

using ph::bench::Clock;
using ph::bench::SecondsSince;

constexpr int kPagesBack = 20;  // from the End page, past the start of its window

void ScriptPagesBack(ph::test::Rig& rig) {
  for (int i = 0; i < kPagesBack; ++i) rig.backend.AtNextWait(ph::keys::kPgUp);
  rig.backend.AtNextWait(ph::keys::kEsc);
}

// One viewing of the chapter at `path`: `keys` scripted, then `show`.
// Returns the seconds it took and leaves the place it was left at.
double View(const std::string& path, const std::function<void(ph::test::Rig&)>& keys,
            const std::function<void(ph::Viewer&)>& show, ph::WindowPlace* left = nullptr) {
  ph::test::Rig rig;
  if (rig.book.ChapterText.Open(path, true) != 0) throw std::runtime_error("cannot open " + path);
  rig.tk.SoundOn = 0;
  rig.tk.LastKey = 13;  // the Enter that chose the chapter
  rig.viewer.FirstShow = 1;
  keys(rig);
  const auto start = Clock::now();
  show(rig.viewer);
  const double seconds = SecondsSince(start);
  if (left != nullptr) *left = rig.viewer.Place();
  return seconds;
}

bool Report(const char* goal, bool pass) {
  std::printf("  %s: %s\n\n", goal, pass ? "PASS" : "FAIL");
  return pass;
}

}  // namespace

int main() {
  try {
    ph::test::TempDir dir;
    const std::string path = dir.File("chapter-100m.txt");
    ph::bench::WriteWordLines(
        path, 100ull << 20, {"the", "reader", "turns", "a", "page", "and", "comes", "back"},
        [](long n) { return ph::bench::LineShape{20 + static_cast<std::size_t>(n * 37 % 50), ""}; }, "\r\n");
    const auto from_start = [](ph::Viewer& v) { v.ShowChapter(); };
    const auto end_then_leave = [](ph::test::Rig& rig) {
      rig.backend.AtNextWait(ph::keys::kEnd);
      rig.backend.AtNextWait(ph::keys::kEsc);
    };
    const auto end_then_back = [](ph::test::Rig& rig) {
      rig.backend.AtNextWait(ph::keys::kEnd);
      ScriptPagesBack(rig);
    };
    const auto leave = [](ph::test::Rig& rig) { rig.backend.AtNextWait(ph::keys::kEsc); };

    ph::WindowPlace end_place;
    View(path, end_then_leave, from_start, &end_place);  // also brings the file into the page cache
    const auto at_end = [&](ph::Viewer& v) { v.ShowChapterAt(end_place); };

    double end = 1e9, resume = 1e9, end_back = 1e9, resume_back = 1e9;
    ph::WindowPlace end_back_place, resume_back_place;
    for (int run = 0; run < 3; ++run) {
      end = std::min(end, View(path, end_then_leave, from_start));
      resume = std::min(resume, View(path, leave, at_end));
      end_back = std::min(end_back, View(path, end_then_back, from_start, &end_back_place));
      resume_back = std::min(resume_back, View(path, ScriptPagesBack, at_end, &resume_back_place));
    }
    const auto bytes = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    if (bytes < (100ull << 20) || end_place.lines_before == 0) throw std::runtime_error("the chapter was not read to its end");

    std::printf("1. Opening a 100 MiB chapter at its End place, line %lld (best of 3)\n",
                static_cast<long long>(end_place.lines_before + end_place.current_line));
    std::printf("  End from the start: %.4f s   at the place: %.4f s   ratio %.3f (goal: at most 0.050)\n", end, resume,
                resume / end);
    bool pass = Report("goal 1", resume <= end / 20);
    std::printf("2. Then %d pages back, past the window's start (best of 3)\n", kPagesBack);
    std::printf("  End and back: %.4f s   at the place and back: %.4f s   ratio %.2f (goal: at most 1.50)\n",
                end_back, resume_back, resume_back / end_back);
    pass = Report("goal 2", resume_back_place == end_back_place && resume_back <= 1.5 * end_back) && pass;
    std::printf("%s\n", pass ? "all goals met" : "some goals missed");
    return pass ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "resume_bench: %s\n", e.what());
    return 2;
  }
}
