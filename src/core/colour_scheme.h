// The colour scheme's settings at start, as PC palette numbers: the page
// (text), boxes and menus, the highlight bar and the status line, frames and
// the shadow under a box.
#pragma once

#include <cstdint>

namespace ph {

struct ColourScheme {
  std::int16_t TextFore = 15, TextBack = 1, BoxFore = 15, BoxBack = 2;
  std::int16_t BarFore = 0, BarBack = 15, FrameFore = 14, ShadowBack = 0;
};

inline constexpr ColourScheme kDefaultColours{};

}  // namespace ph
