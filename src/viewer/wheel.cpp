// The mouse wheel in a chapter. One notch scrolls three lines: it is read by
// the key loop as three Up or Down arrow keys, one per pass, so each step
// gets the click, the redraw, the refills and the status lines of an arrow
// key. Notches wait in the mouse driver, apart from the keyboard buffer, so
// the refills that drop typed-ahead keys do not lose them.
#include "core/keys.h"
#include "viewer/viewer.h"

namespace ph {
namespace {

constexpr int kLinesPerNotch = 3;

std::uint8_t ArrowFor(MouseDriver::Notch notch) { return notch == MouseDriver::Notch::kUp ? kScanUp : kScanDown; }

}  // namespace

// A key typed before a notch is read first; a notch already begun is read
// to its end first.
std::uint8_t Viewer::ReadPassKey() {
  if (WheelStepsLeft == 0) {
    console_.WaitForKeyOrNotch();
    if (!console_.KeyWaiting()) {
      WheelArrow = ArrowFor(console_.Mouse().TakeNotch());
      WheelStepsLeft = kLinesPerNotch;
    }
  }
  if (WheelStepsLeft > 0) {
    --WheelStepsLeft;
    return console_.ReadKeyByteFor(KeyEvent::Scan(WheelArrow));
  }
  return ReadKeyUpper();
}

bool Viewer::KeyOrNotchWaiting() { return console_.KeyWaiting() || console_.Mouse().WheelPending(); }

// Autoscroll takes a notch whole, as it takes an arrow key: it ends there.
void Viewer::TakeNotchAsKey() { tk_.LastKey = ArrowFor(console_.Mouse().TakeNotch()); }

// Notches belong to the screen they were given on: those meant for the menu
// do not scroll the chapter, nor those meant for the chapter the menu's bar.
void Viewer::ForgetWheel() {
  WheelStepsLeft = 0;
  console_.Mouse().DropNotches();
}

}  // namespace ph
