// The book: its title, settings, chapter table and the one text file handle.
#pragma once

#include <array>
#include <cstdint>

#include "core/pstring.h"
#include "text/book_format.h"
#include "text/text_file.h"

namespace ph {

constexpr int kMaxChapters = book_format::kMaxChapters;

struct Book {
  std::array<PString<76>, 4> TitleLines{};                  // 1 to 3
  std::array<PString<76>, kMaxChapters + 2> ChapterNames{};  // 1 to 46, "QUIT" last
  std::array<PString<book_format::kFileNameWidth>, kMaxChapters + 1> ChapterFiles{};  // 1 to 45
  std::uint8_t ChapterCount = 0;
  std::int16_t CurrentFile = 0;
  PString<book_format::kNameWidth> ConfigLine;
  std::uint8_t CentreMenu = 0;
  TextFile ChapterText;
};

}  // namespace ph
