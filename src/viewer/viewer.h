// The chapter viewer: a window of at most 400 lines of the chapter file slid
// along it, the page and status lines, the key loop, autoscroll, search,
// printing and help.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "core/console.h"
#include "core/keys.h"
#include "core/printer.h"
#include "core/pstring.h"
#include "toolkit/toolkit.h"
#include "viewer/book.h"
#include "viewer/line_window.h"

namespace ph {

class LineFind;
class TextStart;

constexpr int kRefillStep = 300;  // lines the window moves per refill
constexpr int kEndNotMet = 30000;  // LastLine while the end lies beyond the window
constexpr int kPageRows = 24;      // the page: rows 1 to 24, ending at CurrentLine
// On a terminal of 24 rows the page is a line shorter, so that the status
// line is seen under it; row 24 is then the spare row (core/short_screen.h).
constexpr int kShortPageRows = kPageRows - 1;
constexpr int kRefillForwardAbove = 375;  // a line past this slot slides the window on
constexpr int kRefillBackwardBelow = 25;  // CurrentLine below this slides it back
// Added to a foreground colour, it makes the text blink.
constexpr int kBlink = CellAttribute::kBlinkBit;

// The search's text (letters a to z upper-cased) as the file's bytes are
// tested for it: letters in either case, within the part of a line that the
// window keeps.
LineFind FindInFileBytes(const PString<70>& text);
// What the prompt gave as the text searched for: letters a to z upper-cased.
PString<70> UpperCasedSearchText(const PString<80>& typed);

class Viewer {
 public:
  Viewer(Console& console, Toolkit& toolkit, Book& book, PrinterChannel& printer)
      : console_(console), tk_(toolkit), book_(book), printer_(printer) {}

  // Line window.
  LineWindow ChapterLines;
  int CurrentLine = 0;
  int LastLine = 0;
  std::uint8_t MoreBefore = 0;
  std::uint8_t MoreAfter = 0;
  std::int64_t WindowEndLine = 0;  // file line held by slot 400
  std::uint8_t FirstShow = 1;
  std::int16_t ScrollDelay = 0;
  PString<70> SearchText;
  // The notch of the mouse wheel that the key loop is reading: the arrow it
  // stands for, and how many of its passes are still to come.
  std::uint8_t WheelArrow = 0;
  int WheelStepsLeft = 0;

  void LoadFromStart();
  void RefillForward();
  // The window that RefillForward, called until it meets the end, leaves;
  // the lines on the way are counted, not read into the window.
  void RefillForwardToEnd();
  void RefillBackward();
  void ShowFirstPage();
  // File offsets of the line after every 300th line read so far (entry k is
  // where file line 300k + 1 starts), so a backward refill can seek to the
  // start of its new window instead of reading the file again from its start.
  std::vector<std::uint64_t> WindowStartOffsets{0};
  // An entry not noted yet: a window opened at a place starts there, and
  // the starts before it are noted, all at once, by the first backward
  // refill that needs one.
  static constexpr std::uint64_t kStartNotNoted = ~std::uint64_t{0};

  // The page being read (or last read) as a place to come back to.
  WindowPlace Place() const;

  // Page display, status line and frame.
  // The rows of the page: kPageRows, or kShortPageRows on a short terminal.
  int PageRows() const;
  void DrawPage();
  void StatusLoading();
  void StatusKeys();
  void DrawViewerFrame();
  // Writes one chapter line at the cursor, with a line end when asked. A line
  // whose last glyph lands in the window's rightmost column takes one row:
  // that glyph is put in place, so there is no wrap and no scroll.
  void WriteChapterLine(const PString<80>& line, bool line_end);

  // Commands.
  void ShowChapter();
  // ShowChapter, but at `place`, a place noted by Place() in the same file:
  // the window, the page and the status lines are those that reading there
  // from the chapter's start would have left.
  void ShowChapterAt(const WindowPlace& place);
  void ViewChapter();
  // The chapter open on ChapterText, shown at the `ordinal`-th find (from 1)
  // of `text` (letters a to z upper-cased) as the search shows a find, so
  // Enter searches on from it. Esc there leaves the chapter; any other key
  // stops there and the key loop runs from that page.
  void ShowChapterAtFind(const PString<70>& text, std::int64_t ordinal);

  // Autoscroll.
  void AutoScroll();
  void AutoScrollRun();

  // Search.
  void AskSearch();
  // The scan; the first `finds_to_pass` finds are passed over unseen.
  void SearchChapter(std::int64_t finds_to_pass = 0);
  bool MatchHere(int slot, int column);

  // Printing.
  void PrintChapter();

  // Help.
  void HelpScreen();

 private:
  // Line window helpers.
  bool TextEnded();
  void ReadSlot(int slot, std::int64_t file_line);
  void DiscardTypedAhead();
  // Reads `slots` lines into slots 1 onward from the noted start of file
  // line lines_before + 1 (a multiple of 300 lines in).
  void ReadWindowFrom(std::int64_t lines_before, int slots);
  // Reads the window of `place` from its noted start; false when the place
  // is not one the window can start at.
  bool LoadWindowAt(const WindowPlace& place);
  // Fills the window starts not noted yet: all of them, or the one that
  // reading has just passed.
  void NoteSkippedStarts();
  void NoteSkippedStart(std::int64_t lines_read);
  // The page and the key loop until the reader leaves, from CurrentLine.
  void ReadFromCurrentLine();

  // Key loop and autoscroll helpers.
  std::uint8_t ReadKeyUpper();
  bool RunKeyPass();
  void RunKeyLoop();
  bool RunLetterCommands();
  void TranslateWordStarKeys();
  void HandleExtendedKey();
  void ChangeColour(std::uint8_t code);
  void MoveByKey();
  void RunToEnd();
  void RefillForwardNearEnd();
  void RefillBackwardNearStart();
  void LeaveChapter();
  bool PauseWatchingKeys();
  void ReadScrollKey();

  // The mouse wheel.
  std::uint8_t ReadPassKey();
  bool KeyOrNotchWaiting();
  void TakeNotchAsKey();
  void ForgetWheel();

  // Search and printing helpers.
  bool ShowFindAndAsk(int find_slot);
  void SkipWindowsWithoutFind(const TextStart& start, const LineFind& find);
  bool SlotHoldsFind(const TextStart& start, int slot);
  void ShowNothingFound();
  bool SendChapterToPrinter(std::string& failure);
  void TellPrintingFailed(const std::string& reason);

  Console& console_;
  Toolkit& tk_;
  Book& book_;
  PrinterChannel& printer_;
};

}  // namespace ph
