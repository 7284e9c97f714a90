// Opening the file of the current chapter table entry: the configuration
// file at start-up, or a chapter chosen in the menu.
#include <array>
#include <cerrno>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace ph {
namespace {

// The configuration file is known by this exact name in the chapter table.
constexpr std::string_view kConfigName = "book.cfg";

constexpr std::array<std::string_view, 4> kConfigMissingReport = {
    "Cannot find BOOK.CFG, an essential file.",
    "Make sure BOOK.CFG and all chapter files",
    "are on logged disk or sub-directory.",
    "Press any key to return to DOS...",
};

constexpr std::string_view kChapterUnreadable = "CANNOT READ FILE: ";
constexpr std::array<std::string_view, 2> kChapterReportTail = {
    "Perhaps it is missing or misplaced.",
    "Press any key to return to menu.",
};

}  // namespace

void Shell::OpenChapterFile() {
  const PString<12>& name = book_.ChapterFiles[book_.CurrentFile];
  const bool is_config = name == kConfigName;
  // Both must be regular files: the keyboard is standard input, and a
  // directory, FIFO or device is no chapter (and a FIFO or a device could
  // block or never end). A configuration file that is there but is no
  // regular file counts as opened: its error stays pending, so its first
  // read fails with it and is reported as a failed read.
  const int error = source_->Open(book_.ChapterText, name.View(), true);
  const bool not_regular = error == EISDIR || error == TextFile::kNotRegularFile;
  if (error != 0 && !(is_config && not_regular)) {
    tk_.ClearAll();
    if (is_config) {
      for (std::size_t i = 0; i < kConfigMissingReport.size(); ++i)
        tk_.BoxLines[i + 1] = kConfigMissingReport[i];
      tk_.ShowMessage(-1, 1);
      tk_.ShutDown();
    }
    tk_.BoxLines[1].Assign(std::string(kChapterUnreadable) + name.Str());
    for (std::size_t i = 0; i < kChapterReportTail.size(); ++i)
      tk_.BoxLines[i + 2] = kChapterReportTail[i];
    tk_.ShowMessage(1, -1);
    tk_.SoundFall();
    tk_.LastKey = KeyNone;
    return;
  }
  if (!is_config) {
    viewer_.FirstShow = 1;
    viewer_.ShowChapter();
  }
  tk_.LastKey = KeyNone;
}

}  // namespace ph
