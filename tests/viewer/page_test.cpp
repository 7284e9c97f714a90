// The page (the slots ending at CurrentLine), full-width and control bytes
// in chapter lines, the status lines and the help screen's frame.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"
#include "viewer/viewer_rig.h"

namespace ph {
namespace {

using test::ViewerRig;
using test::Attr;
using test::TempDir;

const std::string kBlankRow(80, ' ');

std::string Padded(const std::string& text) { return text + std::string(80 - text.size(), ' '); }

std::string SlotText(int slot) { return "Slot " + std::to_string(slot); }

PString<80> Line(const std::string& text) { return PString<80>(std::string_view(text)); }

class PageTest : public ::testing::Test {
 protected:
  ViewerRig rig;
  Viewer& v = rig.viewer;
  Console& con = rig.console;

  PageTest() {
    for (int slot = 1; slot <= kWindowSlots; ++slot) v.ChapterLines[slot] = Line(SlotText(slot));
    v.StatusKeys();  // the page state the viewer keeps between its steps
  }
  std::string Row(int row) const { return RowText(con, row); }
};

TEST_F(PageTest, DrawPageShowsTheSlotsEndingAtCurrentLine) {
  struct Case {
    int last_line, current_line;
    int first_shown, current_after;
  };
  const Case cases[] = {
      {3, 5, 1, 3},  // lowered to LastLine, rows below blank
      {kEndNotMet, 24, 1, 24},
      {kEndNotMet, 300, 277, 300},
      {kEndNotMet, 1, 1, 1},
      {kEndNotMet, 10, 1, 10},
      {50, 60, 27, 50},
      {399, 398, 375, 398},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "LastLine " << c.last_line << ", CurrentLine " << c.current_line);
    v.LastLine = c.last_line;
    v.CurrentLine = c.current_line;
    v.DrawPage();
    EXPECT_EQ(v.CurrentLine, c.current_after);
    for (int row = 1; row <= 24; ++row) {
      int slot = c.first_shown + row - 1;
      EXPECT_EQ(Row(row), slot <= c.current_after ? Padded(SlotText(slot)) : kBlankRow) << "row " << row;
    }
    EXPECT_EQ(Row(25).substr(0, 10), "     Use a");  // the status line is not touched
    EXPECT_EQ(con.CursorScreenRow(), 26);      // parked
  }
}

TEST_F(PageTest, AnEmptyChapterShowsABlankPage) {
  v.ChapterLines[0] = "never shown";
  v.DrawPage();  // over the page of slots left from the constructor's window
  v.LastLine = 0;
  v.CurrentLine = 0;
  v.DrawPage();
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row), kBlankRow) << "row " << row;
  EXPECT_EQ(v.CurrentLine, 0);
  EXPECT_EQ(con.CursorScreenRow(), 26);
}

TEST_F(PageTest, ThePageIsClearedInTheCurrentColours) {
  rig.tk.TextFore = 14;
  rig.tk.TextBack = 4;
  v.StatusKeys();
  v.LastLine = 3;
  v.CurrentLine = 3;
  v.DrawPage();
  EXPECT_EQ(AttrAt(con, 1, 1), Attr(14, 4));
  EXPECT_EQ(AttrAt(con, 80, 3), Attr(14, 4));
  EXPECT_EQ(AttrAt(con, 40, 24), Attr(14, 4));
}

TEST_F(PageTest, FullWidthLinesTakeOneRow) {
  const std::string full(80, '#');
  struct Case {
    const char* name;
    std::set<int> full_slots;
  };
  const Case cases[] = {
      {"top row", {101}},
      {"middle rows", {110, 111, 115}},
      {"bottom row", {124}},
      {"every row", {}},  // filled below
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::set<int> slots = c.full_slots;
    if (slots.empty())
      for (int s = 101; s <= 124; ++s) slots.insert(s);
    for (int s = 101; s <= 124; ++s) v.ChapterLines[s] = Line(slots.count(s) ? full : SlotText(s));
    v.LastLine = kEndNotMet;
    v.CurrentLine = 124;
    v.DrawPage();
    for (int row = 1; row <= 24; ++row) {
      int slot = 100 + row;
      EXPECT_EQ(Row(row), slots.count(slot) ? full : Padded(SlotText(slot))) << "row " << row;
    }
    EXPECT_EQ(Row(25).substr(0, 10), "     Use a");
  }
}

TEST_F(PageTest, ControlCharactersKeepTheConsoleRules) {
  // A line feed inside a line moves down a row without going back to the
  // left edge; the page's top line is pushed out when the bottom is passed.
  v.ChapterLines[23] = "ab\ncd";
  v.LastLine = kEndNotMet;
  v.CurrentLine = 24;
  v.DrawPage();
  EXPECT_EQ(Row(1), Padded(SlotText(2)));
  EXPECT_EQ(Row(22), Padded("ab"));
  EXPECT_EQ(Row(23), Padded("  cd"));
  EXPECT_EQ(Row(24), Padded(SlotText(24)));

  // A full-width line ending in a backspace: the console steps back instead.
  v.ChapterLines[24] = Line(std::string(79, '=') + "\b");
  v.ChapterLines[23] = Line(SlotText(23));
  v.DrawPage();
  EXPECT_EQ(Row(1), Padded(SlotText(1)));
  EXPECT_EQ(Row(24), Padded(std::string(79, '=')));
}

TEST_F(PageTest, AFullWidthLineOnTheLastRowOfAFullScreenWindow) {
  // The find screen writes into rows 1 to 25 and ends on row 25 without a
  // line end.
  con.SetTextWindow(1, 1, 80, 25);
  con.ClearWindow();
  for (int s = 1; s <= 24; ++s) v.WriteChapterLine(Line(SlotText(s)), true);
  v.WriteChapterLine(Line(std::string(80, '*')), false);
  EXPECT_EQ(Row(1), Padded(SlotText(1)));
  EXPECT_EQ(Row(24), Padded(SlotText(24)));
  EXPECT_EQ(Row(25), std::string(80, '*'));
}

TEST_F(PageTest, FullWidthLinesOnTheFirstPage) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 30; ++i) text += (i % 2 ? std::string(80, 'a' + i % 26) : SlotText(i)) + "\r\n";
  dir.Write("wide.txt", text);
  ASSERT_EQ(rig.book.ChapterText.Open(dir.File("wide.txt"), true), 0);
  v.FirstShow = 1;
  v.LoadFromStart();
  for (int row = 1; row <= 24; ++row)
    EXPECT_EQ(Row(row), row % 2 ? std::string(80, 'a' + row % 26) : Padded(SlotText(row))) << "row " << row;
}

TEST_F(PageTest, StatusLinesAndThePageStateAfterThem) {
  const std::string loading = std::string(22, ' ') + "Loading file, please wait one moment";
  const std::string hint =
      std::string(5, ' ') + "Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit." + " ";
  ASSERT_EQ(loading.size(), 58u);
  ASSERT_EQ(hint.size(), 75u);
  struct Case {
    bool loading;
    int bar_fore, bar_back;
    std::uint8_t attribute;
  };
  const Case cases[] = {
      {true, 0, 15, 0xF0},  // blinking black on light grey
      {false, 0, 15, 0x70},
      {true, 14, 4, 0xCE},
      {false, 15, 0, 0x0F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.loading ? "loading " : "keys ") << c.bar_fore << "/" << c.bar_back);
    rig.tk.BarFore = static_cast<std::int16_t>(c.bar_fore);
    rig.tk.BarBack = static_cast<std::int16_t>(c.bar_back);
    v.StatusLoading();  // the hint must replace all of it
    if (!c.loading) v.StatusKeys();
    EXPECT_EQ(Row(25), Padded(c.loading ? loading : hint));
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttrAt(con, column, 25), c.attribute) << column;

    // The page state: rows 1 to 24, text colours, cursor parked.
    EXPECT_EQ(con.TextAttribute(), Attr(rig.tk.TextFore, rig.tk.TextBack));
    EXPECT_EQ(con.CursorScreenRow(), 26);
    con.MoveCursor(1, 25);  // outside the window: ignored
    EXPECT_EQ(con.CursorScreenRow(), 26);
    con.MoveCursor(80, 24);
    EXPECT_EQ(con.CursorScreenColumn(), 80);
    EXPECT_EQ(con.CursorScreenRow(), 24);
    con.ClearWindow();
    EXPECT_EQ(con.CursorScreenRow(), 1);
    EXPECT_EQ(con.CursorScreenColumn(), 1);
    EXPECT_EQ(Row(25), Padded(c.loading ? loading : hint));
  }
}

TEST_F(PageTest, ViewerFrame) {
  rig.tk.TextFore = 14;
  rig.tk.TextBack = 2;
  v.DrawViewerFrame();
  std::string top = "╔", bottom = "╚", middle = "║" + std::string(78, ' ') + "║";
  for (int i = 0; i < 78; ++i) {
    top += "═";
    bottom += "═";
  }
  EXPECT_EQ(Row(1), top + "╗");
  for (int row = 2; row <= 23; ++row) EXPECT_EQ(Row(row), middle) << "row " << row;
  EXPECT_EQ(Row(24), bottom + "╝");
  EXPECT_EQ(Row(25), kBlankRow);
  for (auto [column, row] : {std::pair{1, 1}, {80, 1}, {40, 12}, {80, 23}, {1, 24}, {80, 24}})
    EXPECT_EQ(AttrAt(con, column, row), Attr(14, 2)) << column << "," << row;
  for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttrAt(con, column, 25), Attr(14, 0)) << column;

  // The window is the inside of the frame, cursor at its top left.
  EXPECT_EQ(con.CursorScreenColumn(), 2);
  EXPECT_EQ(con.CursorScreenRow(), 2);
  EXPECT_EQ(con.TextAttribute(), Attr(14, 2));
  con.WriteText(std::string(78, 'x') + "y");
  EXPECT_EQ(Row(2), "║" + std::string(78, 'x') + "║");
  EXPECT_EQ(Row(3).substr(0, 6), "║y  ");  // the glyph takes 3 bytes
  con.ClearWindow();
  EXPECT_EQ(Row(2), middle);
  EXPECT_EQ(Row(1), top + "╗");
}

}  // namespace
}  // namespace ph

namespace ph {
namespace {

// The loading line is shown at once, not at the next wait: the reading it
// announces does not wait.
TEST(StatusLoadingShown, TheLoadingLineIsShownAtOnce) {
  struct Recorder : HeadlessBackend {
    std::vector<std::string> shown_status;
    void ShowNow(const Console& console) override { shown_status.push_back(RowText(console, 25)); }
  } backend;
  Console console(backend);
  Toolkit tk(console);
  Book book;
  CapturedPrinter printer;
  Viewer viewer(console, tk, book, printer);
  viewer.StatusLoading();
  viewer.StatusKeys();
  ASSERT_EQ(backend.shown_status.size(), 1u);
  EXPECT_EQ(backend.shown_status[0].substr(0, 58), std::string(22, ' ') + "Loading file, please wait one moment");
}

}  // namespace
}  // namespace ph
