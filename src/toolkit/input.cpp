// Key and mouse input: one read that turns mouse movements and buttons into
// key codes, so every dialog handles the mouse without knowing about it.
#include <cstdint>

#include "toolkit/toolkit.h"

namespace ph {
namespace {

// The pointer is pulled back to the middle of the 640 x 200 driver screen
// before every read; only a movement of more than one cell (8 units) out of
// the middle counts.
constexpr int kCentreX = 320;
constexpr int kCentreY = 100;
constexpr int kDeadZone = 8;

bool IsMovementCode(std::uint8_t code) { return code >= KeyRight && code <= KeyUp; }

}  // namespace

bool Toolkit::MouseAvailable() { return console_.Mouse().Present(); }

void Toolkit::HideMousePointer() { console_.Mouse().HidePointer(); }

void Toolkit::ReadMouse() {
  const MouseDriver::State state = console_.Mouse().Read();
  MouseX = static_cast<std::uint16_t>(state.x);
  MouseY = static_cast<std::uint16_t>(state.y);
  MouseLeft = state.left ? 1 : 0;
  MouseRight = state.right ? 1 : 0;
}

void Toolkit::MoveMousePointer(int x, int y) {
  console_.Mouse().MovePointer(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
}

// Looks at the buttons as the last read left them: with none recorded as
// held it returns without asking the driver. A terminal can lose a release
// (the pointer left the window during a drag), so a key typed while this
// waits ends the wait as if the buttons were up.
void Toolkit::WaitButtonsUp() {
  if (MouseLeft == 0 && MouseRight == 0) return;
  console_.KeyWaiting();  // brings in what was typed before the wait
  const std::size_t keys_before = console_.QueuedKeys();
  while (MouseLeft == 1 || MouseRight == 1) {
    ReadMouse();
    if (MouseLeft == 0 && MouseRight == 0) return;
    if (console_.KeyWaiting() && console_.QueuedKeys() > keys_before) {
      console_.Mouse().ForgetButtons();
      MouseLeft = MouseRight = 0;
      return;
    }
    console_.WaitForInput();
  }
}

std::uint8_t Toolkit::ReadKeyOrMouse() { return ReadInput(false); }

std::uint8_t Toolkit::ReadMenuInput() { return ReadInput(true); }

// The prompt's read: a paste ends it as a key does, with KeyPaste.
std::uint8_t Toolkit::ReadLineInput() { return ReadInput(false, true); }

// Without a mouse: the next key; text pasted meanwhile goes.
std::uint8_t Toolkit::ReadKeyDroppingPaste() {
  const std::uint8_t code = console_.ReadKeyByte();
  console_.DropPasted();
  return code;
}

// Without a mouse: the next key, or KeyPaste.
std::uint8_t Toolkit::ReadKeyOrPaste() {
  while (!console_.KeyWaiting() && !console_.PasteWaiting()) console_.WaitForInput();
  return console_.KeyWaiting() ? console_.ReadKeyByte() : KeyPaste;
}

// The wheel is taken only by the menus, pasted text only by the prompt;
// every other read drops them before and while it waits, so that they
// neither end the wait nor wait for a later one.
std::uint8_t Toolkit::ReadInput(bool take_wheel, bool take_paste) {
  if (MouseAvailable()) MoveMousePointer(kCentreX, kCentreY);
  DropEarlierInput(take_paste);
  if (!MouseAvailable()) return take_paste ? ReadKeyOrPaste() : ReadKeyDroppingPaste();
  WaitButtonsUp();

  MouseDriver& driver = console_.Mouse();
  std::uint8_t code = 0;
  bool moved = false;
  for (;;) {
    ReadMouse();
    // Each test overrides the one before: up over down over left over right.
    if (MouseX > kCentreX + kDeadZone) moved = true, code = KeyRight;
    if (MouseX < kCentreX - kDeadZone) moved = true, code = KeyLeft;
    if (MouseY > kCentreY + kDeadZone) moved = true, code = KeyDown;
    if (MouseY < kCentreY - kDeadZone) moved = true, code = KeyUp;
    const bool key = console_.KeyWaiting();
    if (!take_wheel) driver.DropNotches();
    if (!take_paste) console_.DropPasted();
    if (MouseLeft == 1 || MouseRight == 1 || moved || key || driver.WheelPending() || console_.PasteWaiting()) break;
    console_.WaitForInput();  // nothing yet: sleep on the input instead of spinning
  }
  if (MouseLeft == 1) code = KeyMouseLeft;
  if (MouseRight == 1) code = KeyMouseRight;
  if (console_.KeyWaiting()) {
    code = console_.ReadKeyByte();
  } else if (console_.PasteWaiting()) {
    code = KeyPaste;
  } else if (code == 0 && driver.WheelPending()) {
    // A notch moves the bar only when nothing else came with it; otherwise
    // it waits for the next read.
    code = driver.TakeNotch() == MouseDriver::Notch::kUp ? KeyUp : KeyDown;
  }
  if (!take_wheel) driver.DropNotches();  // any that came with the answer
  return code;
}

// Keys typed before a wait began, clicks made while nothing read the mouse
// (on the chapter page, say) and text pasted anywhere but into the line
// being typed go: none may answer the wait.
void Toolkit::DropEarlierInput(bool keep_paste) {
  while (console_.KeyWaiting()) console_.ReadKeyByte();
  console_.Mouse().ForgetUnseenPresses();
  if (!keep_paste) console_.DropPasted();
}

void Toolkit::FlushInput() {
  if (MouseAvailable()) WaitButtonsUp();
  DropEarlierInput();
  console_.Mouse().DropNotches();
  LastKey = KeyNone;
}

void Toolkit::WaitAnyKey() {
  FlushInput();
  std::uint8_t code = 0;
  do {
    code = ReadKeyOrMouse();
  } while (IsMovementCode(code));
  if (code == kExtendedKey) console_.ReadKeyByte();  // its second code
}

}  // namespace ph
