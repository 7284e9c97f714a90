// Code page 437, the PC screen's character set, to and from Unicode.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ph {

// The glyph the PC shows for a byte; 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t c);
// The byte for a typed Unicode character, or -1 when the code page lacks it.
int UnicodeToCp437(char32_t u);
std::string Utf8(char32_t u);
std::string Cp437ToUtf8(std::string_view bytes);

}  // namespace ph
