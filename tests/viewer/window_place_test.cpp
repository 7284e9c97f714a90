// Coming back to a noted place: the chapter opened at a page read before
// shows the window, the page, the status lines and the cues that reading
// there gave, and reading on from it (forward, backward, Home, End) goes as
// it would have gone from the original reading.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "viewer/key_loop_rig.h"
#include "viewer/window_state.h"

namespace ph::test {
namespace {

using Steps = std::vector<InputStep>;

Steps Repeat(const InputEvent& e, int times) { return Steps(static_cast<std::size_t>(times), InputStep{e}); }

Steps operator+(Steps a, const Steps& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const Steps kLeave{{keys::kEsc}};

// One reading of a chapter of `lines` numbered lines.
struct Reading {
  KeyLoopRig rig;
  explicit Reading(long lines) { rig.OpenChapter(NumberedLines(lines)); }
  // An ordinary text, converted as it is read: its positions are the
  // converter's.
  explicit Reading(const std::string& text) {
    rig.dir.Write("notes.txt", text);
    if (rig.book.ChapterText.OpenPlainText(rig.dir.File("notes.txt")) != 0) throw std::runtime_error("open failed");
    rig.tk.LastKey = kEnter;
  }

  void FromStart(const Steps& keys) {
    rig.Script(keys + kLeave);
    rig.viewer.ShowChapter();
  }
  void At(const WindowPlace& place, const Steps& keys) {
    rig.Script(keys + kLeave);
    rig.viewer.ShowChapterAt(place);
  }
  // The screens at the waits from the `from`th on.
  std::vector<ScreenMemory> ScreensFrom(std::size_t from) const {
    const auto& all = rig.screens_at_waits;
    return {all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())), all.end()};
  }
};

void ExpectSameWindow(const Viewer& read, const Viewer& resumed) {
  EXPECT_EQ(StateOf(resumed), StateOf(read));
  const int valid = read.LastLine < kEndNotMet ? read.LastLine : kWindowSlots;
  for (int slot = 1; slot <= valid; ++slot)
    ASSERT_EQ(resumed.ChapterLines[slot].Str(), read.ChapterLines[slot].Str()) << "slot " << slot;
  EXPECT_EQ(resumed.Place(), read.Place());
}

struct PlaceCase {
  const char* name;
  long lines;
  Steps keys;
};

const PlaceCase kPlaces[] = {
    {"short chapter", 10, {}},
    {"empty chapter", 0, {}},
    {"first page of a long chapter", 1000, {}},
    {"fifth page, first window", 1000, Repeat(keys::kPgDn, 4)},
    {"past the first refill", 1000, Repeat(keys::kPgDn, 20)},
    {"two refills on", 5000, Repeat(keys::kPgDn, 40)},
    {"the end", 5000, {{keys::kEnd}}},
    {"the end of a chapter that ends with its window", 700, {{keys::kEnd}}},
    {"back from the end", 5000, Steps{{keys::kEnd}} + Repeat(keys::kPgUp, 30)},
    {"back to the first window", 1000, Repeat(keys::kPgDn, 20) + Repeat(keys::kPgUp, 16)},
    {"home after reading on", 2000, Repeat(keys::kPgDn, 30) + Steps{{keys::kHome}}},
};

TEST(WindowPlaceTest, OpensAtTheNotedPageAsReadingThereLeftIt) {
  for (const PlaceCase& c : kPlaces) {
    SCOPED_TRACE(c.name);
    Reading read(c.lines);
    read.FromStart(c.keys);
    const WindowPlace place = read.rig.viewer.Place();

    Reading resumed(c.lines);
    resumed.At(place, {});
    ExpectSameWindow(read.rig.viewer, resumed.rig.viewer);
    // The page and the status line as the reader left them.
    ASSERT_FALSE(resumed.rig.screens_at_waits.empty());
    EXPECT_EQ(resumed.rig.screens_at_waits.back(), read.rig.screens_at_waits.back());
  }
}

TEST(WindowPlaceTest, ReadingOnFromThePlaceGoesAsFromTheOriginalReading) {
  const Steps up_to_the_start = Repeat(keys::kPgUp, 250);
  struct Case {
    const char* name;
    long lines;
    Steps there;
    Steps then;
  };
  const Case cases[] = {
      {"page up to the start from deep in", 8000, Repeat(keys::kPgDn, 200), up_to_the_start},
      {"page up from the end", 3000, {{keys::kEnd}}, up_to_the_start},
      {"on to the end and back", 3000, Repeat(keys::kPgDn, 40), Steps{{keys::kEnd}} + up_to_the_start},
      {"home, then down again", 3000, Repeat(keys::kPgDn, 60), Steps{{keys::kHome}} + Repeat(keys::kPgDn, 40)},
      {"line by line across a backward refill", 3000, Repeat(keys::kPgDn, 30), Repeat(keys::kUp, 400)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reading read(c.lines);
    Reading probe(c.lines);  // the place after `there`, and how many waits it took
    probe.FromStart(c.there);
    read.FromStart(c.there + c.then);

    Reading resumed(c.lines);
    resumed.At(probe.rig.viewer.Place(), c.then);
    ExpectSameWindow(read.rig.viewer, resumed.rig.viewer);
    const std::size_t waits_there = probe.rig.screens_at_waits.size() - 1;  // the last wait read Esc
    EXPECT_EQ(resumed.ScreensFrom(0), read.ScreensFrom(waits_there));
    // The window starts passed over by the place are noted once reading
    // goes back over them (or starts again), as a reading from the start
    // noted them.
    EXPECT_EQ(resumed.rig.viewer.WindowStartOffsets, read.rig.viewer.WindowStartOffsets);
  }
}

TEST(WindowPlaceTest, OnA24RowTerminalThePageComesBackAsItWasRead) {
  for (const Steps& keys : {Repeat(keys::kPgDn, 25), Steps{{keys::kEnd}} + Repeat(keys::kPgUp, 18)}) {
    Reading read(5000);
    read.rig.backend.SetShownRows(24);
    read.FromStart(keys);
    Reading resumed(5000);
    resumed.rig.backend.SetShownRows(24);
    resumed.At(read.rig.viewer.Place(), {});
    ExpectSameWindow(read.rig.viewer, resumed.rig.viewer);
    EXPECT_EQ(resumed.rig.screens_at_waits.back(), read.rig.screens_at_waits.back());
  }
}

TEST(WindowPlaceTest, AnOrdinaryTextComesBackAtItsPlace) {
  std::string text;
  for (int i = 1; i <= 3000; ++i) text += "line " + std::to_string(i) + "\t" + std::string(i % 150, 'w') + "\n";
  for (const Steps& keys : {Repeat(keys::kPgDn, 60), Steps{{keys::kEnd}} + Repeat(keys::kPgUp, 20)}) {
    Reading read(text);
    read.FromStart(keys);
    Reading resumed(text);
    resumed.At(read.rig.viewer.Place(), {});
    ExpectSameWindow(read.rig.viewer, resumed.rig.viewer);
    EXPECT_EQ(resumed.rig.screens_at_waits.back(), read.rig.screens_at_waits.back());
  }
}

TEST(WindowPlaceTest, PlaysTheCuesOfAChapterChosenInTheMenu) {
  for (long lines : {5L, 100L, 5000L}) {
    SCOPED_TRACE(lines);
    Reading read(lines);
    read.FromStart({});
    Reading deep(lines);
    deep.FromStart(Repeat(keys::kPgDn, 100));

    Reading resumed(lines);
    resumed.rig.backend.ClearTones();
    resumed.At(deep.rig.viewer.Place(), {});
    EXPECT_EQ(resumed.rig.backend.Tones(), read.rig.backend.Tones());
    EXPECT_EQ(resumed.rig.viewer.FirstShow, read.rig.viewer.FirstShow);
  }
}

TEST(WindowPlaceTest, APlaceNoWindowStartsAtOpensTheChapterAtItsStart) {
  const WindowPlace bad[] = {
      {150, 1200, 200},                        // not at a refill step
      {-300, 0, 100},                          // before the start
      {300, Viewer::kStartNotNoted, 100},      // no position
  };
  Reading read(2000);
  read.FromStart({});
  for (const WindowPlace& place : bad) {
    SCOPED_TRACE(place.lines_before);
    Reading resumed(2000);
    resumed.At(place, {});
    EXPECT_EQ(StateOf(resumed.rig.viewer).more_before, 0);
    EXPECT_EQ(resumed.rig.screens_at_waits.back(), read.rig.screens_at_waits.back());
  }
}

}  // namespace
}  // namespace ph::test
