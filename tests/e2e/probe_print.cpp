// Sends the bytes of each given file as one job through one CUPS printer
// channel and prints each job's outcome on standard output:
//   "printed N bytes"         when the job went through
//   "failed at STEP: REASON"  otherwise (STEP is begin, write or end)
// Exit status 0 when every job went through, 1 otherwise, 2 on bad use.
// The bytes go over line by line (each piece ends after a line feed), as the
// viewer hands over a chapter's lines. With --hold the probe stops twice to
// let a test act: it prints "begun" once the first job has begun and its
// first line is sent, and "next" before each further job, and each time reads
// a line from standard input before it goes on.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include "devices/printer/cups_printer.h"

namespace {

bool Failed(const char* step, const std::string& reason) {
  std::printf("failed at %s: %s\n", step, reason.c_str());
  return false;
}

void WaitForGoAhead(const char* word) {
  std::printf("%s\n", word);
  std::fflush(stdout);
  std::string line;
  std::getline(std::cin, line);
}

bool Print(ph::PrinterChannel& printer, std::string_view bytes, bool hold) {
  std::string error;
  if (!printer.BeginJob(error)) return Failed("begin", error);
  const std::size_t size = bytes.size();
  bool first = true;
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::size_t length = end == std::string_view::npos ? bytes.size() : end + 1;
    if (!printer.Write(bytes.substr(0, length), error)) return Failed("write", error);
    bytes.remove_prefix(length);
    if (hold && first) WaitForGoAhead("begun");
    first = false;
  }
  if (!printer.EndJob(error)) return Failed("end", error);
  std::printf("printed %zu bytes\n", size);
  return true;
}

std::optional<std::string> ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

int main(int argc, char** argv) {
  int first_file = 1;
  const bool hold = argc > 1 && std::strcmp(argv[1], "--hold") == 0;
  if (hold) ++first_file;
  if (first_file >= argc) {
    std::fprintf(stderr, "usage: probe_print [--hold] FILE...\n");
    return 2;
  }
  ph::CupsPrinter printer;
  printer.Prepare();
  bool all_printed = true;
  for (int i = first_file; i < argc; ++i) {
    std::optional<std::string> bytes = ReadFile(argv[i]);
    if (!bytes) {
      std::fprintf(stderr, "probe_print: cannot read %s\n", argv[i]);
      return 2;
    }
    if (hold && i > first_file) WaitForGoAhead("next");
    all_printed = Print(printer, *bytes, hold && i == first_file) && all_printed;
    std::fflush(stdout);
  }
  return all_printed ? 0 : 1;
}
