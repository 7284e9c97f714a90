// The BOOK.CFG format as a plain model: what a program must hold after its
// configuration reader has read a file of `bytes`, and the check of it.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "shell/shell.h"

namespace ph::fuzz {

// What the book should hold after reading `bytes`.
struct Expected {
  std::vector<std::string> titles;
  bool sound_off = false;
  bool centre = false;
  std::vector<std::string> names;
  // Runs parallel to names: files[i] belongs to names[i], and may be empty.
  std::vector<std::string> files;
};

// The file's lines, uncut, by the line rules.
inline std::vector<std::string> SplitLines(const std::string& bytes) {
  // Without a Ctrl-Z, find gives npos, the largest size_t, so min picks the whole size.
  std::size_t end = std::min(bytes.find('\x1A'), bytes.size());
  std::vector<std::string> lines;
  std::size_t i = 0;
  while (i < end) {
    std::size_t cr = bytes.find('\r', i);
    std::size_t stop = std::min(cr, end);
    lines.push_back(bytes.substr(i, stop - i));
    i = stop;
    // CR or CR LF ends a line, while a lone LF stays in its text. "a\r\n" gives one line, with no
    // empty one after it.
    if (i < end) {
      ++i;
      if (i < end && bytes[i] == '\n') ++i;
    }
  }
  return lines;
}

inline Expected ConfigModel(const std::string& bytes) {
  const std::vector<std::string> lines = SplitLines(bytes);
  std::size_t next = 0;
  // Past the last line this gives an empty string, so a short file leaves the remaining fields
  // empty.
  auto read = [&](std::size_t capacity) {
    std::string line = next < lines.size() ? lines[next].substr(0, capacity) : "";
    ++next;
    return line;
  };
  Expected e;
  std::size_t width = 4;
  for (int i = 0; i < 3; ++i) {
    e.titles.push_back(read(76));
    width = std::max(width, e.titles.back().size());
  }
  for (std::string& t : e.titles) {
    // An odd space goes to the right: width 7 and "ab" leave 5, so 2 before and 3 after.
    std::size_t missing = width - t.size();
    t = std::string(missing / 2, ' ') + t + std::string(missing - missing / 2, ' ');
  }
  e.sound_off = read(70) == "no sound";
  e.centre = read(70) == "center";
  for (int i = 0; i < 45; ++i)
    if (std::string name = read(70); !name.empty()) e.names.push_back(name);
  for (std::size_t i = 0; i < e.names.size(); ++i) e.files.push_back(read(12));
  return e;
}

template <std::size_t N>
bool Holds(const ph::PString<N>& field, const std::string& want) {
  // The length is tested first, so an overlong field fails before its text is fetched.
  return field.Length() <= N && field.Str() == want;
}

inline const char* CheckConfig(const ph::Program& program, const Expected& want) {
  const ph::Book& book = program.book;
  const std::size_t title_width = book.TitleLines[1].Length();
  if (title_width < 4) return "title width out of range";
  for (int i = 1; i <= 3; ++i) {
    if (!Holds(book.TitleLines[i], want.titles[static_cast<std::size_t>(i - 1)])) return "title differs";
    if (book.TitleLines[i].Length() != title_width) return "title not padded";
  }
  if ((program.toolkit.SoundOn == 0) != want.sound_off) return "sound setting differs";
  if ((book.CentreMenu == 1) != want.centre || book.CentreMenu > 1) return "centring differs";
  // Bounding the count first keeps the 1-based indexes below within kMaxChapters and want.names.
  if (book.ChapterCount > ph::kMaxChapters || book.ChapterCount != want.names.size()) return "chapter count differs";
  for (std::size_t i = 0; i < want.names.size(); ++i) {
    if (!Holds(book.ChapterNames[i + 1], want.names[i])) return "chapter name differs";
    if (!Holds(book.ChapterFiles[i + 1], want.files[i])) return "file name differs";
  }
  if (book.ChapterText.IsOpen()) return "configuration left open";
  return nullptr;
}

}  // namespace ph::fuzz
