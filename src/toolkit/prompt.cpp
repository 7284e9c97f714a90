// The prompt line editor: a box that asks for one line of typed text.
#include "toolkit/toolkit.h"

namespace ph {
namespace {

constexpr std::uint8_t kFirstTyped = 32;
constexpr std::uint8_t kLastTyped = 128;

bool IsTyped(std::uint8_t c) { return c >= kFirstTyped && c <= kLastTyped; }

}  // namespace

// Characters are only added at the end and taken away from the end. Every
// other code, the first code 0 of an extended key included, changes nothing;
// the extended key's second code is dropped by the next read. Pasted text
// is taken as if typed, its control characters (line ends, tabs) dropped;
// text pasted before the line was asked for is not.
PString<255> Toolkit::EditLine(int x, int y, int max_length) {
  LastKey = 0;
  PString<255> line;
  console_.DropPasted();
  while (LastKey != kEnter && LastKey != kEsc) {
    console_.MoveCursor(x + static_cast<int>(line.Length()), y);
    LastKey = ReadLineInput();
    if (LastKey == KeyMouseLeft) LastKey = kEnter;
    if (LastKey == KeyMouseRight) LastKey = kEsc;
    if (IsTyped(LastKey) && static_cast<int>(line.Length()) < max_length) line.Append(LastKey);
    if (LastKey == KeyPaste) {
      for (char c : console_.TakePasted()) {
        const auto byte = static_cast<std::uint8_t>(c);
        if (IsTyped(byte) && static_cast<int>(line.Length()) < max_length) line.Append(byte);
      }
    }
    if (LastKey == kBackspace) {
      // The whole field is blanked, so the removed character does not stay.
      console_.MoveCursor(x, y);
      for (int i = 0; i < max_length; ++i) console_.WriteChar(' ');
      line.DropLast();
    }
    console_.MoveCursor(x, y);
    console_.WriteText(line);
  }
  return line;
}

void Toolkit::AskLine(int left, int top) {
  MeasureBoxLines();
  // The typing line goes below the caller's lines; with every entry taken it
  // replaces the last one.
  if (BoxLineCount < kBoxLineSlots) ++BoxLineCount;
  BoxLines[static_cast<std::size_t>(BoxLineCount)] = " ";
  ShowLinesBox(left, top);
  console_.SetForeground(BoxFore);
  console_.SetBackground(BoxBack);
  PromptText = EditLine(BoxLeft + 2, BoxTop + BoxLineCount, BoxWidth);
  RestoreScreen();
}

const PString<80>& Toolkit::AskLine(std::string_view question, BoxPlace place) {
  const std::string_view lines[] = {question};
  SetBoxLines(lines);
  AskLine(place.left, place.top);
  return PromptText;
}

}  // namespace ph
