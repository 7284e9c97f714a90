#include "devices/terminal/terminal_cells.h"

#include <array>
#include <string_view>
#include <utility>

#include "core/cell_attribute.h"
#include "core/cp437.h"
#include "devices/terminal/terminal_capabilities.h"

namespace ph {
namespace {

// PC colour number (0-7) to terminal colour: the PC counts blue, green,
// cyan, red ...; terminals count red, green, yellow, blue ...
constexpr std::array<std::int16_t, 8> kPcToTerminal = {0, 4, 2, 6, 1, 5, 3, 7};
// How light each PC colour looks, 0 darkest: a monochrome terminal shows a
// cell in reverse video when its background is lighter than its text.
constexpr std::array<int, 8> kPcLightness = {0, 1, 4, 5, 2, 3, 6, 7};

// Glyphs for a locale without Unicode: close ASCII letters, and for lines and
// a few symbols the terminal's line-drawing set (VT100 alternate characters).
constexpr std::string_view kControlAscii = " oo****.#o#oodd*><|!PS_|^v><L-^v";  // 0-31
constexpr char kHouseAscii = '^';                                                  // 127
constexpr std::string_view kHighAscii =                                             // 128-255
    "CueaaaaceeeiiiAA" "EaAooouuyOUcLYPf" "aiounNao?--%%!<>" "###|++++++|+++++"
    "++++-++++++++=++" "+++++++++++#####" "aBGpSsutFTOd8fen" "=+><()/~o..vn2# ";
constexpr int kFirstBoxGlyph = 179;
// 179-218: single and double lines alike become the terminal's single lines.
constexpr std::string_view kBoxLines = "xuuukkuxkjjjkmvwtqnttmlvwtqnvvwwmmllnnjl";
constexpr std::array<std::pair<std::uint8_t, char>, 19> kOtherLines = {{
    {7, '~'},    {16, '+'},  {17, ','},   {24, '-'},   {25, '.'},   {26, '+'},   {27, ','},
    {156, '}'},  {176, 'a'}, {177, 'a'},  {178, 'a'},  {219, '0'},  {227, '{'},  {241, 'g'},
    {242, 'z'},  {243, 'y'}, {248, 'f'},  {249, '~'},  {250, '~'},
}};
static_assert(kControlAscii.size() == 32 && kHighAscii.size() == 128 && kBoxLines.size() == 40);

struct Fallback {
  char ascii;
  char line;  // a line-drawing letter, 0 for none
};

constexpr std::array<Fallback, 256> MakeFallbacks() {
  std::array<Fallback, 256> table{};
  for (int c = 0; c < 128; ++c) table[c] = {static_cast<char>(c), 0};
  for (int c = 0; c < 32; ++c) table[c].ascii = kControlAscii[c];
  table[127].ascii = kHouseAscii;
  for (int c = 128; c < 256; ++c) table[c].ascii = kHighAscii[c - 128];
  for (std::size_t i = 0; i < kBoxLines.size(); ++i) table[kFirstBoxGlyph + i].line = kBoxLines[i];
  for (auto [byte, line] : kOtherLines) table[byte].line = line;
  return table;
}
constexpr std::array<Fallback, 256> kFallbacks = MakeFallbacks();

Glyph Utf8Glyph(char32_t code) {
  Glyph glyph;
  auto put = [&glyph](unsigned value) { glyph.bytes[glyph.size++] = static_cast<char>(value); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    put(0xC0 | (code >> 6));
    put(0x80 | (code & 0x3F));
  } else {
    put(0xE0 | (code >> 12));
    put(0x80 | ((code >> 6) & 0x3F));
    put(0x80 | (code & 0x3F));
  }
  return glyph;
}

// The ASCII stand-in of each line letter, used where the terminal's
// description draws no such line.
constexpr std::pair<char, char> kAsciiLines[] = {
    {'l', '+'}, {'m', '+'}, {'k', '+'}, {'j', '+'}, {'t', '+'}, {'u', '+'}, {'v', '+'}, {'w', '+'},
    {'q', '-'}, {'x', '|'}, {'n', '+'}, {'o', '~'}, {'s', '_'}, {'`', '+'}, {'a', ':'}, {'f', '\''},
    {'g', '#'}, {'~', 'o'}, {',', '<'}, {'+', '>'}, {'.', 'v'}, {'-', '^'}, {'h', '#'}, {'i', '#'},
    {'0', '#'}, {'p', '-'}, {'r', '-'}, {'y', '<'}, {'z', '>'}, {'{', '*'}, {'|', '!'}, {'}', 'f'},
};

}  // namespace

ColourDepth DetectColourDepth() {
  const bool settable = (!CapabilityText("setaf").empty() && !CapabilityText("setab").empty()) ||
                        (!CapabilityText("setf").empty() && !CapabilityText("setb").empty());
  const int colours = CapabilityNumber("colors");
  const int pairs = CapabilityNumber("pairs");
  if (!settable || colours < 8) return ColourDepth::kNone;
  if (colours >= 16 && pairs >= 128) return ColourDepth::kSixteen;
  if (pairs >= 64) return ColourDepth::kEight;
  return ColourDepth::kNone;
}

// The terminal's line-drawing pairs (acsc: each line's letter, then the
// character that draws it in the alternate set) over the ASCII stand-ins
// for the lines it cannot draw, as curses has them.
LineSet LineSetOfTerminal() {
  LineSet lines{};
  for (const auto& [letter, stand_in] : kAsciiLines) lines[static_cast<std::uint8_t>(letter)] = {stand_in, false};
  const std::string pairs = CapabilityText("acsc");
  for (std::size_t i = 0; i + 1 < pairs.size(); i += 2) {
    const auto letter = static_cast<std::uint8_t>(pairs[i]);
    if (letter < lines.size() && pairs[i + 1] != '\0') lines[letter] = {pairs[i + 1], true};
  }
  return lines;
}

CellPainter::CellPainter(ColourDepth depth, bool utf8, const LineSet& lines) : depth_(depth) {
  for (int i = 0; i < 256; ++i) {
    glyphs_[static_cast<std::size_t>(i)] = MakeGlyph(static_cast<std::uint8_t>(i), utf8, lines);
    renditions_[static_cast<std::size_t>(i)] = MakeRendition(static_cast<std::uint8_t>(i));
  }
}

Rendition CellPainter::MakeRendition(std::uint8_t byte) const {
  const CellAttribute attribute{byte};
  const int fore = attribute.Fore();
  Rendition rendition;
  rendition.blink = attribute.Blink();
  switch (depth_) {
    case ColourDepth::kSixteen:
      rendition.fore = static_cast<std::int16_t>(kPcToTerminal[fore & 7] + (fore & CellAttribute::kBrightBit));
      rendition.back = kPcToTerminal[attribute.Back()];
      return rendition;
    case ColourDepth::kEight:
      rendition.fore = kPcToTerminal[fore & 7];
      rendition.back = kPcToTerminal[attribute.Back()];
      rendition.bold = attribute.Bright();
      return rendition;
    case ColourDepth::kNone:
      break;
  }
  rendition.bold = attribute.Bright();
  rendition.reverse = kPcLightness[attribute.Back()] > kPcLightness[fore & 7];
  return rendition;
}

Glyph CellPainter::MakeGlyph(std::uint8_t character, bool utf8, const LineSet& lines) const {
  if (utf8) return Utf8Glyph(Cp437ToUnicode(character));
  const Fallback& fallback = kFallbacks[character];
  Glyph glyph;
  glyph.size = 1;
  glyph.bytes[0] = fallback.ascii;
  const LineGlyph& line = lines[static_cast<std::size_t>(fallback.line)];
  if (fallback.line != 0 && line.byte != 0) {
    glyph.bytes[0] = line.byte;
    glyph.alternate = line.alternate;
  }
  return glyph;
}

}  // namespace ph
