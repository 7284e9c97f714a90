// Benchmarks of the chapter line window, each against a goal:
//  1. End on a 100 MiB chapter of short lines takes at most twice as long as
//     `wc -l` on the same file, measured in the same run;
//  2. a backward refill at the end of a 2.5-million-line chapter takes at
//     most twice as long as one near its start;
//  3. the peak memory after End on a 1 GiB chapter is at most 8 MiB above
//     that on a 1 MiB chapter.
// The chapters are generated in a temporary directory and removed at the
// end. Prints the numbers and PASS or FAIL per goal; exits 1 on a FAIL.
//
// With "--end-peak FILE" the program runs End on FILE and prints its own
// peak resident memory in KiB (goal 3 runs it as a child per file).
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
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

// A temporary directory removed with everything in it.

// Writes a chapter of short text lines (20 to 69 characters, CR LF) until it
// holds at least `min_bytes` bytes and `min_lines` lines. Returns the count.
long WriteChapter(const std::string& path, std::uint64_t min_bytes, long min_lines) {
  static constexpr char kWords[] =
      "the reader turns a page and the window slides along the chapter file while the "
      "status line blinks and the lines come in from the disk ";
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write " + path);
  std::vector<char> chunk;
  chunk.reserve(1 << 20);
  std::uint64_t bytes = 0;
  long lines = 0;
  while (bytes < min_bytes || lines < min_lines) {
    std::size_t length = 20 + static_cast<std::size_t>(lines * 37 % 50);
    std::size_t from = static_cast<std::size_t>(lines * 13 % 60);
    chunk.insert(chunk.end(), kWords + from, kWords + from + length);
    chunk.push_back('\r');
    chunk.push_back('\n');
    bytes += length + 2;
    ++lines;
    if (chunk.size() >= (1u << 20) - 128) {
      std::fwrite(chunk.data(), 1, chunk.size(), out);
      chunk.clear();
    }
  }
  std::fwrite(chunk.data(), 1, chunk.size(), out);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
  return lines;
}

// The End command through the viewer's key loop: End, then Esc to leave.
// Returns the chapter's last file line reached.
std::int64_t ViewToEnd(const std::string& path) {
  ph::test::Rig rig;
  if (rig.book.ChapterText.Open(path, true) != 0) throw std::runtime_error("cannot open " + path);
  rig.tk.SoundOn = 0;
  rig.tk.LastKey = 13;  // the Enter that chose the chapter
  rig.viewer.FirstShow = 1;
  rig.backend.AtNextWait(ph::keys::kEnd);
  rig.backend.AtNextWait(ph::keys::kEsc);
  rig.viewer.ShowChapter();
  return rig.viewer.WindowEndLine - ph::kWindowSlots + rig.viewer.CurrentLine;
}

long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

bool Report(const char* goal, bool pass) {
  std::printf("  %s: %s\n\n", goal, pass ? "PASS" : "FAIL");
  return pass;
}

bool EndAgainstWc(const ph::test::TempDir& dir) {
  const std::string path = dir.File("end-100m.txt");
  const long lines = WriteChapter(path, 100ull << 20, 0);
  RunQuietly({"wc", "-l", path});  // both runs below find the file in the page cache
  const double wc = BestOf(3, [&] {
    auto start = Clock::now();
    RunQuietly({"wc", "-l", path});
    return SecondsSince(start);
  });
  std::int64_t reached = 0;
  const double end = BestOf(3, [&] {
    auto start = Clock::now();
    reached = ViewToEnd(path);
    return SecondsSince(start);
  });
  std::printf("1. End on a 100 MiB chapter (%ld lines, last line reached %lld)\n", lines,
              static_cast<long long>(reached));
  std::printf("  wc -l: %.3f s   End: %.3f s   ratio %.2f (goal: at most 2.00)\n", wc, end, end / wc);
  std::filesystem::remove(path);
  return Report("goal 1", reached == lines && end <= 2 * wc);
}

// A viewer whose window stands `forward_refills` steps into a chapter (or at
// its end when it has fewer), timing one backward refill at a time; each is
// followed by the forward refill that restores the window.
class BackwardRefillProbe {
 public:
  BackwardRefillProbe(const std::string& path, long forward_refills) {
    if (rig_.book.ChapterText.Open(path, true) != 0) throw std::runtime_error("cannot open " + path);
    v_.FirstShow = 0;
    v_.LoadFromStart();
    for (long i = 0; i < forward_refills && v_.MoreAfter == 1; ++i) {
      v_.CurrentLine = 376;
      v_.RefillForward();
    }
  }
  std::int64_t WindowEndLine() const { return v_.WindowEndLine; }
  double TimeOnce() {
    v_.CurrentLine = 24;
    auto start = Clock::now();
    v_.RefillBackward();
    double seconds = SecondsSince(start);
    v_.CurrentLine = 376;
    v_.RefillForward();
    return seconds;
  }

 private:
  ph::test::Rig rig_;
  ph::Viewer& v_ = rig_.viewer;
};

double Median(std::vector<double> samples) {
  std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
  return samples[samples.size() / 2];
}

bool BackwardRefillAtTheEnd(const ph::test::TempDir& dir) {
  const std::string path = dir.File("lines-2500k.txt");
  const long lines = WriteChapter(path, 0, 2'500'000);
  BackwardRefillProbe near_start(path, 2);
  BackwardRefillProbe at_end(path, lines);
  // Alternating samples, so that a change of load on the machine hits both.
  std::vector<double> start_samples, end_samples;
  for (int i = 0; i < 1001; ++i) {
    start_samples.push_back(near_start.TimeOnce());
    end_samples.push_back(at_end.TimeOnce());
  }
  const double start_time = Median(start_samples), end_time = Median(end_samples);
  std::printf("2. Backward refill in a %ld-line chapter (median of 1001)\n", lines);
  std::printf("  window ending at line %lld: %.1f us   at the end (line %lld): %.1f us   ratio %.2f"
              " (goal: at most 2.00)\n",
              static_cast<long long>(near_start.WindowEndLine()), start_time * 1e6,
              static_cast<long long>(at_end.WindowEndLine()), end_time * 1e6, end_time / start_time);
  std::filesystem::remove(path);
  return Report("goal 2", at_end.WindowEndLine() > lines - 400 && end_time <= 2 * start_time);
}

long ChildPeakKiB(const char* self, const ph::test::TempDir& dir, const std::string& chapter) {
  const std::string out = dir.File("peak.out");
  if (RunQuietly({self, "--end-peak", chapter}, out) != 0) throw std::runtime_error("End run failed");
  std::ifstream in(out);
  long kib = -1;
  in >> kib;
  return kib;
}

bool PeakMemory(const char* self, const ph::test::TempDir& dir) {
  const std::string small = dir.File("end-1m.txt");
  const std::string large = dir.File("end-1g.txt");
  WriteChapter(small, 1ull << 20, 0);
  const long small_kib = ChildPeakKiB(self, dir, small);
  std::filesystem::remove(small);
  WriteChapter(large, 1ull << 30, 0);
  const long large_kib = ChildPeakKiB(self, dir, large);
  std::filesystem::remove(large);
  const double growth = (large_kib - small_kib) / 1024.0;
  std::printf("3. Peak memory after End (VmHWM)\n");
  std::printf("  1 MiB chapter: %.1f MiB   1 GiB chapter: %.1f MiB   growth %.2f MiB (goal: at most 8)\n",
              small_kib / 1024.0, large_kib / 1024.0, growth);
  return Report("goal 3", small_kib > 0 && large_kib > 0 && growth <= 8.0);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    if (argc == 3 && std::strcmp(argv[1], "--end-peak") == 0) {
      ViewToEnd(argv[2]);
      std::printf("%ld\n", PeakResidentKiB());
      return 0;
    }
    ph::test::TempDir dir;
    bool pass = EndAgainstWc(dir);
    pass = BackwardRefillAtTheEnd(dir) && pass;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    pass = PeakMemory(self.c_str(), dir) && pass;
    std::printf("%s\n", pass ? "all goals met" : "some goals missed");
    return pass ? 0 : 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_window: %s\n", e.what());
    return 2;
  }
}
