// libFuzzer target: the line reader against the model of the line rules.
// The first byte picks the field capacity; the rest is the file. The lines
// read, a return to a remembered line start, and End's counting pass after
// a reopen must all agree with the model.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/line_model.h"
#include "fuzz/targets/fuzz_check.h"
#include "text/text_file.h"

namespace {

using ph::fuzz::Require;

// A file in memory, opened by name through /proc like any chapter.
const std::string& MemoryFilePath(int& fd) {
  static int memory_fd = ::memfd_create("chapter", 0);
  static const std::string path = "/proc/self/fd/" + std::to_string(memory_fd);
  fd = memory_fd;
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t capacity = 1 + data[0] % 80;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  int fd = -1;
  const std::string& path = MemoryFilePath(fd);
  Require(fd >= 0 && ::ftruncate(fd, 0) == 0, "no memory file");
  Require(::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size()), "cannot write");

  const std::vector<std::string> expected = ph::fuzz::ModelLines(bytes, capacity);
  ph::TextFile file;
  Require(file.Open(path, true) == 0, "open failed");
  std::vector<std::string> got;
  std::vector<std::uint64_t> starts;
  std::string buffer(capacity, '\0');
  auto* dest = reinterpret_cast<std::uint8_t*>(buffer.data());
  while (!file.Eof()) {
    Require(got.size() <= expected.size(), "more lines than the model");
    starts.push_back(file.Tell());
    got.emplace_back(buffer.data(), file.ReadLine(dest, capacity));
  }
  Require(got == expected, "lines differ from the model");
  Require(file.ReadLine(dest, capacity) == 0, "a line after the end");
  if (!starts.empty()) {
    const std::size_t k = bytes.size() % starts.size();
    file.Seek(starts[k]);
    Require(std::string(buffer.data(), file.ReadLine(dest, capacity)) == expected[k], "a line after Seek differs");
  }
  Require(file.Reopen() == 0, "reopen failed");
  std::vector<std::uint64_t> marks{0};
  Require(file.SkipToEnd(0, 1 + static_cast<std::int64_t>(data[0] % 7), marks) ==
              static_cast<std::int64_t>(expected.size()),
          "SkipToEnd miscounted");
  Require(file.Eof(), "not at the end after SkipToEnd");
  return 0;
}
