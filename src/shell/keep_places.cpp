// Keeping the places read: each chapter is noted with the page it was left
// at and the stamp of its file, and reopened there when resuming.
#include "shell/shell.h"
#include "text/file_open.h"

namespace ph {

void Shell::KeepPlaceAround(const std::string& file, const std::string& name, const std::function<void()>& show) {
  if (places_ == nullptr) {
    show();
    return;
  }
  const FileStamp stamp = StampOf(StampPathOf(file));
  open_chapter_ = ChapterPlace{book_.CurrentFile, file, name, stamp, {}};
  show();
  KeepOpenChapterPlace();
}

std::string Shell::StampPathOf(const std::string& file) const {
  const auto chapter = static_cast<std::size_t>(book_.CurrentFile);
  if (!chapter_files_.empty()) return chapter >= 1 && chapter <= chapter_files_.size() ? chapter_files_[chapter - 1] : "";
  return stamp_path_.empty() ? ResolveFileName(file) : stamp_path_;
}

void Shell::ShowChapterFromPlace() {
  std::optional<WindowPlace> place;
  if (resume_ && places_ != nullptr && open_chapter_)
    place = places_->PlaceOf(open_chapter_->chapter, open_chapter_->file, open_chapter_->stamp);
  if (place)
    viewer_.ShowChapterAt(*place);
  else
    viewer_.ShowChapter();
}

void Shell::KeepOpenChapterPlace() {
  if (!open_chapter_) return;
  open_chapter_->place = viewer_.Place();
  const ChapterPlace left = *open_chapter_;
  open_chapter_.reset();
  places_->Note(left);
}

void Shell::KeepPlacesAtEnd() {
  if (places_ == nullptr) return;
  if (open_chapter_)
    KeepOpenChapterPlace();
  else
    places_->Save();
}

int Shell::ChapterToResume() const {
  if (!resume_ || places_ == nullptr) return 0;
  const int chapter = places_->Record().last_chapter;
  // The last entry is "QUIT"; one whose file is another now is no place to
  // come back to.
  if (chapter < 1 || chapter >= book_.ChapterCount) return 0;
  const ChapterPlace* noted = places_->Record().Find(chapter);
  if (noted == nullptr || noted->file != book_.ChapterFiles[static_cast<std::size_t>(chapter)].Str()) return 0;
  return chapter;
}

}  // namespace ph
