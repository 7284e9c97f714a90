// How a cell of the PC screen (a code page 437 byte and an attribute) is
// shown on a curses terminal: glyph, colour pair and video attributes.
#pragma once

#include "platform/terminal_curses.h"

#include <cstdint>

namespace ph {

enum class ColourDepth {
  kSixteen,  // every PC colour has a terminal colour
  kEight,    // bright foregrounds are shown bold
  kNone,     // a monochrome terminal: brightness and reverse video only
};

// What the terminal offers; call after start_color().
ColourDepth DetectColourDepth();

class CellPainter {
 public:
  // `utf8`: the locale can show Unicode. Otherwise lines come from the
  // terminal's line-drawing set and other glyphs from close ASCII letters.
  CellPainter(ColourDepth depth, bool utf8) : depth_(depth), utf8_(utf8) {}

  // Defines the colour pairs the attributes use.
  void DefinePairs() const;
  // Fills `cell` for a character byte in an attribute.
  void Paint(cchar_t& cell, std::uint8_t character, std::uint8_t attribute) const;

  ColourDepth Depth() const { return depth_; }

 private:
  struct Style {
    attr_t attributes;
    short pair;
  };
  Style StyleOf(std::uint8_t attribute) const;

  ColourDepth depth_;
  bool utf8_;
};

}  // namespace ph
