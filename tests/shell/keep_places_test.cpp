// The places a run keeps: each chapter left (and the one open at a break)
// is noted with its page; a run that resumes opens the chapter last open at
// that page, Esc then shows the menu with the bar on it, and a chapter whose
// file changed, or whose entry names another file now, starts over.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>

#include "shell/history_store.h"
#include "shell/reading_places.h"
#include "shell/shell_fixture.h"

namespace ph {
namespace {

using test::BookConfig;
using test::BookRun;
using test::NumberedLines;
using test::Rig;
namespace keys = ph::keys;

constexpr const char* kBook = "/books/kept";

class KeepPlacesTest : public ::testing::Test {
 protected:
  BookRun run;  // the book's directory is current while it lives
  test::TempDir state;
  HistoryStore store{state.Path() + "/pagehaven"};

  void SetUp() override {
    run.WriteConfig(BookConfig({"Kept"}, "no sound", "", {"First", "Second", "Third"},
                               {"one.txt", "two.txt", "three.txt"}));
    run.Write("ONE.TXT", NumberedLines(40, "One "));
    run.Write("TWO.TXT", NumberedLines(3000, "Line "));
    run.Write("THREE.TXT", NumberedLines(500, "Three "));
  }

  // A program over the book that keeps its places in the store; resuming
  // or not.
  struct Reading {
    Rig rig;
    ReadingPlaces places;
    Reading(HistoryStore& store, bool resume)
        : places(&store, [&store] {
            const ReadingHistory history = store.Load();
            const BookRecord* record = history.Find(kBook);
            return record ? *record : BookRecord{kBook, 0, 0, {}};
          }()) {
      rig.shell.KeepPlaces(&places, resume);
    }
    void Keys(std::initializer_list<InputEvent> events) {
      for (const InputEvent& e : events) rig.backend.AtNextWait(e);
    }
    void PageDown(int times) {
      for (int i = 0; i < times; ++i) rig.backend.AtNextWait(keys::kPgDn);
    }
    ProgramExit Run() { return rig.program.Run(); }
    void RunUntilIdle() { EXPECT_THROW(rig.program.Run(), ScriptExhausted); }
    std::string Row(int row) const {
      std::string text = RowText(rig.console, row);
      return text.erase(text.find_last_not_of(' ') + 1);
    }
  };

  // Chapter 2 read `pages` pages on, then left, and the program ended.
  void ReadSecondChapterTo(int pages) {
    Reading first(store, false);
    first.Keys({keys::kDown, keys::kEnter});
    first.PageDown(pages);
    first.Keys({keys::kEsc, keys::kEsc});
    EXPECT_EQ(first.Run().code, 0);
  }
};

TEST_F(KeepPlacesTest, AResumedRunOpensTheChapterLastOpenAtItsPage) {
  ReadSecondChapterTo(30);
  const std::string top = "Line " + std::to_string(1 + 30 * 23);

  Reading resumed(store, true);
  resumed.RunUntilIdle();
  EXPECT_EQ(resumed.Row(1), top);
  EXPECT_EQ(resumed.rig.book.CurrentFile, 2);

  // Esc: the menu, with the bar on the chapter.
  Reading again(store, true);
  again.Keys({keys::kEsc});
  again.RunUntilIdle();
  EXPECT_EQ(again.rig.tk.MenuChoice, 2);
  EXPECT_NE(again.Row(11).find("Second"), std::string::npos);
  EXPECT_EQ(AttrAt(again.rig.console, 38, 11), test::kBarAttr);
}

TEST_F(KeepPlacesTest, WithoutResumeTheMenuComesFirstAndEveryChapterFromItsStart) {
  ReadSecondChapterTo(30);
  Reading plain(store, false);
  plain.RunUntilIdle();
  EXPECT_NE(plain.Row(10).find("First"), std::string::npos);
  EXPECT_EQ(AttrAt(plain.rig.console, 38, 10), test::kBarAttr);
  EXPECT_EQ(plain.rig.tk.MenuChoice, 1);
  Reading chosen(store, false);
  chosen.Keys({keys::kDown, keys::kEnter});
  chosen.RunUntilIdle();
  EXPECT_EQ(chosen.Row(1), "Line 1");
}

TEST_F(KeepPlacesTest, EachChapterComesBackAtItsOwnPageWhenResuming) {
  ReadSecondChapterTo(10);
  {
    Reading third(store, false);
    third.Keys({keys::kDown, keys::kDown, keys::kEnter});
    third.PageDown(5);
    third.Keys({keys::kEsc, keys::kEsc});
    third.Run();
  }
  // Resuming opens Third (open last); from the menu, Second is at its page.
  Reading resumed(store, true);
  resumed.Keys({keys::kEsc, keys::kUp, keys::kEnter});
  resumed.RunUntilIdle();
  EXPECT_EQ(resumed.Row(1), "Line " + std::to_string(1 + 10 * 23));
}

// The book's files as the directory has them; opening `name` sends a break,
// which the first read of the chapter then meets.
struct BreakingSource final : BookSource {
  BreakingSource(HeadlessBackend& backend, std::string name) : backend(backend), name(std::move(name)) {}
  int Open(TextFile& file, std::string_view opened, bool regular_only) override {
    if (opened == name) backend.RequestBreak();
    return directory.Open(file, opened, regular_only);
  }
  HeadlessBackend& backend;
  std::string name;
  DirectoryBookSource directory;
};

TEST_F(KeepPlacesTest, ABreakInAChapterKeepsItAsTheChapterOpenLast) {
  {
    Reading third(store, false);
    third.Keys({keys::kDown, keys::kDown, keys::kEnter});
    third.PageDown(5);
    third.Keys({keys::kEsc, keys::kEsc});
    third.Run();
  }
  {
    Reading broken(store, false);
    BreakingSource source(broken.rig.backend, "two.txt");
    broken.rig.shell.UseSource(source, "");
    broken.Keys({keys::kDown, keys::kEnter});
    const ProgramExit end = broken.Run();
    EXPECT_EQ(end.code, 255);
  }
  Reading resumed(store, true);
  resumed.RunUntilIdle();
  EXPECT_EQ(resumed.rig.book.CurrentFile, 2);  // not Third, left normally before
  EXPECT_EQ(resumed.Row(1), "Line 1");
}

TEST_F(KeepPlacesTest, AChangedChapterOrEntryStartsOver) {
  struct Case {
    const char* name;
    std::function<void(BookRun&)> change;
    bool menu;  // the entry names another file: no chapter to resume
  };
  const Case cases[] = {
      {"a line added", [](BookRun& r) { r.Write("TWO.TXT", NumberedLines(3001, "Line ")); }, false},
      {"the same size, another time", [](BookRun& r) {
         r.Write("TWO.TXT", NumberedLines(3000, "Line "));
         const std::string path = r.dir.File("TWO.TXT");
         struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ::utimensat(AT_FDCWD, path.c_str(), times, 0);
       }, false},
      {"the entry names another file", [](BookRun& r) {
         r.WriteConfig(BookConfig({"Kept"}, "no sound", "", {"First", "Second", "Third"},
                                  {"one.txt", "three.txt", "two.txt"}));
       }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    ReadSecondChapterTo(12);
    c.change(run);
    Reading resumed(store, true);
    resumed.RunUntilIdle();
    if (c.menu) {
      EXPECT_EQ(resumed.rig.tk.MenuChoice, 1);
      EXPECT_NE(resumed.Row(10).find("First"), std::string::npos);
    } else {
      EXPECT_EQ(resumed.Row(1), "Line 1");
    }
  }
}

TEST_F(KeepPlacesTest, NoStoreKeepsNothing) {
  Reading reading(store, false);
  ReadingPlaces unsaved(nullptr, BookRecord{kBook, 0, 0, {}});
  reading.rig.shell.KeepPlaces(&unsaved, false);
  reading.Keys({keys::kDown, keys::kEnter});
  reading.PageDown(3);
  reading.Keys({keys::kEsc, keys::kEsc});
  reading.Run();
  EXPECT_EQ(unsaved.Record().last_chapter, 2);  // noted for the run itself
  EXPECT_TRUE(store.Load().books.empty());
}

}  // namespace
}  // namespace ph
