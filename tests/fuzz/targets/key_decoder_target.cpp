// libFuzzer target: the decoder of the terminal's escape sequences on any
// stream of characters, taken as the terminal backend takes it: every
// decision uses at least one character and no more than there are, a wait
// for more is asked for only while more may come, a decision made while
// more may come is the one made without, and a key decodes alone as it did
// in the stream.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/targets/fuzz_check.h"
#include "devices/terminal/terminal_input_decoder.h"

namespace {

using ph::fuzz::Require;
using ph::terminal_input::Decoded;
using ph::terminal_input::DecodeEscape;

// Bytes as characters; a high byte stands for any character beyond ASCII,
// which the decoder treats as it treats a raw byte of a multi-byte one.
std::u32string Characters(const std::uint8_t* data, std::size_t size) {
  std::u32string text;
  for (std::size_t i = 0; i < size; ++i) text += data[i] < 0x80 ? char32_t{data[i]} : char32_t{0x100} + data[i];
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u32string input = U"\033" + Characters(data, size);
  std::u32string_view rest = input;
  while (!rest.empty()) {
    if (rest[0] != 27) {  // a plain character: a key of its own
      rest.remove_prefix(1);
      continue;
    }
    const Decoded final = DecodeEscape(rest, false);
    Require(final.kind != Decoded::Kind::kNeedMore, "waits although nothing more may come");
    Require(final.used >= 1 && final.used <= rest.size(), "uses too little or too much");
    const Decoded early = DecodeEscape(rest, true);
    if (early.kind != Decoded::Kind::kNeedMore)
      Require(early.kind == final.kind && early.used == final.used && early.key == final.key,
              "the decision depends on whether more may come");
    if (final.kind == Decoded::Kind::kKey) {
      const Decoded alone = DecodeEscape(rest.substr(0, final.used), false);
      Require(alone.kind == Decoded::Kind::kKey && alone.key == final.key && alone.used == final.used,
              "a key decodes differently alone");
    }
    rest.remove_prefix(final.used);
  }
  return 0;
}
