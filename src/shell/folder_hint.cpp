// The advice after a missing BOOK.CFG: how to read the folder's files as
// they are, or make a book of them.
#include <dirent.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "shell/shell.h"

namespace ph {
namespace {

constexpr std::size_t kMostKinds = 4;

// `word` as the shell takes it: quoted unless it is plain.
std::string ShellQuoted(const std::string& word) {
  if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789/._-+,:@") ==
                           std::string::npos)
    return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// "*.md", "*.txt" ... of the regular files in the current directory, "*"
// for files without an extension; hidden files left out.
std::set<std::string> Kinds() {
  std::set<std::string> kinds;
  DIR* dir = ::opendir(".");
  if (dir == nullptr) return kinds;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    struct stat st;
    if (name.empty() || name[0] == '.' || ::stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    std::size_t dot = name.rfind('.');
    kinds.insert(dot == std::string::npos || dot == 0 ? "*" : "*" + name.substr(dot));
  }
  ::closedir(dir);
  return kinds;
}

}  // namespace

std::string FolderHint(const std::string& shown) {
  std::set<std::string> kinds = Kinds();
  if (kinds.empty()) return "";
  if (kinds.size() > kMostKinds) kinds = {"*"};
  std::string prefix = shown.empty() ? "" : ShellQuoted(shown.back() == '/' ? shown : shown + "/");
  std::string files;
  for (const std::string& kind : kinds) files += (files.empty() ? "" : " ") + prefix + kind;
  return "; read its text files with: pagehaven " + files + ", or make a book with: pagehaven --make-book DIR " +
         files;
}

}  // namespace ph
