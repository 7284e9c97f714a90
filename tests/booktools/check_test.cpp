/*
 * Runs --check on small books written to a scratch directory and compares its output, error output
 * and exit status. GoodBook is the common base: each case from Cases changes it through With, the
 * main test writes the result to disk and looks for the one expected finding. The tests after it
 * cover books that must pass without a finding and directories that cannot be checked at all. The
 * exit status is 0 for no errors, 1 for errors in the book and 2 for a refused directory.
 */
#include "booktools/check.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "booktools/book_files.h"

namespace ph::booktools {
namespace {

using test::Config;
using test::CrLf;

// The finding is compared as a prefix, so a case can stop before a part that varies, such as the
// scratch path after "no BOOK.CFG in ". A negative errors turns off the count of warnings as well.
struct BrokenBook {
  const char* fault;
  std::map<std::string, std::optional<std::string>> files;  // nullopt: a directory
  std::string finding;  // the start of the one expected finding line
  int errors, warnings;  // -1: not counted
};

// A good book of two chapters; each case changes one thing.
std::map<std::string, std::optional<std::string>> GoodBook() {
  return {{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "TWO.TXT"})},
          {"ONE.TXT", CrLf({"hello"})},
          {"TWO.TXT", CrLf({"world"})}};
}

// Changes replace a file of the good book or add a new one. Removals come last, so a name given in
// both is absent.
std::map<std::string, std::optional<std::string>> With(std::map<std::string, std::optional<std::string>> changes,
                                                        std::vector<std::string> removed = {}) {
  auto files = GoodBook();
  for (auto& [name, bytes] : changes) files[name] = bytes;
  for (const std::string& name : removed) files.erase(name);
  return files;
}

// The search goes on behind the inserted text, so a replacement that contains `from` is not
// replaced again. An empty `from` would match at every step and must not be passed.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string ShortNameBlock() {  // the names and then the files, without the 45-line block
  return CrLf({"Title", "", "", "sound on", "left", "One", "Two", "ONE.TXT", "TWO.TXT"});
}

// Apart from the case with -1 counts, each book must give exactly one finding, so a new case may
// not break a second rule by accident. The long file name shows this: "TWO.TXT.BAKXY" has 13
// characters, and a file with the 12-character cut name is added so that no missing file is
// reported too.
std::vector<BrokenBook> Cases() {
  // The cases that edit this text with Replace depend on Config writing "Title", "sound on" and CR
  // LF ends. If such a text were absent, Replace would change nothing and the case would fail for
  // lack of its finding.
  const std::string good = Config({"One", "Two"}, {"ONE.TXT", "TWO.TXT"});
  // In the UTF-8 case, é is the bytes C3 A9, which code page 437 shows as ├ and ⌐; the finding
  // quotes those two as UTF-8. The Ctrl-Z case splits its literal because a hex escape takes in
  // every hex digit after it, so the c would become part of the escape.
  return {
      // Errors: the book cannot be read as intended.
      {"no BOOK.CFG", With({}, {"BOOK.CFG"}), "BOOK.CFG: error: no BOOK.CFG in ", 1, 0},
      {"BOOK.CFG is a directory", With({{"BOOK.CFG", std::nullopt}}), "BOOK.CFG: error: BOOK.CFG is not a regular file", 1, 0},
      {"a chapter file is missing", With({}, {"TWO.TXT"}), "BOOK.CFG:52: error: chapter 2 (\"Two\"): no file \"TWO.TXT\"", 1, 0},
      {"a chapter file is a directory", With({{"TWO.TXT", std::nullopt}}),
       "BOOK.CFG:52: error: chapter 2 (\"Two\"): \"TWO.TXT\" is not a regular file", 1, 0},
      {"no chapters", With({{"BOOK.CFG", Config({}, {})}}), "BOOK.CFG:6: error: no chapters", 1, 0},
      {"a chapter without a file name", With({{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT"})}}),
       "BOOK.CFG:52: error: chapter 2 (\"Two\") has no file name", 1, 0},
      {"a name block that is too short", With({{"BOOK.CFG", ShortNameBlock()}}),
       "BOOK.CFG:8: error: the chapter-name block holds what look like file names: 2 name lines were found, but "
       "exactly 45 are needed",
       1, 0},
      {"BOOK.CFG with LF-only line ends", With({{"BOOK.CFG", Replace(good, "\r\n", "\n")}}),
       "BOOK.CFG:1: error: line ends are LF only", -1, -1},
      {"a chapter with LF-only line ends", With({{"TWO.TXT", "first\nsecond\n"}}),
       "TWO.TXT:1: error: line ends are LF only, so the reader sees the whole file as one line; convert it with "
       "pagehaven --make-book, or with: sed -i 's/$/\\r/' TWO.TXT",
       1, 0},
      // Warnings: the book reads, but not as meant.
      {"a line feed without a carriage return", With({{"TWO.TXT", "a\r\nb\nc\r\n"}}),
       "TWO.TXT:2: warning: mixed line ends: 1 line feed without a carriage return", 0, 1},
      {"CR alone among CR LF", With({{"TWO.TXT", "a\r\nb\r\nc\rd\r\n"}}),
       "TWO.TXT:3: warning: mixed line ends: 1 line ends with CR alone", 0, 1},
      {"UTF-8 text", With({{"TWO.TXT", CrLf({"plain", "caf\xc3\xa9 \xe2\x80\x94"})}}),
       "TWO.TXT:2: warning: 2 UTF-8 sequences (the first in this line) will show as code page 437 characters: "
       "\"\xe2\x94\x9c\xe2\x8c\x90\" for \"\xc3\xa9\"",
       0, 1},
      {"a tab", With({{"TWO.TXT", CrLf({"a", "\tb"})}}), "TWO.TXT:2: warning: 1 tab (the first in this line)", 0, 1},
      {"lines over 80", With({{"TWO.TXT", CrLf({"a", std::string(80, 'b'), std::string(81, 'c'), std::string(200, 'd')})}}),
       "TWO.TXT:3: warning: 2 lines are longer than 80 characters (the first is this one)", 0, 1},
      {"a title over 75", With({{"BOOK.CFG", Replace(good, "Title", std::string(76, 't'))}}),
       "BOOK.CFG:1: warning: title line of 76 characters", 0, 1},
      {"a name over 70", With({{"BOOK.CFG", Config({"One", std::string(71, 'n')}, {"ONE.TXT", "TWO.TXT"})}}),
       "BOOK.CFG:7: warning: chapter name of 71 characters will be cut to 70", 0, 1},
      {"a file name over 12", With({{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "TWO.TXT.BAKXY"})},
                                    {"TWO.TXT.BAKX", CrLf({"x"})}}),
       "BOOK.CFG:52: warning: file name of 13 characters will be cut to 12: the reader opens \"TWO.TXT.BAKX\"", 0, 1},
      {"a Ctrl-Z before the end", With({{"TWO.TXT", "a\r\nb\x1a" "c\r\n"}}),
       "TWO.TXT:2: warning: a Ctrl-Z ends the text here: nothing after it will show", 0, 1},
      {"a name found by the case-insensitive fallback", With({{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "two.txt"})}}),
       "BOOK.CFG:52: warning: chapter 2 (\"Two\"): \"two.txt\" is found only by the case-insensitive fallback, as "
       "\"TWO.TXT\"",
       0, 1},
      {"two chapters naming the same file", With({{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "ONE.TXT"})}}),
       "BOOK.CFG:52: warning: chapters 1 and 2 name the same file \"ONE.TXT\"", 0, 1},
      {"a path that leaves the book", With({{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "../OUT.TXT"})}}),
       "BOOK.CFG:52: warning: chapter 2 (\"Two\"): \"../OUT.TXT\" lies outside the book's directory", 0, 1},
      {"an absolute path", With({{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "/etc/passwd"})}}),
       "BOOK.CFG:52: warning: chapter 2 (\"Two\"): \"/etc/passwd\" lies outside the book's directory: a book from "
       "elsewhere could show and print any file the reader can read; it is not checked further",
       0, 1},
      // A file outside the book gets no advice to change it, whatever it holds.
      {"a path that leaves the book to a file with LF ends", With({{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "../LF.TXT"})}}),
       "BOOK.CFG:52: warning: chapter 2 (\"Two\"): \"../LF.TXT\" lies outside the book's directory", 0, 1},
      {"an absolute path to a missing file", With({{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "/nonexistent"})}}),
       "BOOK.CFG:52: warning: chapter 2 (\"Two\"): \"/nonexistent\" lies outside the book's directory", 0, 1},
      {"a sound line that is nearly \"no sound\"", With({{"BOOK.CFG", Replace(good, "sound on", "No Sound ")}}),
       "BOOK.CFG:4: warning: \"No Sound \" is not exactly \"no sound\", so the sound cues stay on", 0, 1},
      {"a chapter named book.cfg", With({{"BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "book.cfg"})}}),
       "BOOK.CFG:52: warning: chapter 2 (\"Two\"): the reader takes \"book.cfg\" for the configuration file", 0, 1},
  };
}

TEST(CheckBook, EachFaultGivesItsFindingWithItsLine) {
  for (const BrokenBook& c : Cases()) {
    SCOPED_TRACE(c.fault);
    test::Files files;
    // Both files lie beside the book, where "../OUT.TXT" and "../LF.TXT" lead. They exist so that
    // the finding comes from their place and not from a missing file, and the LF ends of the
    // second would be an error inside the book.
    files.Write("OUT.TXT", CrLf({"outside"}));
    files.Write("LF.TXT", "outside\nwith LF ends\n");
    for (const auto& [name, bytes] : c.files) {
      if (bytes) {
        files.Write("book/" + name, *bytes);
      } else {
        std::filesystem::create_directories(files.Path("book/" + name));
      }
    }
    test::Run run = test::RunCheck(files.Path("book"));
    std::vector<std::string> lines = test::SplitLines(run.out);
    ASSERT_FALSE(lines.empty());
    bool found = false;
    // Searching backward from position 0 can match only at the start of the line, so this is a
    // prefix test.
    for (const std::string& line : lines) found = found || line.rfind(c.finding, 0) == 0;
    EXPECT_TRUE(found) << "expected " << c.finding << "\ngot:\n" << run.out;
    if (c.errors >= 0) {
      EXPECT_EQ(lines.size(), 2u) << run.out;  // the finding and the summary
      // Builds the summary's wording with its plurals, such as "1 error, 0 warnings" or "0 errors,
      // 1 warning".
      std::string counts = std::to_string(c.errors) + (c.errors == 1 ? " error, " : " errors, ") +
                           std::to_string(c.warnings) + (c.warnings == 1 ? " warning" : " warnings");
      EXPECT_NE(lines.back().find(counts), std::string::npos) << lines.back();
      // Warnings alone leave the exit status at 0.
      EXPECT_EQ(run.status, c.errors > 0 ? 1 : 0);
    } else {
      // With LF-only ends BOOK.CFG may give further findings, so only the failing status is
      // required here.
      EXPECT_EQ(run.status, 1);
    }
    // Findings belong to the normal output, even when they are errors.
    EXPECT_EQ(run.err, "");
  }
}

TEST(CheckBook, AGoodBookHasOnlyItsSummary) {
  test::Files files;
  // Every entry of the good book holds bytes, so the optional can be read without a test.
  for (const auto& [name, bytes] : GoodBook()) files.Write("book/" + name, *bytes);
  test::Run run = test::RunCheck(files.Path("book"));
  EXPECT_EQ(run.out, files.Path("book") + ": 2 chapters, 0 errors, 0 warnings\n");
  EXPECT_EQ(run.status, 0);
}

TEST(CheckBook, ACtrlZEndMarkAndCodePageTextAreFine) {
  test::Files files;
  files.Write("book/BOOK.CFG", Config({"One", "Two"}, {"ONE.TXT", "TWO.TXT"}) + "\x1a");
  // C9 could start a UTF-8 sequence, but the CD after it is no continuation byte, and 82 has no
  // lead byte before it; these must not be taken for UTF-8. The Ctrl-Z stands after the last line
  // and hides nothing, unlike the one in the faulty case above.
  files.Write("book/ONE.TXT", CrLf({"\xc9\xcd\xcd\xbb", "\xba Caf\x82 \xba", "\xc8\xcd\xcd\xbc"}) + "\x1a");
  // A last line without CR LF is no mixed line end and gives no warning.
  files.Write("book/TWO.TXT", "last line without an end");
  test::Run run = test::RunCheck(files.Path("book"));
  EXPECT_EQ(run.out, files.Path("book") + ": 2 chapters, 0 errors, 0 warnings\n");
}

TEST(CheckBook, ADirectoryThatIsNotThereIsRefused) {
  test::Files files;
  files.Write("plain.txt", "x");
  // One path does not exist and the other is a plain file; both are refused alike.
  for (const std::string& dir : {files.Path("missing"), files.Path("plain.txt")}) {
    test::Run run = test::RunCheck(dir);
    EXPECT_EQ(run.status, 2) << dir;
    EXPECT_EQ(run.out, "");
    // Only the start is compared, as the reason that follows differs between the two paths.
    EXPECT_EQ(run.err.rfind("pagehaven: --check: " + dir + ": ", 0), 0u) << run.err;
  }
}

}  // namespace
}  // namespace ph::booktools
