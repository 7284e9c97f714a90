/*
 * Checks how input paths become chapter file names: upper case, at most eight characters, with
 * .TXT in place of the old extension. The result has one name for each input, in the same order.
 */
#include "booktools/dos_names.h"

#include <gtest/gtest.h>

namespace ph::booktools {
namespace {

using Names = std::vector<std::string>;

TEST(ChapterFileNames, EightPlusThreeUpperCaseAndUnique) {
  struct Case {
    const char* what;
    Names inputs, expected;
  };
  // When names clash, the first is numbered as well. Both chapter-one and chapter-two shorten to
  // CHAPTER-, so each keeps six characters and gets ~1 or ~2.
  const Case cases[] = {
      {"a long name is cut", {"notes/introduction.md"}, {"INTRODUC.TXT"}},
      {"short names stay", {"ch1.txt", "/abs/path/Ch2"}, {"CH1.TXT", "CH2.TXT"}},
      {"names that clash are numbered", {"chapter-one.txt", "chapter-two.txt", "intro.txt"},
       {"CHAPTE~1.TXT", "CHAPTE~2.TXT", "INTRO.TXT"}},
      {"the same file twice", {"a.txt", "a.txt"}, {"A~1.TXT", "A~2.TXT"}},
      {"only letters, digits, - and _ are kept", {"my notes (v2).txt", "a.b.c"}, {"MYNOTESV.TXT", "AB.TXT"}},
      {"nothing usable left", {"\xe6\x97\xa5\xe6\x9c\xac.txt", "..."}, {"CHAPTE~1.TXT", "CHAPTE~2.TXT"}},
      {"a dot at the start is no extension", {".hidden"}, {"HIDDEN.TXT"}},
      {"never the configuration file", {"book.cfg"}, {"BOOK.TXT"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ChapterFileNames(c.inputs), c.expected) << c.what;
}

TEST(ChapterFileNames, TenOrMoreClashesStayWithinEightCharacters) {
  Names inputs(12, "chapter.txt");
  Names names = ChapterFileNames(inputs);
  EXPECT_EQ(names[0], "CHAPTE~1.TXT");
  // The tenth number has two digits, so the stem gives up one more character: 5 + 1 + 2 = 8.
  EXPECT_EQ(names[9], "CHAPT~10.TXT");
  EXPECT_EQ(names[11], "CHAPT~12.TXT");
}

}  // namespace
}  // namespace ph::booktools
