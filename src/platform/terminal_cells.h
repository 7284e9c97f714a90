// How a cell of the PC screen (a code page 437 byte and an attribute) is
// shown on a curses terminal: glyph, colour pair and video attributes.
#pragma once

#include "platform/terminal_curses.h"

#include <array>
#include <cstdint>
#include <memory>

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
  // The same cell from a table made at the first use of its attribute: a
  // screen uses few attributes, and the copy is much cheaper than Paint.
  const cchar_t& Cell(std::uint8_t character, std::uint8_t attribute);

  ColourDepth Depth() const { return depth_; }

 private:
  struct Style {
    attr_t attributes;
    short pair;
  };
  Style StyleOf(std::uint8_t attribute) const;

  using AttributeCells = std::array<cchar_t, 256>;

  ColourDepth depth_;
  bool utf8_;
  std::array<std::unique_ptr<AttributeCells>, 256> cells_;
};

}  // namespace ph
