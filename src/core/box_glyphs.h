// The code page 437 glyphs that boxes and menus are drawn with.
#pragma once

#include <cstdint>

namespace ph {

// Double-line frame.
constexpr std::uint8_t kFrameTopLeft = 201;
constexpr std::uint8_t kFrameTopRight = 187;
constexpr std::uint8_t kFrameBottomLeft = 200;
constexpr std::uint8_t kFrameBottomRight = 188;
constexpr std::uint8_t kFrameHorizontal = 205;
constexpr std::uint8_t kFrameVertical = 186;

// The line between two menu columns: where it meets the top frame, along
// the column, where it meets the bottom frame.
constexpr std::uint8_t kColumnSeparatorTop = 209;
constexpr std::uint8_t kColumnSeparator = 179;
constexpr std::uint8_t kColumnSeparatorBottom = 207;

}  // namespace ph
