// Reading BOOK.CFG into the book: titles, settings, chapter names and files.
#include <algorithm>
#include <cstdio>
#include <string>

#include "shell/shell.h"
#include "text/book_format.h"

namespace ph {
namespace {

namespace format = book_format;

constexpr std::size_t kMinTitleWidth = 4;

// Ends the program at once with the runtime error report for `error`. The
// location is not meaningful on this platform and is always reported as zero.
[[noreturn]] void StopWithRuntimeError(int error) {
  char report[64];
  std::snprintf(report, sizeof report, "Runtime error %03d at 0000:0000.\n", error);
  throw ProgramExit{error, report};
}

// The configuration is the one file read with the input/output check: a
// failed read stops the program.
void CheckConfigRead(TextFile& file) {
  if (file.Error() != 0) StopWithRuntimeError(file.TakeError());
}

template <std::size_t N>
void ReadConfigLine(TextFile& file, PString<N>& line) {
  file.ReadLine(line);
  CheckConfigRead(file);
}

// Pads a title to `width`: a space behind, then one in front, until it fits,
// so an odd difference leaves the extra space behind.
void PadTitle(PString<76>& title, std::size_t width) {
  while (title.Length() < width) {
    title.Append(' ');
    if (title.Length() < width) title.Prepend(' ');
  }
}

}  // namespace

void Shell::ReadBookConfig() {
  book_.CurrentFile = 1;
  book_.ChapterFiles[1] = format::kConfigOpenName;
  OpenChapterFile();
  TextFile& file = book_.ChapterText;

  std::size_t width = kMinTitleWidth;
  for (int i = 1; i <= format::kTitleLines; ++i) {
    ReadConfigLine(file, book_.TitleLines[i]);
    width = std::max(width, book_.TitleLines[i].Length());
  }
  for (int i = 1; i <= format::kTitleLines; ++i) PadTitle(book_.TitleLines[i], width);

  ReadConfigLine(file, book_.ConfigLine);
  if (book_.ConfigLine == format::kNoSound) tk_.SoundOn = 0;
  ReadConfigLine(file, book_.ConfigLine);
  book_.CentreMenu = book_.ConfigLine == format::kCentre ? 1 : 0;

  book_.ChapterCount = 0;
  for (int i = 0; i < format::kNameLines; ++i) {
    ReadConfigLine(file, book_.ConfigLine);
    if (book_.ConfigLine.Empty()) continue;
    ++book_.ChapterCount;
    book_.ChapterNames[book_.ChapterCount] = book_.ConfigLine;
  }
  for (int i = 1; i <= book_.ChapterCount; ++i) ReadConfigLine(file, book_.ChapterFiles[i]);

  if (int error = file.Close(); error != 0) StopWithRuntimeError(error);
}

void Shell::AddQuitEntry() {
  ++book_.ChapterCount;
  book_.ChapterNames[book_.ChapterCount] = "QUIT";
}

}  // namespace ph
