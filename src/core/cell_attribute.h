// The attribute byte of a screen cell: bits 0-3 the foreground colour (bit 3
// makes it bright), bits 4-6 the background colour, bit 7 blink.
#pragma once

#include <cstdint>

namespace ph {

struct CellAttribute {
  static constexpr std::uint8_t kForeBits = 0x0F;
  static constexpr std::uint8_t kBackBits = 0x70;
  static constexpr std::uint8_t kBrightBit = 0x08;
  static constexpr std::uint8_t kBlinkBit = 0x80;

  std::uint8_t byte = 0x07;

  static constexpr CellAttribute Of(int fore, int back, bool blink = false) {
    return CellAttribute{}.WithFore(fore).WithBack(back).WithBlink(blink);
  }

  constexpr int Fore() const { return byte & kForeBits; }
  constexpr int Back() const { return (byte & kBackBits) >> 4; }
  constexpr bool Bright() const { return (byte & kBrightBit) != 0; }
  constexpr bool Blink() const { return (byte & kBlinkBit) != 0; }

  // Each keeps the other fields; colours out of range keep their low bits.
  constexpr CellAttribute WithFore(int fore) const {
    return {static_cast<std::uint8_t>((byte & ~kForeBits) | (fore & kForeBits))};
  }
  constexpr CellAttribute WithBack(int back) const {
    return {static_cast<std::uint8_t>((byte & ~kBackBits) | ((back & 0x07) << 4))};
  }
  constexpr CellAttribute WithBlink(bool blink) const {
    return {static_cast<std::uint8_t>(blink ? byte | kBlinkBit : byte & ~kBlinkBit)};
  }
  constexpr bool operator==(const CellAttribute&) const = default;
};

}  // namespace ph
