// libFuzzer target: the terminal's byte stream decoder on any bytes. The
// first byte chooses where the bytes are cut into two reads and whether
// mouse tracking is on. Decoding must take every byte and give the same
// events whether the bytes come in one read or in two (the second within
// the escape delay), and a wait for more is asked for only while more may
// come. Characters are UTF-8.
#include <clocale>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/targets/fuzz_check.h"
#include "devices/terminal/terminal_input_stream.h"

namespace {

using ph::fuzz::Require;
using ph::terminal_input::Event;
using ph::terminal_input::InputStream;

// A key string of an old terminal's kind (VT52's Up, the FreeBSD
// console's F1), so that described strings are looked up too.
const std::vector<ph::terminal_keys::DescribedKey> kDescribed = {
    {"\033A", ph::KeyEvent::Scan(72)},
    {"\033[M", ph::KeyEvent::Scan(59)},
    {"\033[Z", std::nullopt},
};

std::string Describe(const Event& event) {
  if (event.kind == Event::Kind::kKey) return "k" + std::to_string(event.key.extended) + std::to_string(event.key.code);
  if (event.kind == Event::Kind::kPasted) return "p" + std::to_string(event.key.code);
  return "m" + std::to_string(event.mouse.changes) + "," + std::to_string(event.mouse.column) + "," +
         std::to_string(event.mouse.row);
}

std::vector<std::string> Decode(bool mouse, const std::vector<std::string_view>& reads) {
  InputStream stream(kDescribed, mouse);
  std::vector<std::string> events;
  Event event;
  for (std::string_view bytes : reads) {
    stream.Append(bytes);
    while (stream.Next(true, event) == InputStream::Result::kEvent) events.push_back(Describe(event));
  }
  for (;;) {
    const InputStream::Result result = stream.Next(false, event);
    Require(result != InputStream::Result::kNeedMore, "waits although nothing more may come");
    if (result == InputStream::Result::kNone) break;
    events.push_back(Describe(event));
  }
  Require(stream.Empty(), "bytes left over");
  return events;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool utf8 = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
  Require(utf8, "no UTF-8 locale");
  if (size == 0) return 0;
  const bool mouse = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t cut = bytes.empty() ? 0 : (data[0] >> 1) % (bytes.size() + 1);
  Require(Decode(mouse, {bytes}) == Decode(mouse, {bytes.substr(0, cut), bytes.substr(cut)}),
          "a sequence cut across two reads decodes differently");
  return 0;
}
