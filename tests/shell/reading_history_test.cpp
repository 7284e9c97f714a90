// The reading history's text form: what is written reads back the same,
// anything cut short or out of form is damaged, a newer format is told
// apart, the book limit drops the oldest, and the listing.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "shell/reading_history.h"

namespace ph {
namespace {

// The books are put in from the newest time to the oldest, yet the listing test expects guide on
// the first line, so the listing's order follows the times and not the order of the calls.
ReadingHistory Sample() {
  ReadingHistory h;
  BookRecord guide{"/home/r/books/guide", 1767360000, 2, {}};
  guide.Note({1, "CH1.TXT", "Welcome", {1200, 1767000000123456789}, {0, 0, 24}});
  // The -5 has to survive the round trip, although a negative chapter number is refused as damage.
  // With guide's last chapter set to 2, this is also the chapter that the listing shows.
  guide.Note({2, "CH2.TXT", "Finding your way", {987654321, -5}, {1200, 51234, 131}});
  h.Put(guide);
  // Names with every byte that needs an escape, and a byte past ASCII.
  BookRecord odd{"/tmp/a\tb\nc\\d \xC3\xA9.zip", 1767300000, 1, {}};
  // These are limits: the largest unsigned 64-bit value, and 400 as the highest last number of a
  // place, since 401 is refused as out of range.
  odd.Note({1, "x\\y", "tab\there\rcr", {0, 0}, {3000000000, 18446744073709551615ull, 400}});
  h.Put(odd);
  // With last chapter 0 and no chapter noted, the listing has nothing to name and prints dashes.
  h.Put({"/books/never-opened", 1767200000, 0, {}});
  return h;
}

TEST(ReadingHistoryTest, WhatIsWrittenReadsBackTheSame) {
  const ReadingHistory h = Sample();
  const std::string text = FormatHistory(h);
  ReadingHistory back;
  const HistoryParse parse = ParseHistory(text, back);
  ASSERT_EQ(parse.status, HistoryParse::Status::kRead) << parse.problem;
  EXPECT_EQ(back, h);
  EXPECT_EQ(text.rfind("pagehaven-history 1\n", 0), 0u);
}

// The longest cut lacks just the final newline, and even that has to be refused. A failed parse
// must also leave no books behind, though many cuts fall after complete records.
TEST(ReadingHistoryTest, EveryCutOfAFileIsDamaged) {
  const std::string text = FormatHistory(Sample());
  for (std::size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(length);
    ReadingHistory back;
    EXPECT_EQ(ParseHistory(text.substr(0, length), back).status, HistoryParse::Status::kDamaged);
    EXPECT_TRUE(back.books.empty());
  }
}

TEST(ReadingHistoryTest, MalformedFilesAreDamaged) {
  const std::string head = "pagehaven-history 1\n";
  const std::string book = "book\t100\t1\t/b\n";
  // After the chapter number come two numbers kept with the file, then the three of its place
  // (300, 4000, 50), the file name and the title. The 300 has to lie on a refill step, so 301 is
  // refused.
  const std::string chapter = "chapter\t1\t10\t20\t300\t4000\t50\tC.TXT\tOne\n";
  // The number must equal the count of books. The case with a book twice therefore ends with 2, so
  // that the repeated path is what gets refused and not the count.
  const std::string end = "end\t1\n";
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"another program's file", "[history]\nlast=1\n"},
      {"no format number", "pagehaven-history x\n" + book + end},
      {"unknown record", head + book + "page\t1\n" + end},
      {"chapter before a book", head + chapter + book + end},
      {"a field missing", head + "book\t100\t/b\n" + end},
      {"a field too many", head + book + "chapter\t1\t10\t20\t300\t4000\t50\tC.TXT\tOne\tx\n" + end},
      {"not a number", head + "book\tyesterday\t1\t/b\n" + end},
      {"a number out of range", head + book + "chapter\t1\t10\t20\t300\t4000\t401\tC.TXT\tOne\n" + end},
      {"a negative count", head + book + "chapter\t-1\t10\t20\t300\t4000\t50\tC.TXT\tOne\n" + end},
      {"a window between refill steps", head + book + "chapter\t1\t10\t20\t301\t4000\t50\tC.TXT\tOne\n" + end},
      {"a bad escape", head + "book\t100\t1\t/b\\q\n" + end},
      {"an empty path", head + "book\t100\t1\t\n" + end},
      {"a book twice", head + book + book + "end\t2\n"},
      {"a chapter twice", head + book + chapter + chapter + end},
      {"a wrong count", head + book + "end\t2\n"},
      {"text after the end", head + book + end + book},
      {"no end", head + book + chapter},
      {"a number with a sign", head + "book\t+100\t1\t/b\n" + end},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReadingHistory back;
    const HistoryParse parse = ParseHistory(c.text, back);
    EXPECT_EQ(parse.status, HistoryParse::Status::kDamaged);
    EXPECT_FALSE(parse.problem.empty());
    EXPECT_TRUE(back.books.empty());
  }
  ReadingHistory back;
  // The counterpart to the cases above: the same pieces in the right order are read, and a comment
  // line and an empty line between the records are skipped.
  ASSERT_EQ(ParseHistory(head + "# a comment\n\n" + book + chapter + end, back).status, HistoryParse::Status::kRead);
  ASSERT_EQ(back.books.size(), 1u);
  EXPECT_EQ(back.books[0].chapters.at(0).place, (WindowPlace{300, 4000, 50}));
}

TEST(ReadingHistoryTest, RandomBytesAreDamaged) {
  // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
  std::mt19937 random(23);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(static_cast<std::size_t>(random() % 400), '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Even rounds get a valid first line, so the parser goes on to the records instead of stopping
    // at the header.
    if (round % 2 == 0) bytes = "pagehaven-history 1\n" + bytes;
    ReadingHistory back;
    EXPECT_EQ(ParseHistory(bytes, back).status, HistoryParse::Status::kDamaged) << round;
  }
}

TEST(ReadingHistoryTest, ANewerFormatIsToldApart) {
  ReadingHistory back;
  // An unknown record and no end line would be damage in format 1, so the format number has to
  // decide before the records are judged.
  const HistoryParse parse = ParseHistory("pagehaven-history 2\nshelf\t1\n", back);
  EXPECT_EQ(parse.status, HistoryParse::Status::kNewer);
  EXPECT_NE(parse.problem.find("format 2"), std::string::npos);
}

TEST(ReadingHistoryTest, BooksAreKeptNewestFirstAndTheOldestDropped) {
  ReadingHistory h;
  // The limit works out as 300: the loop puts in /book0 to /book304 with rising times, and the
  // five oldest, /book0 to /book4, drop out.
  for (std::size_t i = 0; i < ReadingHistory::kMaxBooks + 5; ++i)
    h.Put({"/book" + std::to_string(i), static_cast<std::int64_t>(1000 + i), 1, {}});
  ASSERT_EQ(h.books.size(), ReadingHistory::kMaxBooks);
  EXPECT_EQ(h.books.front().book, "/book304");
  EXPECT_EQ(h.books.back().book, "/book5");
  EXPECT_EQ(h.Find("/book4"), nullptr);
  // Reading an old book again replaces its record and brings it to the front.
  h.Put({"/book5", 5000, 3, {}});
  EXPECT_EQ(h.books.size(), ReadingHistory::kMaxBooks);
  EXPECT_EQ(h.books.front().book, "/book5");
  EXPECT_EQ(h.books.front().last_chapter, 3);
  EXPECT_EQ(h.books.back().book, "/book6");
}

TEST(ReadingHistoryTest, TheListingHasOneBookALineInFieldsApartByTabs) {
  const std::string listing = HistoryListing(Sample());
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = listing.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(listing.substr(at, end - at));
  ASSERT_EQ(lines.size(), 3u);
  // Text after the last tab counts as a field, so four tabs make five fields. An unescaped tab in
  // a name would raise the count.
  auto fields = [](const std::string& line) {
    std::vector<std::string> out;
    std::size_t at = 0;
    for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) out.push_back(line.substr(at, tab - at));
    out.push_back(line.substr(at));
    return out;
  };
  const auto first = fields(lines[0]);
  ASSERT_EQ(first.size(), 5u);
  EXPECT_EQ(first[0].size(), std::string("2027-01-02 13:20:00").size());
  EXPECT_EQ(first[1], "/home/r/books/guide");
  EXPECT_EQ(first[2], "2");
  EXPECT_EQ(first[3], "Finding your way");
  EXPECT_EQ(first[4], std::to_string(1200 + 131 - 23));  // the page's first line
  const auto second = fields(lines[1]);
  ASSERT_EQ(second.size(), 5u);
  EXPECT_EQ(second[1], "/tmp/a\\tb\\nc\\\\d \xC3\xA9.zip");
  EXPECT_EQ(second[3], "tab\\there\\rcr");
  // The time is copied from the line itself, so this compares the number of fields and the other
  // four.
  EXPECT_EQ(fields(lines[2]), (std::vector<std::string>{fields(lines[2])[0], "/books/never-opened", "-", "-", "-"}));
}

}  // namespace
}  // namespace ph
