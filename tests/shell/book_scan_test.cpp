// The scan of the whole book: which finds it lists, in which order, with
// which line numbers and columns, and what it does with chapters it cannot
// read.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "shell/book_scan.h"
#include "shell/shell_fixture.h"

namespace ph {
namespace {

// Stops the scan as chapter `stop_at` begins (0: never).
class StopAtChapter final : public ScanWatch {
 public:
  explicit StopAtChapter(int stop_at) : stop_at_(stop_at) {}
  void StopIfBreakRequested() override {}
  bool BreakPending() override { return false; }
  void ChapterBegins(int chapter) override {
    begun.push_back(chapter);
    if (chapter == stop_at_) throw ScanStopped{};
  }
  std::vector<int> begun;

 private:
  int stop_at_;
};

struct Scanned {
  test::TempDir dir;
  test::ScopedChdir cd{dir.Path()};
  Book book;
  DirectoryBookSource source;

  // Chapter files ch1.txt, ch2.txt, ...; an absent text leaves the file out.
  explicit Scanned(const std::vector<std::optional<std::string>>& chapters) {
    for (std::size_t i = 0; i < chapters.size(); ++i) {
      const std::string file = "ch" + std::to_string(i + 1) + ".txt";
      book.ChapterNames[i + 1].Assign("Chapter " + std::to_string(i + 1));
      book.ChapterFiles[i + 1].Assign(file);
      if (chapters[i]) dir.Write(file, *chapters[i]);
    }
    count = static_cast<int>(chapters.size());
  }
  BookFinds Scan(std::string_view text, int stop_at = 0) {
    StopAtChapter watch(stop_at);
    PString<80> typed;
    typed.Assign(std::string(text));
    return ScanBook(book, count, source, UpperCasedSearchText(typed), watch);
  }
  int count = 0;
};

// chapter:line:column for each listed find, "chapter:error" for a chapter not read.
std::vector<std::string> Places(const BookFinds& finds) {
  std::vector<std::string> places;
  for (const BookFind& f : finds.listed) {
    if (f.error != 0) {
      places.push_back(std::to_string(f.chapter) + ":error");
      continue;
    }
    places.push_back(std::to_string(f.chapter) + ":" + std::to_string(f.line) + ":" + std::to_string(f.column));
  }
  return places;
}

TEST(BookScan, ListsEveryFindInMenuOrder) {
  Scanned book({"\r\n   WELCOME\r\n\r\nthe chapter and its chapters;\r\nnone\r\n", "Chapter one\r\n"});
  const BookFinds finds = book.Scan("chapter");
  EXPECT_EQ(Places(finds), (std::vector<std::string>{"1:4:5", "1:4:21", "2:1:1"}));
  EXPECT_EQ(finds.finds, 3);
  EXPECT_EQ(finds.chapters_with_finds, 2);
}

TEST(BookScan, StoppedKeepsTheFindsOfTheChaptersBefore) {
  Scanned book({"find\r\n", "find\r\n", "find\r\n"});
  const BookFinds finds = book.Scan("find", 3);
  EXPECT_EQ(Places(finds), (std::vector<std::string>{"1:1:1", "2:1:1"}));
  EXPECT_EQ(finds.stopped_in, 3);
  EXPECT_EQ(finds.chapters_with_finds, 2);
}

TEST(BookScan, ACtrlZEndsTheChapterAndTheConfigurationIsNoChapter) {
  Scanned book({"a find\r\nfind\x1a" "find after\r\n", "find\r\n"});
  book.book.ChapterFiles[2].Assign("book.cfg");
  book.dir.Write("book.cfg", "find\r\n");
  StopAtChapter watch(0);
  PString<80> typed;
  typed.Assign("find");
  const BookFinds finds = ScanBook(book.book, 2, book.source, UpperCasedSearchText(typed), watch);
  EXPECT_EQ(Places(finds), (std::vector<std::string>{"1:1:3", "1:2:1"}));
  EXPECT_EQ(watch.begun, std::vector<int>{1});
}

TEST(BookScan, ListsTheFirstThousandFindsAndCountsTheRest) {
  std::string many;
  for (int i = 0; i < 600; ++i) many += "xx xx\r\n";
  Scanned book({many, std::nullopt, "xx\r\n"});
  const BookFinds finds = book.Scan("XX");
  EXPECT_EQ(finds.finds, 1201);
  EXPECT_EQ(finds.chapters_with_finds, 2);
  EXPECT_EQ(finds.unreadable, 1);
  // The finds up to the limit and, past it, the chapter not read still.
  ASSERT_EQ(finds.listed.size(), kMostListedFinds + 1);
  EXPECT_EQ(Places(finds)[kMostListedFinds - 1], "1:500:4");
  EXPECT_EQ(Places(finds).back(), "2:error");
}

// The finds as the line rules give them, one line at a time: a CR ends a
// line and an LF right after it belongs to the line end, a line shows its
// first 80 bytes, a Ctrl-Z ends the text, letters a to z match either case.
std::vector<std::string> ExpectedPlaces(int chapter, const std::string& bytes, const std::string& word) {
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
  std::vector<std::string> places;
  std::string text = bytes.substr(0, bytes.find('\x1a'));
  std::size_t at = 0;
  for (long line = 1; at < text.size(); ++line) {
    std::size_t cr = text.find('\r', at);
    const std::size_t end = cr == std::string::npos ? text.size() : cr;
    const std::string shown = text.substr(at, std::min<std::size_t>(end - at, 80));
    for (std::size_t c = 0; c + word.size() <= shown.size(); ++c) {
      bool match = true;
      for (std::size_t k = 0; k < word.size() && match; ++k) match = fold(shown[c + k]) == fold(word[k]);
      if (match) places.push_back(std::to_string(chapter) + ":" + std::to_string(line) + ":" + std::to_string(c + 1));
    }
    if (cr == std::string::npos) break;
    at = cr + 1;
    if (at < text.size() && text[at] == '\n') ++at;
  }
  return places;
}

TEST(BookScan, AgreesWithTheLineRulesOnRandomChapters) {
  std::mt19937 random(24);
  // Few letters, so that finds and near finds are common; line ends of every
  // kind; long lines; sizes across the reader's buffers.
  const std::string alphabet = "aAbB \r\r\n\nab";
  for (std::size_t size : {std::size_t{200}, std::size_t{5000}, std::size_t{1} << 20, (std::size_t{3} << 19) + 17}) {
    std::string bytes;
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> run(0, 200);
    while (bytes.size() < size) {
      if (run(random) == 0) bytes.append(90, 'b');  // a line longer than it shows
      bytes += alphabet[pick(random)];
    }
    Scanned book({bytes});
    for (const std::string word : {"ab", "aBa", "bbbb"}) {
      std::vector<std::string> expected = ExpectedPlaces(1, bytes, word);
      const BookFinds finds = book.Scan(word);
      EXPECT_EQ(finds.finds, static_cast<std::int64_t>(expected.size())) << size << " " << word;
      if (expected.size() > kMostListedFinds) expected.resize(kMostListedFinds);
      EXPECT_EQ(Places(finds), expected) << size << " " << word;
    }
  }
}

// Finds in bursts and far apart, so that the scan goes from skipping lines
// to reading them one by one and back, across the reader's buffers.
TEST(BookScan, AgreesWithTheLineRulesOnFindsNearAndFar) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> gap(0, 12000);
  std::uniform_int_distribution<int> burst(1, 30);
  std::string bytes;
  for (int bursts = 0; bursts < 40; ++bursts) {
    for (int n = gap(random); n > 0; --n) bytes += "no such word here, only filler text\r\n";
    for (int n = burst(random); n > 0; --n) bytes += n % 3 == 0 ? "the Needle and a needle\r\n" : "plain\r\n";
  }
  bytes += "last needle";
  Scanned book({bytes});
  const BookFinds finds = book.Scan("needle");
  const std::vector<std::string> expected = ExpectedPlaces(1, bytes, "needle");
  EXPECT_EQ(finds.finds, static_cast<std::int64_t>(expected.size()));
  std::vector<std::string> listed = expected;
  if (listed.size() > kMostListedFinds) listed.resize(kMostListedFinds);
  EXPECT_EQ(Places(finds), listed);
}

// Chapters read as ordinary text, as a book of several text files reads
// them: the finds are those of the lines the converter makes.
class PlainTextSource final : public BookSource {
 public:
  int Open(TextFile& file, std::string_view name, bool /*regular_only*/) override {
    return file.OpenPlainText(name);
  }
};

TEST(BookScan, FindsInConvertedTextAreThoseOfItsShownLines) {
  // Far apart too, so that the scan skips lines between them.
  std::string filler;
  for (int i = 0; i < 5000; ++i) filler += "filler line\n";
  const std::string text = "a find\n" + filler + "\tfind after a tab\n" + filler + std::string(85, 'x') +
                           " a find on the wrapped part\nno\n";
  Scanned book({text, "find\r\n"});
  PlainTextSource plain;
  StopAtChapter watch(0);
  PString<80> typed;
  typed.Assign("FIND");
  const BookFinds finds = ScanBook(book.book, 2, plain, UpperCasedSearchText(typed), watch);
  std::string shown;
  for (const std::string& line : test::ConvertedLines(text)) shown += line + "\r\n";
  std::vector<std::string> expected = ExpectedPlaces(1, shown, "find");
  expected.push_back("2:1:1");
  EXPECT_EQ(Places(finds), expected);
  EXPECT_EQ(expected.size(), 4u);
}

}  // namespace
}  // namespace ph
