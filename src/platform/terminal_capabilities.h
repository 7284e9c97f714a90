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

// From the terminal description curses has loaded.
TerminalCapabilities CapabilitiesOfTerminal();

// A terminfo string without its padding marks ("$<5>"), which only tputs
// understands; empty when the terminal lacks it.
std::string CapabilityText(const char* name);

}  // namespace ph
