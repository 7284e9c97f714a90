// Autoscroll: the page moves up one line at a steady pace, with a click per
// line, until a key is pressed. A digit changes the pace on the fly; any
// other key ends autoscroll and is used up by it.
#include "viewer/viewer.h"

namespace ph {
namespace {

constexpr int kWaitsPerLine = 10;  // a key is noticed within one wait, not one line

// Milliseconds of one wait for the digits 1 to 9.
constexpr std::int16_t kScrollDelays[] = {500, 250, 120, 60, 30, 15, 8, 4, 2};

}  // namespace

void Viewer::AutoScroll() {
  while (IsDigitKey(tk_.LastKey)) {
    ScrollDelay = kScrollDelays[tk_.LastKey - '1'];
    AutoScrollRun();
  }
  tk_.LastKey = KeyNone;
}

// Moves lines until a key is pending. A key that arrives during a wait is
// left unread: the next run finds it before moving and reads it.
void Viewer::AutoScrollRun() {
  while (!console_.KeyWaiting()) {
    ++CurrentLine;  // DrawPage brings it back to LastLine at the chapter's end
    RefillForwardNearEnd();
    tk_.SoundClick();
    DrawPage();
    if (PauseWatchingKeys()) return;
  }
  ReadScrollKey();
}

// The ten waits of one line; true as soon as a key is pending.
bool Viewer::PauseWatchingKeys() {
  for (int wait = 0; wait < kWaitsPerLine; ++wait) {
    console_.PauseMs(ScrollDelay);
    if (console_.KeyWaiting()) return true;
  }
  return false;
}

// The key that stops or re-paces autoscroll, read whole: an extended key's
// second code counts as a digit when it is one (Alt+N, Alt+M).
void Viewer::ReadScrollKey() {
  tk_.LastKey = ReadKeyUpper();
  if (tk_.LastKey == kExtendedKey) tk_.LastKey = ReadKeyUpper();
}

}  // namespace ph
