/*
 * Runs one table of file names through ShellWord, MessageName and QuotedName. A plain name stays
 * bare in the first two and gains quotes in the third; a control character or invalid UTF-8 makes
 * all three expect the same escaped text.
 */
#include "core/shell_words.h"

#include <gtest/gtest.h>

namespace ph {
namespace {

TEST(ShellWords, NamesAreQuotedAsLsQuotesThem) {
  struct Case {
    std::string name;
    std::string shell_word, message_name, quoted_name;
  };
  // Adjoining quoted pieces join into one shell word: 'a'$'\033''[2Jb' is three, with ESC (0x1B)
  // as octal 033. Single quotes cannot hold a quote, so '\'' closes them, adds an escaped one and
  // opens them again.
  const Case cases[] = {
      {"book/ONE.TXT", "book/ONE.TXT", "book/ONE.TXT", "'book/ONE.TXT'"},
      {"", "''", "", "''"},
      {"my book's", "'my book'\\''s'", "my book's", "'my book's'"},
      {"caf\xc3\xa9", "'caf\xc3\xa9'", "caf\xc3\xa9", "'caf\xc3\xa9'"},
      {"a\x1b[2Jb", "'a'$'\\033''[2Jb'", "'a'$'\\033''[2Jb'", "'a'$'\\033''[2Jb'"},
      {"\x1b]0;x\x07", "$'\\033'']0;x'$'\\a'", "$'\\033'']0;x'$'\\a'", "$'\\033'']0;x'$'\\a'"},
      {"tab\there\nnl", "'tab'$'\\t''here'$'\\n''nl'", "'tab'$'\\t''here'$'\\n''nl'", "'tab'$'\\t''here'$'\\n''nl'"},
      {"del\x7f", "'del'$'\\177'", "'del'$'\\177'", "'del'$'\\177'"},
      // U+009B, a one-character CSI on some terminals, and bytes that are no UTF-8.
      {"x\xc2\x9b" "y", "'x'$'\\302\\233''y'", "'x'$'\\302\\233''y'", "'x'$'\\302\\233''y'"},
      {"cp437 \x82", "'cp437 '$'\\202'", "'cp437 '$'\\202'", "'cp437 '$'\\202'"},
      {"\xc0\xaf", "$'\\300\\257'", "$'\\300\\257'", "$'\\300\\257'"},  // an overlong '/'
      {"it's\x1b", "'it'\\''s'$'\\033'", "'it'\\''s'$'\\033'", "'it'\\''s'$'\\033'"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ShellWord(c.name), c.shell_word) << c.name;
    EXPECT_EQ(MessageName(c.name), c.message_name) << c.name;
    EXPECT_EQ(QuotedName(c.name), c.quoted_name) << c.name;
  }
}

}  // namespace
}  // namespace ph
