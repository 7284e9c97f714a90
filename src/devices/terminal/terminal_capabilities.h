// The control sequences of the terminal that the screen writer uses, as its
// terminfo description gives them; an empty string for one it lacks.
#pragma once

#include <string>

namespace ph {

struct TerminalCapabilities {
  // Cursor movement. Parametrised strings keep their terminfo % codes.
  std::string cup, home, cr, cud1, cuf, cuf1, cub, cub1, hpa, vpa;
  // Erasing, and moving lines: delete and insert, or a scroll region.
  std::string clear, el, dl, dl1, il, il1, csr, ind, indn, ri, rin;
  // Rendition. `pc_colour_order`: colours are set by setf/setb, which count
  // blue before red as the PC does.
  std::string sgr0, bold, blink, rev, setaf, setab, smacs, rmacs;
  bool pc_colour_order = false;
  // Writing the last cell of the screen on a terminal that would scroll.
  std::string smam, rmam, ich, ich1, smir, rmir;
  bool am = false;    // writing the last column wraps to the next row
  bool xenl = false;  // ... only when the next character comes
  bool msgr = false;  // the cursor may move while bold, blink or reverse is on
  bool bce = false;   // erasing fills with the current background colour
};

// Loads the terminfo description of `term` for the terminal on `fd`, which
// the functions below then read; false when there is none.
bool LoadTerminalDescription(const char* term, int fd);
void FreeTerminalDescription();

// From the loaded description.
TerminalCapabilities CapabilitiesOfTerminal();

// A terminfo string without its padding marks ("$<5>"), which only tputs
// understands; empty when the terminal lacks it.
std::string CapabilityText(const char* name);
// A parametrised string (with its % codes) with its parameters filled in.
std::string FilledIn(const std::string& format, int first, int second = 0);
// The named string with its one parameter filled in; empty when it is lacking.
std::string CapabilityWith(const char* name, int parameter);
// A number capability; -1 when the terminal lacks it.
int CapabilityNumber(const char* name);
bool CapabilityFlag(const char* name);
// Whether any of the description's names (xterm-256color|xterm with 256
// colors) contains `part`.
bool TerminalNamed(const char* part);

}  // namespace ph
