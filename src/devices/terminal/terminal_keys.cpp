#include "devices/terminal/terminal_keys.h"

#include <array>
#include <string_view>

#include "core/cp437.h"
#include "core/keys.h"

#include "devices/terminal/terminal_terminfo.h"

namespace ph::terminal_keys {
namespace {

struct CapabilityKey {
  std::string_view capability;
  KeyEvent key;
};

// Terminals send this for Backspace; the PC sends kBackspace.
constexpr char32_t kDeleteByte = 127;

constexpr KeyEvent Scan(std::uint8_t code) { return {true, code}; }
constexpr KeyEvent Plain(std::uint8_t code) { return {false, code}; }

// The PC's extended keys and the two plain ones a terminal may send as
// sequences. The keypad's corner keys (ka1 ...) are the same keys with
// Num Lock off on a PC, so they read as Home, PgUp, End and PgDn.
constexpr std::array<CapabilityKey, 28> kCapabilityKeys = {{
    {"kf1", Scan(ScanF(1))},    {"kf2", Scan(ScanF(2))},    {"kf3", Scan(ScanF(3))},
    {"kf4", Scan(ScanF(4))},    {"kf5", Scan(ScanF(5))},    {"kf6", Scan(ScanF(6))},
    {"kf7", Scan(ScanF(7))},    {"kf8", Scan(ScanF(8))},    {"kf9", Scan(ScanF(9))},
    {"kf10", Scan(ScanF(10))},  {"kf11", Scan(ScanF(11))},  {"kf12", Scan(ScanF(12))},
    {"khome", Scan(kScanHome)}, {"kcuu1", Scan(kScanUp)},   {"kpp", Scan(kScanPgUp)},
    {"kcub1", Scan(kScanLeft)}, {"kcuf1", Scan(kScanRight)}, {"kend", Scan(kScanEnd)},
    {"kcud1", Scan(kScanDown)}, {"knp", Scan(kScanPgDn)},   {"kich1", Scan(kScanIns)},
    {"kdch1", Scan(kScanDel)},  {"ka1", Scan(kScanHome)},   {"ka3", Scan(kScanPgUp)},
    {"kc1", Scan(kScanEnd)},    {"kc3", Scan(kScanPgDn)},   {"kbs", Plain(kBackspace)},
    {"kent", Plain(kEnter)},
}};

// The letter rows of the PC keyboard and the scan code of each row's first key.
struct LetterRow {
  std::string_view letters;
  std::uint8_t first_scan;
};
constexpr std::array<LetterRow, 3> kLetterRows = {{
    {"QWERTYUIOP", kScanAltQ},
    {"ASDFGHJKL", kScanAltA},
    {"ZXCVBNM", kScanAltZ},
}};
// Alt+1 ... Alt+9, Alt+0.
constexpr std::string_view kDigitRow = "1234567890";

// The capability that announces mouse reports: read as a report, not a key.
constexpr std::string_view kMousePrefix = "kmous";

}  // namespace

std::optional<KeyEvent> FromCharacter(char32_t c) {
  // Ctrl-Space reads as 0, which would look like the start of an extended key.
  if (c == 0) return std::nullopt;
  // Terminals send 127 for Backspace; the PC sends 8.
  if (c == kDeleteByte) return KeyEvent::Char(kBackspace);
  if (c < 0x80) return KeyEvent::Char(static_cast<std::uint8_t>(c));
  int byte = UnicodeToCp437(c);
  if (byte < 0) return std::nullopt;
  return KeyEvent::Char(static_cast<std::uint8_t>(byte));
}

KeyEvent AltOf(char32_t c) {
  if (c >= 0x80) return Scan(kScanAltOther);
  char letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
  for (const LetterRow& row : kLetterRows) {
    std::size_t at = row.letters.find(letter);
    if (at != std::string_view::npos) return Scan(static_cast<std::uint8_t>(row.first_scan + at));
  }
  std::size_t at = kDigitRow.find(letter);
  if (at != std::string_view::npos) return Scan(static_cast<std::uint8_t>(kScanAlt1 + at));
  return Scan(kScanAltOther);
}

std::optional<KeyEvent> FromCapability(std::string_view name) {
  for (const CapabilityKey& entry : kCapabilityKeys)
    if (entry.capability == name) return entry.key;
  return std::nullopt;
}

std::vector<DescribedKey> DescribedKeys() {
  std::vector<DescribedKey> keys;
  for (int i = 0; strnames[i] != nullptr; ++i) {
    std::string_view name = strnames[i];
    if (name.front() != 'k' || name == kMousePrefix) continue;
    const char* value = tigetstr(strnames[i]);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1) || *value == '\0') continue;
    std::optional<KeyEvent> key = FromCapability(name);
    if (!key && value[1] == '\0') continue;
    keys.push_back({value, key});
  }
  return keys;
}

}  // namespace ph::terminal_keys
