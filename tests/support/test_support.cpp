// The shared test helpers.
#include "support/test_support.h"

#include "text/plain_text.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ph::test {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/pagehaven-test-XXXXXX";
  // mkdtemp replaces the six X's in place, so it needs a writable, NUL-terminated copy of the
  // name.
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  // The error_code overload reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::filesystem::path p = File(name);
  // Lets a name hold directories, as in "notes/a.md".
  std::filesystem::create_directories(p.parent_path());
  // Binary mode writes the bytes as given, so the tests control each CR and LF.
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

// The old directory is saved before the body changes it, so the destructor can go back.
ScopedChdir::ScopedChdir(const std::string& dir) : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

ScopedChdir::~ScopedChdir() {
  std::error_code ec;
  std::filesystem::current_path(previous_, ec);
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string NumberedLines(long count, std::string_view prefix) {
  std::string out;
  for (long i = 1; i <= count; ++i) {
    out += prefix;
    out += std::to_string(i);
    out += "\r\n";
  }
  return out;
}

std::vector<std::string> ConvertedLines(std::string_view text) {
  std::vector<std::string> out;
  LineSplitter splitter;
  // UTF-8 is judged for each source line by itself, so one line of code page bytes does not change
  // how its neighbours are read.
  auto convert = [&](std::string_view line) { ConvertLine(line, IsValidUtf8(line), out); };
  splitter.Feed(text, convert);
  splitter.Finish(convert);
  return out;
}

// The file names start at index 50, after 3 + 1 + 1 + 45 lines. Short lists are padded with empty
// lines; titles past 3 and names past 45 are dropped.
std::string BookConfig(const std::vector<std::string>& titles, std::string_view sound,
                       std::string_view centre, const std::vector<std::string>& names,
                       const std::vector<std::string>& files) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3; ++i) lines.push_back(i < static_cast<int>(titles.size()) ? titles[i] : "");
  lines.emplace_back(sound);
  lines.emplace_back(centre);
  for (int i = 0; i < 45; ++i) lines.push_back(i < static_cast<int>(names.size()) ? names[i] : "");
  for (const std::string& f : files) lines.push_back(f);
  return CrLf(lines);
}

std::vector<ToneStep> ClickCue() { return {{200, 10}}; }
std::vector<ToneStep> TripleCue() { return {{1000, 80}, {2000, 80}, {4000, 80}}; }

std::vector<ToneStep> RiseCue() {
  std::vector<ToneStep> steps;
  // Steps 1 to 9 last 5 ms, 10 to 20 last 3, 21 to 50 last 2 and 51 to 60 last 3, 168 ms in all.
  for (int s = 1; s <= 60; ++s) steps.push_back({s * 100, s <= 9 ? 5 : s <= 20 ? 3 : s <= 50 ? 2 : 3});
  return steps;
}

std::vector<ToneStep> FallCue() {
  std::vector<ToneStep> steps;
  // Not quite RiseCue reversed: the last nine steps, 900 down to 100 Hz, last 2 ms each instead of
  // 5.
  for (int s = 60; s >= 1; --s) steps.push_back({s * 100, s >= 51 ? 3 : s >= 21 ? 2 : s >= 10 ? 3 : 2});
  return steps;
}

int CountCue(const std::vector<ToneStep>& log, const std::vector<ToneStep>& cue) {
  int count = 0;
  // Adding on the left avoids unsigned wraparound when the log is shorter than the cue.
  // Overlapping occurrences each count.
  for (std::size_t i = 0; i + cue.size() <= log.size(); ++i)
    if (std::equal(cue.begin(), cue.end(), log.begin() + static_cast<std::ptrdiff_t>(i))) ++count;
  return count;
}

bool EndsWithCue(const std::vector<ToneStep>& log, const std::vector<ToneStep>& cue) {
  // The size test must come first, because std::equal reads as many log entries as the cue has.
  return log.size() >= cue.size() && std::equal(cue.rbegin(), cue.rend(), log.rbegin());
}

}  // namespace ph::test
