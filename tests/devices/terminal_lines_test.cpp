// The line set read from a terminal's description: the lines it can draw in
// its alternate set, ASCII stand-ins for the others. The expected lines are
// what curses writes for the same terminals.
#include "devices/terminal/terminal_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "devices/described_terminal.h"

namespace ph {
namespace {

constexpr std::string_view kLetters = "lmkjtuvwqxno`afg~,+.-hi0pryz{|}s";

struct LinesCase {
  const char* term;
  std::string bytes;      // the byte of each of kLetters' lines
  std::string alternate;  // 'a' where it is drawn in the alternate set
};

TEST(LineSetOfTerminal, DrawsTheDescribedLinesAndStandsInForTheRest) {
  const LinesCase cases[] = {
      // No line drawing at all.
      {"dumb", "++++++++-|+~+:'#o<>v^###--<>*!f_", std::string(kLetters.size(), '-')},
      // The VT100's set, drawn by the letters themselves; no arrows, board,
      // lantern or block.
      {"xterm-256color", "lmkjtuvwqxno`afg~<>v^#i#pryz{|}s", "aaaaaaaaaaaaaaaaa-----a-aaaaaaaa"},
      // Code page 437 bytes, all but the lantern.
      {"ansi",
       "\xda\xc0\xbf\xd9\xc3\xb4\xc1\xc2\xc4\xb3\xc5~\x04\xb1\xf8\xf1\xfe\x11\x10\x19\x18\xb0#"
       "\xdb\xc4\xc4\xf3\xf2\xe3\xd8\x9c_",
       "aaaaaaaaaaaaaaaaaaaaaa-aaaaaaaaa"},
  };
  for (const LinesCase& c : cases) {
    DescribedTerminal description(c.term);
    ASSERT_TRUE(description.Ok()) << c.term;
    const LineSet lines = LineSetOfTerminal();
    std::string bytes, alternate;
    for (char letter : kLetters) {
      const LineGlyph& line = lines[static_cast<unsigned char>(letter)];
      bytes += line.byte;
      alternate += line.alternate ? 'a' : '-';
    }
    EXPECT_EQ(bytes, c.bytes) << c.term;
    EXPECT_EQ(alternate, c.alternate) << c.term;
  }
}

}  // namespace
}  // namespace ph
