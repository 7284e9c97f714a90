/*
 * Checks on scratch directories that a BookWriter brings a book's files into view together. Each
 * file goes through Begin, AddLine and End, but gets its name only at Commit; a writer destroyed
 * without Commit has to leave the directory as it found it. The parametrised tests run the same
 * steps once for each way of naming unfinished files. The others check which names count as the
 * writer's own temporaries and which of them a clean-up removes.
 */
#include "booktools/book_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "booktools/book_files.h"

namespace ph::booktools {
namespace {

using test::Files;
using Naming = BookWriter::Naming;

// The 07777 mask drops the file type bits, so the result compares directly with an octal mode.
unsigned ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// Everything in `dir` that is not one of `names` is one of the writer's own
// temporary files.
bool OnlyOwnTemporariesBeside(const Files& files, const std::string& dir, const std::set<std::string>& names) {
  for (const std::string& name : files.List(dir)) {
    if (names.count(name) == 0 && !BookWriter::IsOwnTemporary(name)) return false;
  }
  return true;
}

class BookWriterNaming : public ::testing::TestWithParam<Naming> {};

// Until the commit the directory shows no new name (or only hidden
// temporary ones), then exactly the new files, one of them replacing an
// older file of its name.
TEST_P(BookWriterNaming, FilesGetTheirNamesOnlyAtTheCommit) {
  Files files;
  files.Write("book/OLD.TXT", "old");
  files.Write("book/KEPT.TXT", "kept");
  {
    // The block destroys the writer before the last listing, so what its destructor leaves behind
    // is checked too.
    BookWriter writer(files.Path("book"), false, GetParam());
    ASSERT_EQ(writer.Begin("ONE.TXT", 0640), "");
    writer.AddLine("one");
    ASSERT_EQ(writer.End(), "");
    ASSERT_EQ(writer.Begin("OLD.TXT", 0644), "");
    writer.AddLine("new");
    ASSERT_EQ(writer.End(), "");
    EXPECT_EQ(files.Read("book/OLD.TXT"), "old");
    EXPECT_FALSE(files.Exists("book/ONE.TXT"));
    EXPECT_TRUE(OnlyOwnTemporariesBeside(files, "book", {"OLD.TXT", "KEPT.TXT"}));
    // Stricter than the check above, which lets hidden temporaries pass: here the listing must
    // hold the old names alone.
    if (GetParam() == Naming::kUnnamedWherePossible) {
      EXPECT_EQ(files.List("book"), (std::set<std::string>{"OLD.TXT", "KEPT.TXT"}));
    }
    ASSERT_EQ(writer.Commit(), "");
  }
  EXPECT_EQ(files.List("book"), (std::set<std::string>{"ONE.TXT", "OLD.TXT", "KEPT.TXT"}));
  EXPECT_EQ(files.Read("book/ONE.TXT"), "one\r\n");
  EXPECT_EQ(files.Read("book/OLD.TXT"), "new\r\n");
  EXPECT_EQ(files.Read("book/KEPT.TXT"), "kept");
  // The umask can only be read by setting it, so it is put back at once. A file asked for with
  // 0644 under a umask of 027 would be expected as 0640.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(ModeOf(files.Path("book/ONE.TXT")), 0640u & ~mask);
  EXPECT_EQ(ModeOf(files.Path("book/OLD.TXT")), 0644u & ~mask);
}

TEST_P(BookWriterNaming, AnAbandonedBookLeavesNothing) {
  Files files;
  files.Write("there/OLD.TXT", "old");
  std::filesystem::create_directories(files.Path("new"));
  for (const char* dir : {"there", "new"}) {
    // Only "new" passes true as the second argument, and only "new" must be gone afterwards,
    // although the test made it itself.
    BookWriter writer(files.Path(dir), std::string(dir) == "new", GetParam());
    ASSERT_EQ(writer.Begin("ONE.TXT", 0644), "");
    writer.AddLine("one");
    ASSERT_EQ(writer.End(), "");
    ASSERT_EQ(writer.Begin("OLD.TXT", 0644), "");
    // No End follows, so the writer is destroyed with this file still half written.
    writer.AddLine("half");
  }
  EXPECT_EQ(files.List("there"), std::set<std::string>{"OLD.TXT"});
  EXPECT_EQ(files.Read("there/OLD.TXT"), "old");
  EXPECT_FALSE(files.Exists("new"));
}

INSTANTIATE_TEST_SUITE_P(BothWays, BookWriterNaming, ::testing::Values(Naming::kUnnamedWherePossible, Naming::kTemporaryNames),
                         [](const auto& info) { return info.param == Naming::kTemporaryNames ? "Named" : "Unnamed"; });

TEST(BookWriter, KnowsItsOwnTemporaryNames) {
  struct Case {
    const char* name;
    bool own;
  };
  // The own names are a dot, an upper-case book file name, a dot and six letters or digits. Most
  // refused ones break one part of that: "a1B2c" has five characters, NINECHARS has nine where
  // eight are the limit.
  for (Case c : {Case{".INTRO.TXT.a1B2c3", true}, Case{".BOOK.CFG.ZZZZZZ", true}, Case{".CHAPTE~1.TXT.000000", true},
                 Case{".A.TXT.abcdef", true}, Case{"INTRO.TXT.a1B2c3", false}, Case{".INTRO.TXT.a1B2c", false},
                 Case{".INTRO.TXT.a1B2c3d", false}, Case{".INTRO.TXT.a1-2c3", false}, Case{".intro.txt.a1B2c3", false},
                 Case{".NINECHARS.TXT.a1B2c3", false}, Case{".INTRO.MD.a1B2c3", false}, Case{".book.cfg.a1B2c3", false},
                 Case{".TXT.a1B2c3", false}, Case{"..a1B2c3", false}}) {
    EXPECT_EQ(BookWriter::IsOwnTemporary(c.name), c.own) << c.name;
  }
}

TEST(BookWriter, RemovesOnlyItsOwnStaleTemporaryFiles) {
  Files files;
  files.Write("book/.INTRO.TXT.a1B2c3", "stale");
  files.Write("book/.BOOK.CFG.Q9w8e7", "stale");
  files.Write("book/.notes.txt.a1B2c3", "the author's");
  files.Write("book/INTRO.TXT", "kept");
  std::filesystem::create_directories(files.Path("book/.DIR.TXT.a1B2c3"));
  // Two, not three: the directory stays although its name has the right form.
  EXPECT_EQ(BookWriter::RemoveStaleTemporaries(files.Path("book")), 2);
  EXPECT_EQ(files.List("book"), (std::set<std::string>{".notes.txt.a1B2c3", "INTRO.TXT", ".DIR.TXT.a1B2c3"}));
}

}  // namespace
}  // namespace ph::booktools
