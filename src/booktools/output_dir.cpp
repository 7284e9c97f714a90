/*
 * Decides whether a tool may write into a directory, looking at the file system and changing
 * nothing there. The answer is either a bool saying whether the directory must first be made, or a
 * thrown OutputRefused that carries the message.
 */
#include "booktools/output_dir.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "core/shell_words.h"

namespace ph::booktools {
namespace {

bool DirectoryIsEmpty(const std::string& dir) {
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) throw OutputRefused{MessageName(dir) + ": " + std::strerror(errno)};
  bool empty = true;
  while (dirent* e = ::readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
  }
  ::closedir(d);
  return empty;
}

}  // namespace

bool CheckOutputDirectory(const std::string& dir, bool force, const std::string& what) {
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) {
    // ENOENT covers a missing parent as well as a missing last part, so a result of true does not
    // promise that mkdir will succeed.
    if (errno != ENOENT) throw OutputRefused{MessageName(dir) + ": " + std::strerror(errno)};
    // mkdir does not follow a link: it would fail with "File exists".
    if (::lstat(dir.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
      std::error_code ignored;
      const std::string target = std::filesystem::read_symlink(dir, ignored).string();
      throw OutputRefused{MessageName(dir) + ": is a symbolic link to " + MessageName(target) +
                          ", which does not exist; make that directory or give another DIR"};
    }
    return true;
  }
  if (!S_ISDIR(st.st_mode)) throw OutputRefused{MessageName(dir) + ": exists and is not a directory"};
  // With `force` the directory is not opened at all, so one that cannot be listed is refused only
  // without it.
  if (!force && !DirectoryIsEmpty(dir)) {
    throw OutputRefused{MessageName(dir) + ": is not empty; give --force to write " + what + " into it anyway"};
  }
  return false;
}

}  // namespace ph::booktools
