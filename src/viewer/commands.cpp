// The viewer's entry and its key loop: one key per pass, read straight from
// the console, turned into a movement, a colour change, the sound switch or
// one of the larger commands; the page is drawn after every key and the
// window refilled near either of its ends.
#include <algorithm>

#include "viewer/viewer.h"

namespace ph {
namespace {

// Plain keys (upper-cased) and the WordStar control keys.
constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kCtrlE = 5;
constexpr std::uint8_t kCtrlF = 6;
constexpr std::uint8_t kCtrlK = 11;
constexpr std::uint8_t kCtrlQ = 17;
constexpr std::uint8_t kCtrlR = 18;
constexpr std::uint8_t kCtrlX = 24;
constexpr std::uint8_t kPrintKey = 'P';
constexpr std::uint8_t kSearchKey = 'S';
constexpr std::uint8_t kQuitKey = 'Q';
constexpr std::uint8_t kSoundKey = 'T';

// Movement and help codes: each is met by the letter and by the extended key
// of the same code (see core/keys.h).
constexpr std::uint8_t kHelpScanCode = kScanF1;
constexpr std::uint8_t kHome = kScanHome;      // G, Home
constexpr std::uint8_t kUp = kScanUp;          // H, Up
constexpr std::uint8_t kPageUp = kScanPgUp;    // I, Page Up
constexpr std::uint8_t kHelpLetter = 'J';
constexpr std::uint8_t kEnd = kScanEnd;        // O, End
constexpr std::uint8_t kDown = kScanDown;      // P, Down
constexpr std::uint8_t kPageDown = kScanPgDn;  // Q, Page Down

constexpr int kPageStep = 23;  // a page move keeps one line of the old page
constexpr int kLastColour = 15;

struct KeyMapping {
  std::uint8_t from;
  std::uint8_t to;
};

// The WordStar cursor keys, applied one after the other.
constexpr KeyMapping kWordStarKeys[] = {{kCtrlE, kUp}, {kCtrlX, kDown}, {kCtrlR, kPageUp}};

// A pager's keys, on keys that have no command of their own: Space and B
// page, / searches. Applied after the letter commands, since Page Down's
// code is the quit letter's.
constexpr KeyMapping kPagerKeys[] = {{' ', kPageDown}, {'B', kPageUp}};
constexpr std::uint8_t kPagerSearchKey = '/';

// Second keys after Ctrl-Q that move: R to the start, C to the end.
constexpr KeyMapping kCtrlQMoves[] = {{kCtrlR, kHome}, {'R', kHome}, {kCtrlC, kEnd}, {'C', kEnd}};

// Extended keys that step one colour setting; the status colours redraw the
// status line at once.
struct ColourKey {
  std::uint8_t scan_code;
  std::int16_t Toolkit::*colour;
  int step;
  bool status_colour;
};

constexpr ColourKey kColourKeys[] = {
    {kScanLeft, &Toolkit::TextBack, -1, false},
    {ScanF(3), &Toolkit::TextBack, -1, false},
    {kScanRight, &Toolkit::TextBack, +1, false},
    {ScanF(4), &Toolkit::TextBack, +1, false},
    {ScanF(5), &Toolkit::TextFore, -1, false},
    {ScanF(6), &Toolkit::TextFore, +1, false},
    {ScanF(7), &Toolkit::BarBack, -1, true},
    {ScanF(8), &Toolkit::BarBack, +1, true},
    {ScanF(9), &Toolkit::BarFore, -1, true},
    {ScanF(10), &Toolkit::BarFore, +1, true},
};

// Colours wrap within 0 to 15: one below 0 is 15, one above 15 is 0.
std::int16_t WrapColour(std::int16_t colour) {
  if (colour > kLastColour) return 0;
  if (colour < 0) return kLastColour;
  return colour;
}

void WrapAllColours(Toolkit& tk) {
  tk.TextFore = WrapColour(tk.TextFore);
  tk.TextBack = WrapColour(tk.TextBack);
  tk.BarBack = WrapColour(tk.BarBack);
  tk.BarFore = WrapColour(tk.BarFore);
}

}  // namespace

void Viewer::ShowChapter() {
  ForgetWheel();  // what was left of the menu's notches
  LoadFromStart();
  StatusKeys();
  CurrentLine = LastLine > PageRows() - 1 ? PageRows() : LastLine;
  ViewChapter();
  tk_.SoundFall();
}

// The rising cue of the first page is played once the window at `place` is
// read, as reading from the start plays it on the way; a short chapter has
// no first page to show and keeps asking for it.
void Viewer::ShowChapterAt(const WindowPlace& place) {
  ForgetWheel();
  int current_line = place.current_line;
  if (!LoadWindowAt(place)) {
    LoadFromStart();
    if (place.lines_before != 0) current_line = PageRows();  // no place in this chapter
  }
  if (FirstShow == 1 && (MoreBefore == 1 || LastLine >= PageRows())) {
    tk_.SoundRise();
    FirstShow = 0;
  }
  StatusKeys();
  const int last_slot = std::min(LastLine, kWindowSlots);
  CurrentLine = std::clamp(current_line, std::min(last_slot, PageRows()), last_slot);
  ReadFromCurrentLine();
  tk_.SoundFall();
}

void Viewer::ViewChapter() {
  if (LastLine > PageRows() - 1) CurrentLine = PageRows();
  ReadFromCurrentLine();
}

void Viewer::ReadFromCurrentLine() {
  tk_.SoundTriple();
  DrawPage();
  RunKeyLoop();
}

void Viewer::ShowChapterAtFind(const PString<70>& text, std::int64_t ordinal) {
  ForgetWheel();
  LoadFromStart();
  SearchText = text;
  StatusLoading();
  tk_.LastKey = KeyNone;
  SearchChapter(ordinal - 1);
  const std::uint8_t answer = tk_.LastKey;
  tk_.FlushInput();
  if (answer == kEsc) {
    LeaveChapter();
  } else {
    DrawPage();
    RunKeyLoop();
  }
  tk_.SoundFall();
}

void Viewer::RunKeyLoop() {
  while (tk_.LastKey != kEsc) {
    if (!RunKeyPass()) break;
  }
  LeaveChapter();
}

std::uint8_t Viewer::ReadKeyUpper() { return UpperCaseLetter(console_.ReadKeyByte()); }

// One pass of the key loop; false when the reader leaves at once (Q).
bool Viewer::RunKeyPass() {
  tk_.LastKey = ReadPassKey();
  tk_.SoundClick();  // second keys and second codes read later make no click
  if (!RunLetterCommands()) return false;
  TranslateWordStarKeys();
  HandleExtendedKey();
  WrapAllColours(tk_);
  console_.SetForeground(tk_.TextFore);
  console_.SetBackground(tk_.TextBack);
  MoveByKey();
  if (IsDigitKey(tk_.LastKey)) AutoScroll();
  if (tk_.LastKey == kHelpLetter) HelpScreen();
  DrawPage();
  RefillForwardNearEnd();
  RefillBackwardNearStart();
  return true;
}

// Print, search, quit and the sound switch; false for quit.
bool Viewer::RunLetterCommands() {
  if (tk_.LastKey == kPrintKey) {
    PrintChapter();
    tk_.LastKey = KeyNone;
  }
  if (tk_.LastKey == kSearchKey || tk_.LastKey == kPagerSearchKey) AskSearch();
  if (tk_.LastKey == kQuitKey) return false;
  if (tk_.LastKey == kSoundKey) tk_.SoundOn = tk_.SoundOn == 1 ? 0 : 1;
  return true;
}

// The WordStar keys, and the Ctrl-K and Ctrl-Q pairs whose second key is
// read here.
void Viewer::TranslateWordStarKeys() {
  for (const KeyMapping& m : kWordStarKeys)
    if (tk_.LastKey == m.from) tk_.LastKey = m.to;
  for (const KeyMapping& m : kPagerKeys)
    if (tk_.LastKey == m.from) tk_.LastKey = m.to;
  if (tk_.LastKey == kCtrlK) {
    tk_.LastKey = ReadKeyUpper();
    if (tk_.LastKey == kCtrlX || tk_.LastKey == 'X') tk_.LastKey = kEsc;
  }
  if (tk_.LastKey == kCtrlQ) {
    tk_.LastKey = ReadKeyUpper();
    for (const KeyMapping& m : kCtrlQMoves)
      if (tk_.LastKey == m.from) tk_.LastKey = m.to;
    if (tk_.LastKey == kCtrlF || tk_.LastKey == 'F') AskSearch();
  }
}

// An extended key: its second code, not upper-cased, replaces the 0.
void Viewer::HandleExtendedKey() {
  if (tk_.LastKey != kExtendedKey) return;
  tk_.LastKey = console_.ReadKeyByte();
  if (tk_.LastKey == kHelpScanCode) HelpScreen();
  ChangeColour(tk_.LastKey);
}

void Viewer::ChangeColour(std::uint8_t code) {
  for (const ColourKey& key : kColourKeys) {
    if (key.scan_code != code) continue;
    std::int16_t& colour = tk_.*key.colour;
    colour = static_cast<std::int16_t>(colour + key.step);
    if (key.status_colour) {
      colour = WrapColour(colour);
      StatusKeys();
    }
  }
}

void Viewer::MoveByKey() {
  if (tk_.LastKey == kUp && CurrentLine > PageRows()) --CurrentLine;
  if (tk_.LastKey == kDown && CurrentLine < LastLine) ++CurrentLine;
  if (tk_.LastKey == kPageDown)
    CurrentLine = CurrentLine + kPageStep > LastLine ? LastLine : CurrentLine + kPageStep;
  if (tk_.LastKey == kPageUp)
    CurrentLine = CurrentLine > PageRows() + kPageStep ? CurrentLine - kPageStep : PageRows();
  if (tk_.LastKey == kHome) {
    LoadFromStart();
    CurrentLine = PageRows();
  }
  if (tk_.LastKey == kEnd) RunToEnd();
}

// Steps forward to the chapter's last line, refilling the window as the
// step passes its forward edge (all the refills at once: the result is that
// of one refill per 300 lines). Keys typed meanwhile are dropped by the
// refill; the last byte stays in LastKey for the rest of the pass.
void Viewer::RunToEnd() {
  StatusLoading();
  RefillForwardToEnd();
  while (CurrentLine < LastLine) {
    ++CurrentLine;
    if (CurrentLine > kRefillForwardAbove) RefillForward();
  }
  StatusKeys();
}

// The status lines are drawn even when the refill has nothing to do, so the
// loading message flashes once per key at the window's edges.
void Viewer::RefillForwardNearEnd() {
  if (CurrentLine <= kRefillForwardAbove) return;
  StatusLoading();
  RefillForward();
  StatusKeys();
}

void Viewer::RefillBackwardNearStart() {
  if (CurrentLine >= kRefillBackwardBelow) return;
  StatusLoading();
  RefillBackward();
  StatusKeys();
}

void Viewer::LeaveChapter() {
  book_.ChapterText.Close();  // a failure to close changes nothing for the reader
  book_.ChapterText.TakeError();
  ForgetWheel();
}

}  // namespace ph
