// Timing helpers shared by the benchmark programs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace ph::bench {

using Clock = std::chrono::steady_clock;

inline double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The best of `runs` timings: the least disturbed by the rest of the machine.
inline double BestOf(int runs, const std::function<double()>& once) {
  double best = once();
  for (int i = 1; i < runs; ++i) best = std::min(best, once());
  return best;
}

// Runs a command with its standard output to `output_file`; returns its
// exit status (128 when it did not exit normally).
inline int RunQuietly(const std::vector<std::string>& args, const std::string& output_file = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error("cannot run " + args[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

// The length of line `n` and the text it begins with.
struct LineShape {
  std::size_t length;
  std::string start;
};

// Writes lines of `words`, drawn by a fixed pseudo-random sequence, until
// at least `min_bytes` are written: line n as `shape(n)` says, ended with
// `line_end`. Returns the number of lines.
inline long WriteWordLines(const std::string& path, std::uint64_t min_bytes, const std::vector<std::string>& words,
                           const std::function<LineShape(long)>& shape, std::string_view line_end) {
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) throw std::runtime_error("cannot write " + path);
  std::string chunk;
  std::uint64_t bytes = 0, seed = 12345;
  long lines = 0;
  while (bytes < min_bytes) {
    LineShape wanted = shape(lines);
    std::string line = std::move(wanted.start);
    while (line.size() < wanted.length) {
      seed = seed * 6364136223846793005ull + 1442695040888963407ull;
      line += words[(seed >> 33) % words.size()];
      line += ' ';
    }
    line.resize(wanted.length);
    chunk += line;
    chunk += line_end;
    bytes += line.size() + line_end.size();
    ++lines;
    if (chunk.size() >= (1u << 20)) {
      std::fwrite(chunk.data(), 1, chunk.size(), out);
      chunk.clear();
    }
  }
  std::fwrite(chunk.data(), 1, chunk.size(), out);
  if (std::fclose(out) != 0) throw std::runtime_error("cannot write " + path);
  return lines;
}

}  // namespace ph::bench
