// Code page 437 bytes as UTF-8 text for HTML and XML: every byte becomes the
// glyph the PC screen shows for it (byte 0 a blank), and the characters that
// markup gives a meaning to (& < > ") become references, so no byte of a
// book can open a tag or break a document.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace ph::booktools {

class MarkupText {
 public:
  // Room to leave per byte: the longest form ("&quot;") is 6 bytes, and each
  // is copied as a whole 8-byte slot.
  static constexpr std::size_t kMaxBytes = 8;

  MarkupText();

  // Appends the markup of `cp437` to `out`.
  void Append(std::string& out, std::string_view cp437) const {
    const std::size_t at = out.size();
    out.resize(at + cp437.size() * kMaxBytes);
    char* const end = Write(out.data() + at, cp437);
    out.resize(static_cast<std::size_t>(end - out.data()));
  }
  std::string Of(std::string_view cp437) const {
    std::string out;
    Append(out, cp437);
    return out;
  }

  // Writes the markup of `cp437` at `dest`, which has room for
  // kMaxBytes per byte, and returns the end of what it wrote.
  char* Write(char* dest, std::string_view cp437) const {
    for (unsigned char c : cp437) {
      const Form& form = forms_[c];
      std::memcpy(dest, form.bytes.data(), form.bytes.size());  // whole slots: one fixed-size copy
      dest += form.length;
    }
    return dest;
  }

 private:
  struct Form {
    std::array<char, 8> bytes{};
    std::uint8_t length = 0;
  };
  std::array<Form, 256> forms_;
};

}  // namespace ph::booktools
