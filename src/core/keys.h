// The PC keyboard's codes as the console delivers them: a character code, or
// for a key without one (cursor, function and Alt keys) the byte 0 followed by
// the key's scan code.
//
// The two bytes of an extended key are read one at a time and each lands in
// the same place as a character code (LastKey). So a letter and an extended
// key with the same code meet the same tests: upper-case H and Up are both 72,
// P and Down both 80, and a test for one is a test for the other. The callers
// rely on that (the letters G H I O P Q move the page like the keys below).
#pragma once

#include <cstdint>

namespace ph {

// Character codes.
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEsc = 27;
// The first byte of an extended key.
constexpr std::uint8_t kExtendedKey = 0;

// Scan codes, the second byte of an extended key.
constexpr std::uint8_t kScanF1 = 59;  // F1 to F10 are 59 to 68
constexpr std::uint8_t kScanF10 = 68;
constexpr std::uint8_t kScanF11 = 133;
constexpr std::uint8_t kScanF12 = 134;
constexpr std::uint8_t kScanHome = 71;
constexpr std::uint8_t kScanUp = 72;
constexpr std::uint8_t kScanPgUp = 73;
constexpr std::uint8_t kScanLeft = 75;
constexpr std::uint8_t kScanRight = 77;
constexpr std::uint8_t kScanEnd = 79;
constexpr std::uint8_t kScanDown = 80;
constexpr std::uint8_t kScanPgDn = 81;
constexpr std::uint8_t kScanIns = 82;
constexpr std::uint8_t kScanDel = 83;
constexpr std::uint8_t kScanAlt1 = 120;  // Alt+1 to Alt+9, Alt+0 are 120 to 129
// Alt and a letter: the scan code of the letter's key, row by row from the
// first key of each letter row.
constexpr std::uint8_t kScanAltQ = 16;  // Q W E R T Y U I O P: 16 to 25
constexpr std::uint8_t kScanAltA = 30;  // A S D F G H J K L: 30 to 38
constexpr std::uint8_t kScanAltZ = 44;  // Z X C V B N M: 44 to 50
// Alt and any other key (punctuation, Space, Enter, Tab, Backspace ...). The
// PC gives many of them codes of their own, but some of those meet command
// codes (Alt+, is 51, which reads as the digit 3, Alt+] is 27, which reads
// as Esc), so they all read as this one code, which no command uses: Alt
// and such a key does nothing, as most Alt keys do.
constexpr std::uint8_t kScanAltOther = 1;

// The scan code of function key Fn, n from 1 to 12.
constexpr std::uint8_t ScanF(int n) {
  return static_cast<std::uint8_t>(n <= 10 ? kScanF1 + n - 1 : kScanF11 + n - 11);
}

// The digit keys 1 to 9 (not 0).
constexpr bool IsDigitKey(std::uint8_t code) { return code >= '1' && code <= '9'; }

}  // namespace ph
