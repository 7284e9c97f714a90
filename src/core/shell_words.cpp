/*
 * Turns names into text that is fit to show in a message or paste into a shell. All three public
 * functions rest on one UTF-8 check, which measures the printable character at the front of the
 * text or reports 0. ShellWord walks the word with it and switches between two quoting styles,
 * while the message forms fall back on ShellWord only when something unprintable turns up.
 */
#include "core/shell_words.h"

#include <array>
#include <cstdint>

namespace ph {
namespace {

constexpr std::string_view kPlain = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_-+=./,:@%";

// How many bytes of printable text start `text` (0: the first byte is a
// control character or no part of a well-formed UTF-8 character).
std::size_t PrintableLength(std::string_view text) {
  // Needs a non-empty `text`; both callers loop only while bytes remain.
  const auto lead = static_cast<unsigned char>(text[0]);
  if (lead < 0x20 || lead == 0x7f) return 0;
  if (lead < 0x80) return 1;
  // Leads 0x80 to 0xc1 get 0: continuation bytes, and two leads that could only begin overlong
  // forms.
  const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : lead >= 0xc2 ? 2 : 0;
  if (length == 0 || lead > 0xf4 || text.size() < length) return 0;
  // Keeps the lead's payload bits: for C3 A9 the mask is 0x1f, leaving 3, and the loop makes 3 <<
  // 6 | 0x29 = 0xE9.
  std::uint32_t code = lead & (0x7f >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xc0) != 0x80) return 0;
    code = code << 6 | (next & 0x3f);
  }
  constexpr std::array<std::uint32_t, 5> kSmallest = {0, 0, 0x80, 0x800, 0x10000};
  const bool overlong = code < kSmallest[length];
  const bool c1_control = code >= 0x80 && code < 0xa0;  // U+009B starts a terminal command
  const bool surrogate = code >= 0xd800 && code < 0xe000;
  return overlong || c1_control || surrogate || code > 0x10ffff ? 0 : length;
}

bool HasUnprintable(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = PrintableLength(text.substr(at));
    if (length == 0) return true;
    at += length;
  }
  return false;
}

// The form a byte takes inside $'...'.
std::string Escaped(unsigned char byte) {
  switch (byte) {
    case '\a': return "\\a";
    case '\b': return "\\b";
    case '\t': return "\\t";
    case '\n': return "\\n";
    case '\v': return "\\v";
    case '\f': return "\\f";
    case '\r': return "\\r";
    default: break;
  }
  const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                        static_cast<char>('0' + (byte & 7))};
  return std::string(octal, sizeof octal);
}

}  // namespace

std::string ShellWord(std::string_view word) {
  if (word.empty()) return "''";
  if (word.find_first_not_of(kPlain) == std::string_view::npos) return std::string(word);
  enum class Run { kNone, kQuoted, kEscaped };
  Run run = Run::kNone;
  std::string quoted;
  // Adjacent quoted pieces join into one shell word, so a, newline, b becomes 'a'$'\n''b'.
  auto enter = [&](Run next) {
    if (run == next) return;
    if (run != Run::kNone) quoted += '\'';
    quoted += next == Run::kEscaped ? "$'" : "'";
    run = next;
  };
  for (std::size_t at = 0; at < word.size();) {
    const std::size_t length = PrintableLength(word.substr(at));
    if (length == 0) {
      enter(Run::kEscaped);
      quoted += Escaped(static_cast<unsigned char>(word[at]));
      // Only one byte is passed, so the rest is judged afresh: C2 9B comes out as \302\233.
      ++at;
      continue;
    }
    enter(Run::kQuoted);
    // Nothing can be escaped inside single quotes, so this closes them, adds \' and reopens them;
    // `run` stays kQuoted.
    if (word[at] == '\'') quoted += "'\\''";
    else quoted.append(word.substr(at, length));
    at += length;
  }
  // The word is not empty here, so a run is open and needs its closing quote.
  return quoted + '\'';
}

std::string MessageName(std::string_view name) { return HasUnprintable(name) ? ShellWord(name) : std::string(name); }

std::string QuotedName(std::string_view name) {
  return HasUnprintable(name) ? ShellWord(name) : "'" + std::string(name) + "'";
}

}  // namespace ph
