/*
 * Checks how separate text files are presented as one book: short unique labels for the files,
 * chapter names made into single lines, and a configuration that ties them together. The last test
 * writes files to a temporary directory, then opens the configuration and a chapter by name
 * through the same book object.
 */
#include "text/made_book.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"
#include "text/file_list_book.h"

namespace ph {
namespace {

using test::TempDir;

std::vector<std::string> ReadAll(TextFile& file) {
  std::vector<std::string> lines;
  PString<80> line;
  // The guard turns a reader that never reaches its end into a failed comparison instead of a
  // hang.
  for (int guard = 0; !file.Eof() && guard < 10000; ++guard) {
    file.ReadLine(line);
    lines.push_back(line.Str());
  }
  return lines;
}

TEST(ChapterFileLabelsTest, FitTheFieldAndAreTold) {
  // The number after the tilde is the entry's place in the list, and "a-very~3.txt" is cut to 12
  // characters.
  EXPECT_EQ(ChapterFileLabels({"notes/a.md", "other/a.md", "x/a-very-long-name.txt", "BOOK.CFG", "dir/"}),
            (std::vector<std::string>{"a.md", "a~2.md", "a-very~3.txt", "BOOK~4.CFG", "dir"}));
}

TEST(BookLineTest, ConvertsCollapsesAndCuts) {
  bool cut = false;
  // Outer blanks go, inner runs of blanks and newlines become one space, and the dash becomes two
  // hyphens.
  EXPECT_EQ(BookLine("  Caf\xC3\xA9 \n  \xE2\x80\x94 x ", 75, &cut), "Caf\x82 -- x");
  EXPECT_FALSE(cut);
  EXPECT_EQ(BookLine(std::string(90, 'a'), 70, &cut), std::string(70, 'a'));
  EXPECT_TRUE(cut);
}

// Several files as one book: its BOOK.CFG follows the format (three
// titles, the sound line, the centring line, 45 name lines, the files), and
// each chapter opens converted as a single text is.
TEST(FileListBookTest, ConfigurationAndChaptersReadAsABook) {
  TempDir dir;
  dir.Write("notes/a.md", "\n\n## Alpha   notes\nbody\n");
  dir.Write("notes/b.txt", "\xEF\xBB\xBFTab\there\r\nsecond\r\n");
  dir.Write("notes/empty.txt", "");
  FileListBook book({dir.File("notes/a.md"), dir.File("notes/b.txt"), dir.File("notes/empty.txt")}, "notes");
  TextFile file;
  ASSERT_EQ(book.Open(file, "book.cfg", true), 0);
  std::vector<std::string> config = ReadAll(file);
  ASSERT_EQ(config.size(), 3u + 2u + 45u + 3u);
  EXPECT_EQ(config[0], "notes");
  EXPECT_EQ(config[3], "no sound");
  // A chapter is named after its first line with text, without heading marks; the empty file falls
  // back to its own name.
  EXPECT_EQ(config[5], "Alpha notes");
  EXPECT_EQ(config[6], "Tab here");
  EXPECT_EQ(config[7], "empty");
  EXPECT_EQ(config[8], "");
  EXPECT_EQ((std::vector<std::string>(config.end() - 3, config.end())),
            (std::vector<std::string>{"a.md", "b.txt", "empty.txt"}));
  ASSERT_EQ(book.Open(file, "b.txt", true), 0);
  EXPECT_EQ(ReadAll(file), (std::vector<std::string>{"Tab     here", "second"}));
  EXPECT_EQ(book.Open(file, "c.txt", true), ENOENT);
}

}  // namespace
}  // namespace ph
