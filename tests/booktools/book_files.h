// Small helpers for the book tools' tests: a private directory of files,
// and the tools run with their output captured.
#pragma once

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "booktools/check.h"
#include "booktools/make_book.h"
#include "support/test_support.h"

namespace ph::booktools::test {

// A temporary directory for one test: the constructor makes it, the helpers take names relative to
// it, and the destructor removes it with everything inside. It cannot be copied, since the first
// copy to go would delete the other's files.
class Files {
 public:
  Files() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ph-booktools.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
  }
  ~Files() {
    std::error_code ignored;
    // A directory without write or search rights could not be emptied, so the owner's rights come
    // back first. Errors are ignored in both steps, as a destructor must not throw.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root_, ignored);
  }
  Files(const Files&) = delete;
  Files& operator=(const Files&) = delete;

  std::string Path(const std::string& name) const { return root_ + "/" + name; }
  std::string Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(Path(name)).parent_path());
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before its path is returned.
    std::ofstream(Path(name), std::ios::binary) << bytes;
    return Path(name);
  }
  std::string Read(const std::string& name) const {
    // A file that cannot be opened reads as an empty string, just like an empty file.
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The names in a directory, hidden ones too.
  std::set<std::string> List(const std::string& dir) const {
    std::set<std::string> names;
    // Given an error code, the iterator for a missing directory starts at its end, so the set
    // comes back empty.
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(Path(dir), ignored))
      names.insert(entry.path().filename().string());
    return names;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

 private:
  std::string root_;
};

struct Run {
  int status = -1;
  std::string out, err;
};

inline Run RunMakeBook(const MakeBookRequest& request) {
  std::ostringstream out, err;
  Run run;
  run.status = MakeBook(request, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

inline Run RunCheck(const std::string& dir) {
  std::ostringstream out, err;
  Run run;
  run.status = CheckBook(dir, out, err);
  run.out = out.str();
  run.err = err.str();
  return run;
}

using ph::test::CrLf;

// A BOOK.CFG: three titles, the two setting lines, the 45 name lines (the
// names first) and the file names.
inline std::string Config(const std::vector<std::string>& names, const std::vector<std::string>& files) {
  std::vector<std::string> lines = {"Title", "", "", "sound on", "left"};
  for (int i = 0; i < 45; ++i) lines.push_back(i < static_cast<int>(names.size()) ? names[i] : "");
  lines.insert(lines.end(), files.begin(), files.end());
  return CrLf(lines);
}

// A CR stays at the end of its line, and text after the last LF still counts as a line.
inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace ph::booktools::test
