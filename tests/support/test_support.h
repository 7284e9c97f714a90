// Helpers every layer's tests share: temporary directories, CR LF text, the
// attribute bytes of cells, and the sound cues as the tone log records them.
// Over the core alone; the whole-program rig is support/program_rig.h.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/cell_attribute.h"
#include "support/headless.h"

namespace ph::test {

// A fresh directory under the system's temporary directory, removed at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }
  void Write(std::string_view name, std::string_view bytes) const;

 private:
  std::string path_;
};

// Makes a directory current for the lifetime of the object.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string& dir);
  ~ScopedChdir();

 private:
  std::string previous_;
};

// Lines joined with CR LF, each line ended.
std::string CrLf(const std::vector<std::string>& lines);
// A chapter of `count` lines "Line 1", "Line 2", ... ended with CR LF.
std::string NumberedLines(long count, std::string_view prefix = "Line ");
// The display lines the plain-text converter makes of `text`, source line by
// source line; a line that is not UTF-8 is taken as code page bytes.
std::vector<std::string> ConvertedLines(std::string_view text);

// A BOOK.CFG: three titles, the sound and centring lines, the 45 chapter-name
// lines (names first, the rest empty) and the file names.
std::string BookConfig(const std::vector<std::string>& titles, std::string_view sound,
                       std::string_view centre, const std::vector<std::string>& names,
                       const std::vector<std::string>& files);

// An attribute byte as the console stores it.
constexpr std::uint8_t Attr(int fore, int back, bool blink = false) {
  return CellAttribute::Of(fore, back, blink).byte;
}

// The four cues as the tone log records them: each step's frequency and time.
std::vector<ToneStep> ClickCue();
std::vector<ToneStep> TripleCue();
std::vector<ToneStep> RiseCue();
std::vector<ToneStep> FallCue();

// How often `cue` occurs whole in the tone log, and whether the log ends with it.
int CountCue(const std::vector<ToneStep>& log, const std::vector<ToneStep>& cue);
bool EndsWithCue(const std::vector<ToneStep>& log, const std::vector<ToneStep>& cue);
inline int Clicks(const HeadlessBackend& backend) { return CountCue(backend.Tones(), ClickCue()); }

}  // namespace ph::test
