/*
 * Builds the form of each of the 256 byte values once, so that writing a text takes one lookup and
 * one copy per byte.
 */
#include "booktools/markup_text.h"

#include "core/cp437.h"

namespace ph::booktools {
namespace {

std::string_view Reference(char32_t u) {
  switch (u) {
    case U'&': return "&amp;";
    case U'<': return "&lt;";
    case U'>': return "&gt;";
    case U'"': return "&quot;";
    default: return {};
  }
}

}  // namespace

MarkupText::MarkupText() {
  for (int c = 0; c < 256; ++c) {
    const char32_t u = Cp437ToUnicode(static_cast<std::uint8_t>(c));
    std::string form(Reference(u));
    if (form.empty()) form = Utf8(u);
    Form& slot = forms_[static_cast<std::size_t>(c)];
    form.copy(slot.bytes.data(), slot.bytes.size());
    // Write copies whole slots but advances by this length, so the next form overwrites the unused
    // rest.
    slot.length = static_cast<std::uint8_t>(form.size());
  }
}

}  // namespace ph::booktools
