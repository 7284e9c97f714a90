#include "support/test_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace ph::test {

TempDir::TempDir() {
  std::string base = std::filesystem::temp_directory_path().string() + "/pagehaven-test-XXXXXX";
  std::vector<char> buf(base.begin(), base.end());
  buf.push_back('\0');
  if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void TempDir::Write(std::string_view name, std::string_view bytes) const {
  std::filesystem::path p = File(name);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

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

}  // namespace ph::test
