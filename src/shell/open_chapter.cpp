// Opening the file of the current chapter table entry: the configuration
// file at start-up, or a chapter chosen in the menu.
#include <array>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "core/shell_words.h"
#include "shell/shell.h"
#include "text/book_format.h"

namespace ph {
namespace {

using book_format::kConfigName;
// The configuration file is known by this exact name in the chapter table.
constexpr std::string_view kConfigOpenName = book_format::kConfigOpenName;

std::array<std::string, 4> ConfigMissingReport() {
  return {
      std::string("Cannot find ") + kConfigName + ", an essential file.",
      std::string("Make sure ") + kConfigName + " and all chapter files",
      "are on logged disk or sub-directory.",
      "Press any key to return to DOS...",
  };
}

// The box of a missing configuration file says "return to DOS" and the program then
// ends; the shell that started it learns of the failure from the exit code
// and this line on standard error.
constexpr int kConfigMissingExitCode = 1;

constexpr std::string_view kChapterUnreadable = "CANNOT READ FILE: ";
constexpr std::array<std::string_view, 2> kChapterReportTail = {
    "Perhaps it is missing or misplaced.",
    "Press any key to return to menu.",
};

}  // namespace

// Names the directory (as an absolute path) or the archive that was read,
// and the reason when the file is there but could not be opened.
std::string Shell::ConfigMissingError(int error) const {
  std::string place = place_;
  if (place.empty()) {
    std::error_code error;
    place = std::filesystem::current_path(error).string();
    if (error) place = ".";
  }
  if (const std::string why = source_->TakeReason(kConfigOpenName); !why.empty())
    return "pagehaven: " + MessageName(place) + ": " + why + "\n";
  const bool directory = source_ == &directory_;
  if (error == ENOENT)
    return std::string("pagehaven: no ") + kConfigName + " in " + MessageName(place) +
           (directory ? FolderHint(directory_name_) : "") + "\n";
  return std::string("pagehaven: cannot open ") + kConfigName + " in " + MessageName(place) + ": " +
         std::strerror(error) + "\n";
}

void Shell::OpenChapterFile() {
  OpenChapterFileThen([this] { ShowChapterFromPlace(); });
}

void Shell::OpenChapterFileThen(const std::function<void()>& show) {
  const auto& name = book_.ChapterFiles[book_.CurrentFile];
  const bool is_config = name == kConfigOpenName;
  // Both must be regular files: the keyboard is standard input, and a
  // directory, FIFO or device is no chapter (and a FIFO or a device could
  // block or never end). A configuration file that is there but is no
  // regular file counts as opened: its error stays pending, so its first
  // read fails with it and is reported as a failed read.
  const int error = source_->Open(book_.ChapterText, name.View(), true);
  const bool not_regular = error == EISDIR || error == TextFile::kNotRegularFile;
  if (error == ECANCELED && !is_config) {  // the reader stopped a long unpacking: back to the menu
    tk_.LastKey = KeyNone;
    return;
  }
  if (error != 0 && !(is_config && not_regular)) {
    tk_.ClearAll();
    if (is_config) {
      const std::array<std::string, 4> report = ConfigMissingReport();
      for (std::size_t i = 0; i < report.size(); ++i) tk_.BoxLines[i + 1].Assign(report[i]);
      tk_.ShowMessage(-1, 1);
      tk_.ShutDown(kConfigMissingExitCode, ConfigMissingError(error));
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
    KeepPlaceAround(name.Str(), book_.ChapterNames[static_cast<std::size_t>(book_.CurrentFile)].Str(), show);
  }
  tk_.LastKey = KeyNone;
}

}  // namespace ph
