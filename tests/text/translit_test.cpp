// Close forms in code page 437 for characters that it lacks.
#include "text/translit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string_view>

namespace ph {
namespace {

// The ends of the table, its longest form, an empty one, bytes above ASCII,
// and characters between entries or beyond the last.
TEST(CloseForm, FindsTheFormOfEveryListedCharacterOnly) {
  struct Case {
    char32_t character;
    std::optional<std::string_view> form;
  };
  const Case cases[] = {
      {0x000A6, "|"},
      {0x000A9, "(C)"},
      {0x02152, " 1/10 "},
      {0x00301, ""},
      {0x03378, "dm\375"},
      {0x1FBF9, "9"},
      {0x000A7, std::nullopt},
      {0x1FBFA, std::nullopt},
      {0x00041, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CloseForm(c.character), c.form) << std::hex << static_cast<std::uint32_t>(c.character);
}

}  // namespace
}  // namespace ph
