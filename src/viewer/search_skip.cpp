// The search's pass over the part of a chapter that holds no find. Where the
// scan, refill after refill, would find nothing, the lines are counted in
// the file's bytes instead of being read into the window, and only the
// window before the next find (or before the end) is read. The refill that
// the scan then makes leaves the window, its line numbers, its flags and
// the file position as the refills one by one would have.
#include <cstdint>

#include "text/line_find.h"
#include "viewer/text_start.h"
#include "viewer/viewer.h"

namespace ph {
namespace {

// After its j-th refill from the window now (standing at slot 376) the scan
// looks at lines 300j + 76 to 300j + 375, counted from the window's first
// line, or on to the end when that window holds it. Answers how many
// refills may be passed over before the one that brings line `line` (401
// or more) under the scan: one fewer when the line may lie in the last
// slots of a window that holds the end, since the end is not known there.
std::int64_t RefillsToPassBefore(std::int64_t line) {
  const std::int64_t refills = (line - kRefillForwardAbove + kRefillStep - 1) / kRefillStep;
  const bool in_last_slots = line - kRefillStep * (refills - 1) < kWindowSlots;
  return refills - (in_last_slots ? 2 : 1);
}

// The refills that a scan to the end of `lines` lines, counted from the
// window's first line, makes before the one that meets the end.
std::int64_t RefillsToPassBeforeEnd(std::int64_t lines) { return (lines - kWindowSlots) / kRefillStep; }

}  // namespace

bool Viewer::SlotHoldsFind(const TextStart& start, int slot) {
  return !start.ForEachCandidate(ChapterLines[static_cast<std::size_t>(slot)],
                                 [&](int column) { return !MatchHere(slot, column); });
}

// Called as the scan reaches slot 376, before its refill. Keys typed
// meanwhile are dropped as a refill drops them.
void Viewer::SkipWindowsWithoutFind(const TextStart& start, const LineFind& find) {
  if (MoreAfter == 0) return;
  // The window's last lines come under the scan again after the refill.
  for (int slot = CurrentLine; slot <= kWindowSlots; ++slot)
    if (SlotHoldsFind(start, slot)) return;
  DiscardTypedAhead();
  TextFile& file = book_.ChapterText;
  const std::uint64_t resume = file.Tell();
  const std::size_t marks = WindowStartOffsets.size();
  const TextFile::Skipped skipped = file.SkipLinesWithoutFind(find, WindowEndLine, kRefillStep, WindowStartOffsets);
  const std::int64_t lines = kWindowSlots + skipped.lines;
  const std::int64_t passed = skipped.stopped ? RefillsToPassBefore(lines + 1) : RefillsToPassBeforeEnd(lines);
  // A failed read, or a file cut meanwhile, is left to the refills one by
  // one, as is a find too near to pass over anything.
  if (passed <= 0 || file.Error() != 0 || file.ShrankUnderReader()) {
    WindowStartOffsets.resize(marks);
    if (file.Tell() != resume) file.Seek(resume);
    return;
  }
  // The window that `passed` refills reach; its start and the one after
  // it were noted on the way. Later starts are noted again as it moves on.
  const std::int64_t lines_before = WindowEndLine - kWindowSlots + passed * kRefillStep;
  WindowStartOffsets.resize(static_cast<std::size_t>((lines_before + kWindowSlots) / kRefillStep + 1));
  ReadWindowFrom(lines_before, kWindowSlots);
  WindowEndLine = lines_before + kWindowSlots;
  MoreBefore = 1;
}

}  // namespace ph
