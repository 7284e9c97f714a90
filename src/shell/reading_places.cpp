/*
 * Hands back a chapter's noted place only while its file name and stamp still match, and passes
 * the whole record to the store at each note.
 */
#include "shell/reading_places.h"

#include <sys/stat.h>

#include <ctime>

namespace ph {

FileStamp StampOf(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return {0, -1};
  return {static_cast<std::uint64_t>(st.st_size),
          static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

std::optional<WindowPlace> ReadingPlaces::PlaceOf(int chapter, std::string_view file, const FileStamp& stamp) const {
  const ChapterPlace* noted = record_.Find(chapter);
  // Two failed stamps compare equal, so -1 is refused separately; otherwise a file unreadable both
  // times would count as unchanged.
  if (noted == nullptr || noted->file != file || !(noted->stamp == stamp) || stamp.mtime_ns == -1) return std::nullopt;
  return noted->place;
}

void ReadingPlaces::Note(const ChapterPlace& place) {
  record_.last_chapter = place.chapter;
  record_.Note(place);
  Save();
}

void ReadingPlaces::Save() {
  // The time is set even with no store.
  record_.when = std::time(nullptr);
  if (store_ != nullptr) store_->Save(record_);
}

}  // namespace ph
