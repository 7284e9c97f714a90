// A single text file shown as a book of one chapter without a menu: the
// viewer at once, and the program ends when the reader leaves it. A text has
// not asked for sound cues, so they start off; T turns them on as in any
// chapter.
#include <cstring>
#include <string>

#include "core/shell_words.h"
#include "shell/shell.h"

namespace ph {
namespace {

constexpr std::string_view kUnreadable = "CANNOT READ FILE: ";
constexpr std::string_view kPressAnyKey = "Press any key to end.";

}  // namespace

void Shell::RunSingleText(const std::string& path) {
  StartToolkit(0);
  if (int error = book_.ChapterText.OpenPlainText(path); error != 0) {
    // The file was readable a moment ago at start; it may have gone since.
    // Nothing was read, so the run ends as a failure, told again on
    // standard error once the terminal is back.
    const std::string unreadable = std::string(kUnreadable) + path;
    tk_.ShowMessage({unreadable, kPressAnyKey});
    tk_.ShutDown(1, "pagehaven: cannot read " + MessageName(path) + ": " + std::strerror(error) + "\n");
  }
  viewer_.FirstShow = 1;
  book_.CurrentFile = 1;
  stamp_path_ = path;
  const std::string name = path.substr(path.find_last_of('/') + 1);
  KeepPlaceAround(name, name, [this] { ShowChapterFromPlace(); });
  tk_.ShutDown();
}

}  // namespace ph
