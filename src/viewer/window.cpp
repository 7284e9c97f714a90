// The chapter line window: up to 400 consecutive lines of the chapter file,
// slid forward by keeping the last 100 and reading 300 more, and backward by
// reading the 400 lines that start 300 lines earlier.
#include <algorithm>
#include <cstring>

#include "viewer/viewer.h"

namespace ph {
namespace {

constexpr int kKeptSlots = kWindowSlots - kRefillStep;

// A slot's line moved to another slot: only the 16-byte blocks that hold
// its text, since the window moves 100 slots at every refill and most lines
// are much shorter than the slot. What lies past the length is not text.
void KeepLine(PString<80>& to, const PString<80>& from) {
  static_assert(PString<80>::kCapacity % 16 == 0);
  for (std::size_t i = 0; i < from.Length(); i += 16) std::memcpy(to.MutableData() + i, from.Data() + i, 16);
  to.SetLength(from.Length());
}

}  // namespace

// A pending read error counts as the end of the text: the reader's own end
// test answers false then, and every loop that waits for the end would read
// empty lines forever.
// Both are inlined into the refills, which call them for every line read.
[[gnu::always_inline]] inline bool Viewer::TextEnded() {
  return book_.ChapterText.Eof() || book_.ChapterText.Error() != 0;
}

[[gnu::always_inline]] inline void Viewer::ReadSlot(int slot, std::int64_t file_line) {
  TextFile& file = book_.ChapterText;
  file.ReadLine(ChapterLines[slot]);
  // Every line is reached by reading forward from the start at least once,
  // so the offsets are noted in order and none is missing.
  if (file_line == kRefillStep * static_cast<std::int64_t>(WindowStartOffsets.size()))
    WindowStartOffsets.push_back(file.Tell());
}

void Viewer::DiscardTypedAhead() {
  while (console_.KeyWaiting()) tk_.LastKey = console_.ReadKeyByte();
}

void Viewer::LoadFromStart() {
  StatusLoading();
  LastLine = kEndNotMet;
  MoreBefore = 0;
  CurrentLine = 0;
  book_.ChapterText.Reopen();
  // Where the text starts is the source's to say; a book file's is 0.
  WindowStartOffsets.assign(1, book_.ChapterText.Tell());
  for (;;) {
    if (TextEnded()) {
      LastLine = CurrentLine;
      WindowEndLine = CurrentLine;
      MoreAfter = 0;
      StatusKeys();
      return;
    }
    ++CurrentLine;
    ReadSlot(CurrentLine, CurrentLine);
    if (CurrentLine == PageRows() && FirstShow == 1) ShowFirstPage();
    if (CurrentLine == kWindowSlots) {
      MoreAfter = 1;
      WindowEndLine = kWindowSlots;
      StatusKeys();
      return;
    }
  }
}

void Viewer::ShowFirstPage() {
  tk_.SoundRise();
  FirstShow = 0;
  // The first page is shown once it is read.
  const int rows = PageRows();
  console_.SetTextWindow(1, 1, kScreenColumns, rows);
  console_.SetForeground(tk_.TextFore);
  console_.SetBackground(tk_.TextBack);
  console_.ClearWindow();
  for (int slot = 1; slot < rows; ++slot) WriteChapterLine(ChapterLines[slot], true);
  WriteChapterLine(ChapterLines[rows], false);
  tk_.ParkCursor();
}

void Viewer::RefillForward() {
  if (MoreAfter == 0) return;
  MoreBefore = 1;
  CurrentLine -= kRefillStep;
  WindowEndLine += kRefillStep;
  for (int slot = 1; slot <= kKeptSlots; ++slot) KeepLine(ChapterLines[slot], ChapterLines[slot + kRefillStep]);
  const std::int64_t lines_before = WindowEndLine - kWindowSlots;
  TextFile& file = book_.ChapterText;
  for (int slot = kKeptSlots + 1; slot <= kWindowSlots;) {
    // The lines that lie whole in the file's buffer in one go, up to the
    // next window start to note; the others one by one.
    const std::int64_t mark_line = kRefillStep * static_cast<std::int64_t>(WindowStartOffsets.size());
    int last = kWindowSlots;
    if (mark_line >= lines_before + slot && mark_line < lines_before + last) last = static_cast<int>(mark_line - lines_before);
    const int read = static_cast<int>(file.ReadLinesInBuffer(&ChapterLines[static_cast<std::size_t>(slot)],
                                                             static_cast<std::size_t>(last - slot + 1)));
    if (read > 0) {
      slot += read;
      if (lines_before + slot - 1 == mark_line) WindowStartOffsets.push_back(file.Tell());
      continue;
    }
    if (TextEnded()) {
      MoreAfter = 0;
      LastLine = slot - 1;
      StatusKeys();
      DiscardTypedAhead();
      return;
    }
    ReadSlot(slot, lines_before + slot);
    ++slot;
  }
  // The end is not tested after the 400th slot: the file may end right here.
  MoreAfter = 1;
  DiscardTypedAhead();
}

// What RefillForward called again and again leaves once it has met the end
// of the text, without reading every window on the way: the lines are
// counted in bulk (noting the window starts as a forward read would), and
// only the final window is read. The slots after LastLine, which nothing
// shows or searches, are not filled with the lines of the window before.
void Viewer::RefillForwardToEnd() {
  // A file cut under the reader: the lines counted from what was read
  // before would lie past its new end. Start again from the file as it is.
  if (MoreAfter != 0 && book_.ChapterText.ShrankUnderReader()) LoadFromStart();
  if (MoreAfter == 0) return;
  TextFile& file = book_.ChapterText;
  const std::int64_t total = WindowEndLine + file.SkipToEnd(WindowEndLine, kRefillStep, WindowStartOffsets);
  // Each refill moves the window by 300 lines; the one that meets the end is
  // the first whose window would reach past the last line.
  const std::int64_t refills = (total - WindowEndLine) / kRefillStep + 1;
  const std::int64_t lines_before = WindowEndLine - kWindowSlots + refills * kRefillStep;
  MoreBefore = 1;
  MoreAfter = 0;
  CurrentLine -= static_cast<int>(std::min<std::int64_t>(refills * kRefillStep, CurrentLine + kKeptSlots));
  WindowEndLine = lines_before + kWindowSlots;
  LastLine = static_cast<int>(total - lines_before);
  ReadWindowFrom(lines_before, LastLine);
  StatusKeys();
  DiscardTypedAhead();
}

void Viewer::ReadWindowFrom(std::int64_t lines_before, int slots) {
  book_.ChapterText.Seek(WindowStartOffsets[static_cast<std::size_t>(lines_before / kRefillStep)]);
  for (int slot = 1; slot <= slots; ++slot) ReadSlot(slot, lines_before + slot);
}

void Viewer::RefillBackward() {
  if (MoreBefore == 0) return;
  // The window's noted starts may lie past the end of a file cut under the
  // reader: read it again from its start, as Home does.
  if (book_.ChapterText.ShrankUnderReader()) {
    LoadFromStart();
    CurrentLine = std::min(LastLine, PageRows());
    return;
  }
  MoreAfter = 1;
  std::int64_t lines_before = WindowEndLine - kWindowSlots;
  int shift = kRefillStep;
  if (lines_before > kRefillStep) {
    MoreBefore = 1;
  } else {
    shift = static_cast<int>(lines_before);
    MoreBefore = 0;
  }
  lines_before -= shift;

  TextFile& file = book_.ChapterText;
  const std::int64_t boundary = lines_before / kRefillStep;
  const bool at_start = lines_before % kRefillStep == 0 && boundary < static_cast<std::int64_t>(WindowStartOffsets.size());
  if (at_start && WindowStartOffsets[static_cast<std::size_t>(boundary)] == kStartNotNoted)
    NoteSkippedStarts();
  if (at_start && WindowStartOffsets[static_cast<std::size_t>(boundary)] != kStartNotNoted) {
    file.Seek(WindowStartOffsets[static_cast<std::size_t>(boundary)]);
  } else {  // no offset noted: read from the start as far as the window
    file.Reopen();
    for (std::int64_t skipped = 1; skipped <= lines_before; ++skipped) {
      file.SkipLine();
      NoteSkippedStart(skipped);
    }
  }
  // No end test: the new window ends with the line the old one held in slot
  // 100, and those slots were valid.
  for (int slot = 1; slot <= kWindowSlots; ++slot) ReadSlot(slot, lines_before + slot);

  WindowEndLine = lines_before + kWindowSlots;
  CurrentLine += shift;
  LastLine = kEndNotMet;
  DiscardTypedAhead();
}

void Viewer::NoteSkippedStart(std::int64_t lines_read) {
  if (lines_read % kRefillStep != 0) return;
  const auto entry = static_cast<std::size_t>(lines_read / kRefillStep);
  if (entry < WindowStartOffsets.size() && WindowStartOffsets[entry] == kStartNotNoted)
    WindowStartOffsets[entry] = book_.ChapterText.Tell();
}

// One count through the text, as End makes, notes every start at once.
void Viewer::NoteSkippedStarts() {
  TextFile& file = book_.ChapterText;
  file.Reopen();
  std::vector<std::uint64_t> starts{file.Tell()};
  file.SkipToEnd(0, kRefillStep, starts);
  for (std::size_t entry = 0; entry < std::min(starts.size(), WindowStartOffsets.size()); ++entry)
    if (WindowStartOffsets[entry] == kStartNotNoted) WindowStartOffsets[entry] = starts[entry];
}

WindowPlace Viewer::Place() const {
  // Every window starts at a multiple of the refill step, and its start is
  // noted: by the read that passed it, or by the place it was opened at.
  const std::int64_t lines_before = MoreBefore == 0 ? 0 : WindowEndLine - kWindowSlots;
  const auto entry = static_cast<std::size_t>(lines_before / kRefillStep);
  const std::uint64_t offset = entry < WindowStartOffsets.size() ? WindowStartOffsets[entry] : kStartNotNoted;
  return {lines_before, offset, CurrentLine};
}

// As RefillForward leaves a window it read: the window's lines from its
// start, the end met or not, LastLine and MoreAfter as the read finds them.
bool Viewer::LoadWindowAt(const WindowPlace& place) {
  if (place.lines_before <= 0 || place.lines_before % kRefillStep != 0 || place.offset == kStartNotNoted)
    return false;
  StatusLoading();
  TextFile& file = book_.ChapterText;
  file.Reopen();  // with the checks of the first open, as a load from the start does
  WindowStartOffsets.assign(static_cast<std::size_t>(place.lines_before / kRefillStep), kStartNotNoted);
  WindowStartOffsets.front() = file.Tell();
  WindowStartOffsets.push_back(place.offset);
  file.Seek(place.offset);
  MoreBefore = 1;
  MoreAfter = 1;
  LastLine = kEndNotMet;
  WindowEndLine = place.lines_before + kWindowSlots;
  for (int slot = 1; slot <= kWindowSlots; ++slot) {
    if (TextEnded()) {
      MoreAfter = 0;
      LastLine = slot - 1;
      break;
    }
    ReadSlot(slot, place.lines_before + slot);
  }
  return true;
}

}  // namespace ph
