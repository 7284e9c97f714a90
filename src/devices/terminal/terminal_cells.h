// How a cell of the PC screen (a code page 437 byte and an attribute) looks
// on a terminal: the bytes of its glyph and its rendition (colours and video
// attributes).
#pragma once

#include <array>
#include <cstdint>

namespace ph {

enum class ColourDepth {
  kSixteen,  // every PC colour has a terminal colour
  kEight,    // bright foregrounds are shown bold
  kNone,     // a monochrome terminal: brightness and reverse video only
};

// What the terminal offers, from its description.
ColourDepth DetectColourDepth();

// Colours are terminal colour numbers (red 1, green 2, yellow 3, blue 4 ...),
// -1 the terminal's own default.
struct Rendition {
  std::int16_t fore = -1;
  std::int16_t back = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  constexpr bool operator==(const Rendition&) const = default;
};

struct Glyph {
  std::array<char, 4> bytes{};
  std::uint8_t size = 0;
  bool alternate = false;  // a character of the terminal's line-drawing set
};

// How the terminal draws the VT100 line-drawing letters ('q' a horizontal
// line ...): the byte to send and whether it is sent in the alternate set.
struct LineGlyph {
  char byte = 0;
  bool alternate = false;
};
using LineSet = std::array<LineGlyph, 128>;

// The line set of the terminal's description (acsc), with ASCII stand-ins
// for the lines the terminal cannot draw.
LineSet LineSetOfTerminal();

class CellPainter {
 public:
  // `utf8`: the locale can show Unicode. Otherwise lines come from `lines`
  // and other glyphs from close ASCII letters.
  CellPainter(ColourDepth depth, bool utf8, const LineSet& lines);

  const Glyph& GlyphOf(std::uint8_t character) const { return glyphs_[character]; }
  const Rendition& RenditionOf(std::uint8_t attribute) const { return renditions_[attribute]; }
  ColourDepth Depth() const { return depth_; }

 private:
  Rendition MakeRendition(std::uint8_t attribute) const;
  Glyph MakeGlyph(std::uint8_t character, bool utf8, const LineSet& lines) const;

  ColourDepth depth_;
  std::array<Glyph, 256> glyphs_;
  std::array<Rendition, 256> renditions_;
};

}  // namespace ph
