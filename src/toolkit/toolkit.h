// The screen and dialog toolkit: colour scheme and toolkit state, the screen
// save stack, framed boxes, column menus, key and mouse input, the prompt
// line editor and the sound cues. Its state is one object per program run.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/box_glyphs.h"
#include "core/colour_scheme.h"
#include "core/console.h"
#include "core/keys.h"
#include "core/pstring.h"

namespace ph {

// Unified key codes (mouse actions, and the marker for "no key"). Values of
// LastKey that no keyboard delivers, named like the program's state (KeyNone,
// like LastKey) rather than like the fixed PC codes of core/keys.h.
constexpr std::uint8_t KeyRight = 170;
constexpr std::uint8_t KeyLeft = 171;
constexpr std::uint8_t KeyDown = 172;
constexpr std::uint8_t KeyUp = 173;
constexpr std::uint8_t KeyMouseLeft = 174;
constexpr std::uint8_t KeyMouseRight = 175;
constexpr std::uint8_t KeyNone = 126;
// Text was pasted: only the prompt's read gives it, and the text is the
// console's TakePasted.
constexpr std::uint8_t KeyPaste = 176;

// Keys are compared upper-cased, and only the letters a to z change.
constexpr std::uint8_t UpperCaseLetter(std::uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

constexpr int kBoxLineSlots = 46;
constexpr int kScreenStackSlots = 10;

using BoxLine = PString<76>;

// Where a dialog's box goes in the typed calls: at a place, or where the
// toolkit places it (what the plain calls ask for with a coordinate below 1).
struct BoxPlace {
  int left = 0;
  int top = 0;
  static constexpr BoxPlace Automatic() { return {}; }
  static constexpr BoxPlace At(int left, int top) { return {left, top}; }
};

// A saved screen: the 4000 bytes of display memory and the cursor.
struct SavedScreen {
  ScreenMemory cells;
  std::uint8_t cursor_column;
  std::uint8_t cursor_row;
};

class Toolkit {
 public:
  explicit Toolkit(Console& console) : console_(console) {}

  Console& GetConsole() { return console_; }

  // Colour scheme.
  std::int16_t TextFore = kDefaultColours.TextFore, TextBack = kDefaultColours.TextBack;
  std::int16_t BoxFore = kDefaultColours.BoxFore, BoxBack = kDefaultColours.BoxBack;
  std::int16_t BarFore = kDefaultColours.BarFore, BarBack = kDefaultColours.BarBack;
  std::int16_t FrameFore = kDefaultColours.FrameFore, ShadowBack = kDefaultColours.ShadowBack;

  // Toolkit state.
  std::uint8_t SoundOn = 1;
  std::uint8_t CentreLines = 0;
  std::uint8_t TwoColumnMode = 0;
  std::uint8_t ThreeColumnMode = 0;
  std::int16_t ScreenDepth = 0;
  std::array<BoxLine, kBoxLineSlots + 1> BoxLines{};  // entries 1 to 46
  std::int16_t BoxLineCount = 1, BoxWidth = 0, BoxLeft = 1, BoxTop = 1;
  std::int16_t ColumnRows = 0;
  std::int16_t MenuChoice = 1;
  std::uint8_t LastKey = KeyNone;
  std::uint16_t MouseX = 320, MouseY = 100;
  std::uint8_t MouseLeft = 0, MouseRight = 0;
  PString<80> PromptText;

  // State, colours, cursor and shutdown.
  void InitToolkit();
  void ClearAll();
  void ParkCursor();
  // The orderly end: exit code 0, or a failure's code with the text that is
  // printed on standard error once the terminal is given back.
  [[noreturn]] void ShutDown(int exit_code = 0, std::string error = {});

  // Screen save stack.
  void SaveScreen();
  void RestoreScreen();

  // Box lines and framed boxes.
  void CountBoxLines();
  void MeasureBoxLines();
  void CentreBoxLines();
  void PlaceBox();
  void DrawBox(int left, int top, int width, int height);
  void ShowLinesBox(int left, int top);
  void ShowMessage(int left, int top);
  // The dialogs in one typed call: `lines` become BoxLines from entry 1 (the
  // entries after them emptied), then the plain operation runs; its outcome
  // is where it always is (LastKey; PromptText, which AskLine also returns).
  void SetBoxLines(std::span<const std::string_view> lines);
  void ShowMessage(std::span<const std::string_view> lines, BoxPlace place = BoxPlace::Automatic());
  void ShowMessage(std::initializer_list<std::string_view> lines, BoxPlace place = BoxPlace::Automatic()) {
    ShowMessage(std::span<const std::string_view>(lines.begin(), lines.size()), place);
  }

  // Column menus.
  void Menu1Column(int left, int top);
  void Menu2Columns(int left, int top);
  void Menu3Columns(int left, int top);
  void DrawTwoColumns(int left, int top);
  void DrawThreeColumns(int left, int top);

  // Key and mouse input.
  bool MouseAvailable();
  void HideMousePointer();
  void ReadMouse();
  void MoveMousePointer(int x, int y);
  void WaitButtonsUp();
  std::uint8_t ReadKeyOrMouse();
  // ReadKeyOrMouse for the menus: a notch of the mouse wheel also counts, as
  // a movement of one entry up (KeyUp) or down (KeyDown).
  std::uint8_t ReadMenuInput();
  // ReadKeyOrMouse for the prompt: text pasted while it waits gives KeyPaste.
  std::uint8_t ReadLineInput();
  void FlushInput();
  void WaitAnyKey();

  // Prompt line editor.
  PString<255> EditLine(int x, int y, int max_length);
  void AskLine(int left, int top);
  const PString<80>& AskLine(std::string_view question, BoxPlace place = BoxPlace::Automatic());

  // Sound cues.
  void SoundClick();
  void SoundTriple();
  void SoundRise();
  void SoundFall();

 private:
  std::uint8_t ReadInput(bool take_wheel, bool take_paste = false);
  std::uint8_t ReadKeyOrPaste();
  std::uint8_t ReadKeyDroppingPaste();
  void DropEarlierInput(bool keep_paste = false);

  Console& console_;
  std::array<std::unique_ptr<SavedScreen>, kScreenStackSlots + 1> ScreenStack;  // slots 1 to 10
};

}  // namespace ph
