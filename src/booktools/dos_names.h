// DOS file names for chapters: upper case, at most eight characters and
// ".TXT", made from the input's base name and kept unique.
#pragma once

#include <string>
#include <vector>

namespace ph::booktools {

// One name per input path, in order: "notes/introduction.md" gives
// "INTRODUC.TXT"; names that would clash become "CHAPTE~1.TXT",
// "CHAPTE~2.TXT" ... None is the configuration file's name.
std::vector<std::string> ChapterFileNames(const std::vector<std::string>& inputs);

}  // namespace ph::booktools
