// The reading history on disk: kept across stores (runs), merged by book,
// written whole and atomically, and every bad state told once and never
// fatal: damaged files are replaced, ones that cannot be read are left.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <fstream>
#include <sstream>
#include <string>

#include "shell/history_store.h"
#include "support/test_support.h"

namespace ph {
namespace {

using test::TempDir;

// Drives HistoryStore against real files in a temporary directory. Two stores over the same
// directory stand for two runs of the program, sharing nothing but what is on disk. The tests
// build records with Book, write them with Save, read them back with Load, and collect the text of
// a failure with TakeWarning, which gives it once. Bad states are made directly on disk, by raw
// bytes, a directory, a FIFO, a held lock or removed permissions. The last test checks how the
// default directory follows from two environment variables.
void WriteFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary, so the file is flushed and closed when this statement ends, before
  // a store reads it.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Sets (or, with nullptr, unsets) an environment variable while it lives.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // Copied into a string because the pointer from getenv may not survive the setenv that
    // follows. If old_ stays empty, the variable was unset, and the destructor unsets it again.
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnv() { Set(old_ ? old_->c_str() : nullptr); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void Set(const char* value) {
    if (value)
      ::setenv(name_, value, 1);
    else
      ::unsetenv(name_);
  }
  // Not copied, so the name must outlive this object; string literals do.
  const char* name_;
  std::optional<std::string> old_;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Equal arguments give equal records, so a test can build the expected value by calling this
// again; lines_before makes two records of one book differ.
BookRecord Book(const std::string& path, std::int64_t when, std::int64_t lines_before = 300) {
  BookRecord record{path, when, 1, {}};
  record.Note({1, "ONE.TXT", "One", {4096, 77}, {lines_before, 12345, 200}});
  return record;
}

class HistoryStoreTest : public ::testing::Test {
 protected:
  TempDir home;
  // Needs home declared above it, as members are initialised in that order. None of these levels
  // exists at first, so Save has to create them.
  std::string directory = home.Path() + "/state/deeper/pagehaven";
  HistoryStore Store() const { return HistoryStore(directory, 50); }
};

TEST_F(HistoryStoreTest, WhatOneRunSavesTheNextLoads) {
  HistoryStore first = Store();
  EXPECT_TRUE(first.Load().books.empty());  // nothing yet, and nothing to tell
  EXPECT_TRUE(first.Save(Book("/books/a", 100)));
  EXPECT_TRUE(first.TakeWarning().empty());
  struct stat st;
  ASSERT_EQ(::stat(directory.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  HistoryStore second = Store();
  const ReadingHistory history = second.Load();
  ASSERT_EQ(history.books.size(), 1u);
  EXPECT_EQ(history.books[0], Book("/books/a", 100));
  // No temporary file is left beside it.
  int entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(directory)) {
    ++entries;
    EXPECT_EQ(entry.path().string().find(".new."), std::string::npos) << entry.path();
  }
  EXPECT_EQ(entries, 2);  // the history and its lock file
}

TEST_F(HistoryStoreTest, RunsOnDifferentBooksKeepBothAndTheSameBookIsReplaced) {
  HistoryStore one = Store();
  HistoryStore two = Store();
  // Both stores load before either saves, so each has seen an empty history. The second Save keeps
  // "/books/a" only if it merges with what is on disk by then instead of writing out what it
  // loaded.
  one.Load();
  two.Load();
  ASSERT_TRUE(one.Save(Book("/books/a", 100)));
  ASSERT_TRUE(two.Save(Book("/books/b", 101)));
  ASSERT_TRUE(one.Save(Book("/books/a", 102, 900)));
  const ReadingHistory history = Store().Load();
  ASSERT_EQ(history.books.size(), 2u);
  EXPECT_EQ(history.books[0], Book("/books/a", 102, 900));
  EXPECT_EQ(history.books[1], Book("/books/b", 101));
}

// Each bad state: what Load gives, the one warning, and what Save leaves.
TEST_F(HistoryStoreTest, BadStateIsToldOnceAndNeverFatal) {
  const std::string path = directory + "/" + HistoryStore::kFileName;
  const std::string valid = FormatHistory([] {
    ReadingHistory h;
    h.Put(Book("/books/old", 50));
    return h;
  }());
  struct Case {
    const char* name;
    std::function<void()> make;
    const char* told;
    bool replaced;  // Save writes a new history in its place
  };
  // The random bytes contain NULs, so their length of 11 is given; without it the string would end
  // at the first one.
  const Case cases[] = {
      {"random bytes", [&] { WriteFile(path, std::string("\x89PNG\r\n\x1a\n\0\0\xff", 11)); }, "damaged", true},
      {"cut short", [&] { WriteFile(path, valid.substr(0, valid.size() - 4)); }, "damaged", true},
      {"too long", [&] { WriteFile(path, std::string(HistoryStore::kMaxFileBytes + 1, '#')); }, "too long", true},
      {"a newer format", [&] { WriteFile(path, "pagehaven-history 9\nshelf\n"); }, "newer", false},
      {"a directory in its place", [&] { std::filesystem::create_directories(path + "/x"); }, "Is a directory", false},
      {"a FIFO in its place", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, "not a regular file", false},
      {"the state directory is a file", [&] {
         std::filesystem::remove_all(directory);
         WriteFile(directory, "x");
       }, "Not a directory", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears everything, as the case before may have left a FIFO, a directory or a plain file
    // where the next one needs something else.
    std::filesystem::remove_all(home.Path() + "/state");
    std::filesystem::create_directories(directory);
    c.make();
    // The check also keeps Slurp away from the FIFO, where opening for reading would block until a
    // writer came.
    const std::string before = std::filesystem::is_regular_file(path) ? Slurp(path) : "";

    HistoryStore store = Store();
    EXPECT_TRUE(store.Load().books.empty());
    const bool saved = store.Save(Book("/books/new", 100));
    const std::string warning = store.TakeWarning();
    EXPECT_NE(warning.find(c.told), std::string::npos) << warning;
    EXPECT_EQ(warning.rfind("pagehaven: ", 0), 0u);
    EXPECT_EQ(std::count(warning.begin(), warning.end(), '\n'), 1);
    EXPECT_EQ(saved, c.replaced);
    // The second Save always runs, being the left operand. It may succeed where the file was
    // replaced but must fail again where it was not, and that repeated failure must add no second
    // warning.
    EXPECT_FALSE(store.Save(Book("/books/new", 101)) && !c.replaced);
    EXPECT_TRUE(store.TakeWarning().empty());  // told once
    if (c.replaced) {
      const ReadingHistory after = Store().Load();
      ASSERT_EQ(after.books.size(), 1u);
      EXPECT_EQ(after.books[0].book, "/books/new");
    } else if (std::filesystem::is_regular_file(path)) {
      EXPECT_EQ(Slurp(path), before);  // left as it was
    }
  }
}

TEST_F(HistoryStoreTest, ALockHeldElsewhereIsWaitedForOnlyAWhile) {
  HistoryStore store = Store();
  // This Save also creates the lock file, which the open below expects to exist as it passes no
  // O_CREAT.
  ASSERT_TRUE(store.Save(Book("/books/a", 100)));
  const std::string lock_path = directory + "/" + HistoryStore::kFileName + ".lock";
  const int fd = ::open(lock_path.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // An flock belongs to the open file description, so this one shuts out the store's own
  // descriptor even within the same process.
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);
  EXPECT_FALSE(store.Save(Book("/books/b", 101)));
  EXPECT_NE(store.TakeWarning().find("locked"), std::string::npos);
  ::close(fd);
  EXPECT_TRUE(store.Save(Book("/books/b", 102)));
  EXPECT_EQ(Store().Load().books.size(), 2u);
}

TEST_F(HistoryStoreTest, NoPermissionIsToldWhenItHolds) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root; the e2e test runs this case as another user";
  HistoryStore store = Store();
  ASSERT_TRUE(store.Save(Book("/books/a", 100)));
  const std::string path = directory + "/" + HistoryStore::kFileName;
  ::chmod(path.c_str(), 0);
  EXPECT_TRUE(store.Load().books.empty());
  // Save must refuse here: writing a new file holding just "/books/b" would lose the record it
  // could not read. The last check finds that record once the mode is restored.
  EXPECT_FALSE(store.Save(Book("/books/b", 101)));
  EXPECT_NE(store.TakeWarning().find("Permission denied"), std::string::npos);
  ::chmod(path.c_str(), 0600);
  EXPECT_EQ(Store().Load().books.size(), 1u);
}

TEST(HistoryStoreDirectoryTest, StateHomeThenHome) {
  struct Case {
    const char* state;
    const char* home;
    std::string directory;
  };
  const Case cases[] = {
      {"/s", "/h", "/s/pagehaven"},
      {nullptr, "/h", "/h/.local/state/pagehaven"},
      {"relative/path", "/h", "/h/.local/state/pagehaven"},  // not absolute: not to be used
      {"", "/h", "/h/.local/state/pagehaven"},
      {nullptr, nullptr, ""},
  };
  // These two put the caller's own values back at the end of the test; the pair inside the loop
  // returns to unset after each case.
  ScopedEnv keep_state("XDG_STATE_HOME", nullptr);
  ScopedEnv keep_home("HOME", nullptr);
  for (const Case& c : cases) {
    ScopedEnv state("XDG_STATE_HOME", c.state);
    ScopedEnv home("HOME", c.home);
    EXPECT_EQ(HistoryStore::DefaultDirectory(), c.directory);
  }
}

}  // namespace
}  // namespace ph
