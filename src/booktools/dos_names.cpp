#include "booktools/dos_names.h"

#include <cctype>
#include <map>
#include <set>

namespace ph::booktools {
namespace {

constexpr std::size_t kStemLength = 8;
constexpr const char* kExtension = ".TXT";

// The base name without its extension, upper case, keeping only letters,
// digits, '-' and '_'; "CHAPTER" when nothing is left.
std::string Stem(const std::string& path) {
  std::string base = path.substr(path.find_last_of('/') + 1);
  if (auto dot = base.find_last_of('.'); dot != std::string::npos && dot > 0) base.resize(dot);
  std::string stem;
  for (char c : base) {
    auto u = static_cast<unsigned char>(c);
    if (std::isalnum(u) != 0 && u < 0x80) {
      stem += static_cast<char>(std::toupper(u));
    } else if (c == '-' || c == '_') {
      stem += c;
    }
  }
  return stem.empty() ? "CHAPTER" : stem;
}

}  // namespace

std::vector<std::string> ChapterFileNames(const std::vector<std::string>& inputs) {
  std::vector<std::string> stems;
  std::map<std::string, int> uses;
  for (const std::string& input : inputs) {
    stems.push_back(Stem(input));
    ++uses[stems.back().substr(0, kStemLength)];
  }
  std::set<std::string> taken;
  for (const std::string& stem : stems)
    if (uses[stem.substr(0, kStemLength)] == 1) taken.insert(stem.substr(0, kStemLength));

  std::vector<std::string> names;
  for (const std::string& stem : stems) {
    std::string name = stem.substr(0, kStemLength);
    if (uses[name] > 1) {
      // Numbered in input order; a number is skipped when another input
      // already has that name.
      for (int n = 1;; ++n) {
        std::string suffix = "~" + std::to_string(n);
        std::string candidate = stem.substr(0, kStemLength - suffix.size()) + suffix;
        if (taken.insert(candidate).second) {
          name = candidate;
          break;
        }
      }
    }
    names.push_back(name + kExtension);
  }
  return names;
}

}  // namespace ph::booktools
