#include "platform/terminal_cells.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/cell_attribute.h"
#include "platform/cp437.h"

namespace ph {
namespace {

// PC colour number (0-7) to curses colour: the PC counts blue, green, cyan,
// red ...; curses counts red, green, yellow, blue ...
constexpr std::array<short, 8> kPcToCurses = {0, 4, 2, 6, 1, 5, 3, 7};
// How light each PC colour looks, 0 darkest: a monochrome terminal shows a
// cell in reverse video when its background is lighter than its text.
constexpr std::array<int, 8> kPcLightness = {0, 1, 4, 5, 2, 3, 6, 7};

constexpr std::uint8_t kBlinkBit = CellAttribute::kBlinkBit;
constexpr std::uint8_t kBrightBit = CellAttribute::kBrightBit;

int Foreground(std::uint8_t attribute) { return CellAttribute{attribute}.Fore(); }
int Background(std::uint8_t attribute) { return CellAttribute{attribute}.Back(); }

// Pair numbers are chosen so that light grey on black, the PC's plain text,
// lands in pair 0, the only pair curses will not let us define.
constexpr short kPlainGrey = 7;
short SixteenColourPair(std::uint8_t attribute) { return static_cast<short>((attribute & 0x7F) ^ kPlainGrey); }
short EightColourPair(std::uint8_t attribute) {
  return static_cast<short>(((Background(attribute) << 3) | (Foreground(attribute) & 7)) ^ kPlainGrey);
}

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
  char line;  // a line-drawing character, 0 for none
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

}  // namespace

ColourDepth DetectColourDepth() {
  if (!has_colors()) return ColourDepth::kNone;
  if (COLORS >= 16 && COLOR_PAIRS >= 128) return ColourDepth::kSixteen;
  if (COLORS >= 8 && COLOR_PAIRS >= 64) return ColourDepth::kEight;
  return ColourDepth::kNone;
}

void CellPainter::DefinePairs() const {
  if (depth_ == ColourDepth::kNone) return;
  assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  int attributes = depth_ == ColourDepth::kSixteen ? 128 : 64;
  for (int a = 0; a < attributes; ++a) {
    // With eight colours the attribute's bit 3 (bright) is left to A_BOLD,
    // so build the attribute from the background and a dark foreground.
    auto attribute = static_cast<std::uint8_t>(depth_ == ColourDepth::kSixteen ? a : ((a >> 3) << 4) | (a & 7));
    short pair = depth_ == ColourDepth::kSixteen ? SixteenColourPair(attribute) : EightColourPair(attribute);
    if (pair == 0) continue;
    int fore = Foreground(attribute);
    short curses_fore = static_cast<short>(kPcToCurses[fore & 7] + (fore & kBrightBit));
    init_pair(pair, curses_fore, kPcToCurses[Background(attribute)]);
  }
}

CellPainter::Style CellPainter::StyleOf(std::uint8_t attribute) const {
  attr_t video = (attribute & kBlinkBit) ? A_BLINK : A_NORMAL;
  int fore = Foreground(attribute);
  switch (depth_) {
    case ColourDepth::kSixteen:
      return {video, SixteenColourPair(attribute)};
    case ColourDepth::kEight:
      return {video | ((fore & kBrightBit) ? A_BOLD : A_NORMAL), EightColourPair(attribute)};
    case ColourDepth::kNone:
      break;
  }
  if (fore & kBrightBit) video |= A_BOLD;
  if (kPcLightness[Background(attribute)] > kPcLightness[fore & 7]) video |= A_REVERSE;
  return {video, 0};
}

void CellPainter::Paint(cchar_t& cell, std::uint8_t character, std::uint8_t attribute) const {
  Style style = StyleOf(attribute);
  wchar_t text[CCHARW_MAX + 1] = {};
  const Fallback& fallback = kFallbacks[character];
  if (utf8_) {
    text[0] = static_cast<wchar_t>(Cp437ToUnicode(character));
  } else if (fallback.line != 0) {
    // The curses line-drawing cell carries the terminal's alternate-set flag.
    attr_t line_attributes = A_NORMAL;
    short unused_pair = 0;
    getcchar(NCURSES_WACS(fallback.line), text, &line_attributes, &unused_pair, nullptr);
    style.attributes |= line_attributes & A_ALTCHARSET;
  } else {
    text[0] = static_cast<wchar_t>(static_cast<unsigned char>(fallback.ascii));
  }
  setcchar(&cell, text, style.attributes, style.pair, nullptr);
}

const cchar_t& CellPainter::Cell(std::uint8_t character, std::uint8_t attribute) {
  std::unique_ptr<AttributeCells>& cells = cells_[attribute];
  if (!cells) {
    cells = std::make_unique<AttributeCells>();
    for (int c = 0; c < 256; ++c) Paint((*cells)[static_cast<std::size_t>(c)], static_cast<std::uint8_t>(c), attribute);
  }
  return (*cells)[character];
}

}  // namespace ph
