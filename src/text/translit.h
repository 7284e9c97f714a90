// Close forms in code page 437 for characters that the code page lacks,
// as glibc's iconv gives them for CP437//TRANSLIT: an em dash becomes "--",
// curly quotes straight ones, "€" "EUR", an accented letter its base letter.
#pragma once

#include <optional>
#include <string_view>

namespace ph {

// The close form of `u` (possibly empty: a combining accent or a byte order
// mark is dropped), or nothing when there is none.
std::optional<std::string_view> CloseForm(char32_t u);

}  // namespace ph
