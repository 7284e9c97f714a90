// The sixteen colours of the PC text screen, in PC order (0 black, 1 blue,
// 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8 to 15 their
// bright forms), as the VGA shows them.
#pragma once

#include <array>
#include <cstdint>

namespace ph {

constexpr int kPcColours = 16;

// 0xRRGGBB of each colour. Brown (6) is the VGA's dark yellow with half its
// green, not the plain mix of red and green.
constexpr std::array<std::uint32_t, kPcColours> kPcPaletteRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace ph
