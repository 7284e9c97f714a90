// The search: finds and their screens, going on and stopping, the end of the
// scan, and the window sliding along a long chapter.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/test_support.h"
#include "viewer/viewer_rig.h"

namespace ph {
namespace {

using keys::Ch;
using test::CrLf;
using test::ViewerRig;
using test::TempDir;

// Attributes with the default colours: white on blue for the text, the find
// blue on light grey, the status line black on light grey, blinking words.
constexpr std::uint8_t kTextAttr = test::Attr(15, 1);
constexpr std::uint8_t kFindAttr = test::Attr(1, 7);
constexpr std::uint8_t kBarAttr = test::Attr(0, 7);
constexpr std::uint8_t kBlinkBarAttr = test::Attr(0, 7, /*blink=*/true);

const std::string kKeyHint = "     Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit.";
const std::string kNothingFound =
    "     Nothing found.                               Press any key to continue.";

// The two buttons differ just in the second argument, true for the press and false for the
// release. One click is therefore two events, and the tests with clicks feed both.
InputEvent LeftDown() { return InputEvent::Button(false, true); }
InputEvent LeftUp() { return InputEvent::Button(false, false); }

// The cut is on the right alone, so the leading blanks in the status line texts still count. A row
// of nothing but blanks comes out as "", which is how the tests check for an empty row.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// "Line N", with the word searched for in the lines listed.
std::vector<std::string> NumberedWithNeedles(int count, const std::vector<int>& needles) {
  // The numbers in `needles` are file lines counted from 1 and must lie in 1 to `count`, because n
  // - 1 is used as an index without a check. A number listed twice would put the word on its line
  // twice, which makes two finds.
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("Line " + std::to_string(n));
  for (int n : needles) lines[static_cast<std::size_t>(n - 1)] += " needle";
  return lines;
}

// Finds announce themselves with the triple cue.
int TripleCues(const HeadlessBackend& backend) { return test::CountCue(backend.Tones(), test::TripleCue()); }

// Plays one cue on a console of its own and returns the tones it made. The tests compare against
// these, so no frequencies or lengths are written down here.
std::vector<ToneStep> CueTones(void (Toolkit::*cue)()) {
  HeadlessConsole hc;
  Toolkit tk{hc.console};
  (tk.*cue)();
  return hc.backend.Tones();
}

// gtest builds a new fixture for each test, so the rig starts fresh. Tests that loop over a table
// of cases make their own TempDir and ViewerRig inside the loop, since one case would otherwise
// inherit the tones, window and script of the one before.
class SearchTest : public ::testing::Test {
 protected:
  void OpenChapter(const std::string& bytes) {
    dir.Write("chapter.txt", bytes);
    // A failed ASSERT in a helper returns from the helper alone. The calling test would run on
    // without an open chapter, so the first failure reported is the one to read.
    ASSERT_EQ(rig.book.ChapterText.Open(dir.File("chapter.txt"), true), 0);
    rig.viewer.FirstShow = 0;  // the chapter's first page was shown when it was opened
  }
  void OpenLines(const std::vector<std::string>& lines) { OpenChapter(CrLf(lines)); }

  // Types `text` at the prompt and ends it with `end`; `answers` come one at
  // each following wait (a find's question, the closing message).
  void Script(const std::string& text, const InputEvent& end, const std::vector<InputEvent>& answers) {
    // Each step queued here is handed out at one wait, in the order queued: the text, then the key
    // ending the prompt, then the answers. All of it must be queued before AskSearch runs, because
    // nothing can be added while it waits.
    rig.backend.AtNextWaitText(text);
    rig.backend.AtNextWait(end);
    for (const InputEvent& a : answers) rig.backend.AtNextWait(a);
  }
  void Search(const std::string& text, const std::vector<InputEvent>& answers) {
    Script(text, keys::kEnter, answers);
    // This must return by itself. One wait more than the script has steps throws ScriptExhausted
    // and fails the test. Steps left over go unnoticed here, so tests that care also check
    // ScriptDone.
    rig.viewer.AskSearch();
  }
  // Runs the search until it waits with the script used up: the screen is
  // then the one the reader is looking at.
  void SearchUntilWaiting(const std::string& text, const std::vector<InputEvent>& answers) {
    Script(text, keys::kEnter, answers);
    // The exception leaves AskSearch in the middle of its wait, so whatever it would do after the
    // answer, such as restoring the status line, has not happened yet.
    EXPECT_THROW(rig.viewer.AskSearch(), ScriptExhausted);
  }

  std::string Row(int row) { return TrimRight(RowText(rig.console, row)); }

  // Members are destroyed in reverse order, so the rig, with the chapter file it opened, goes
  // before the directory that holds the file. Keep `dir` above `rig`.
  TempDir dir;
  ViewerRig rig;
};

struct FindCase {
  const char* name;
  int chapter_lines;
  int needle_line;    // file line of the only find
  int top_line;       // file line on row 1 of the find screen
  int find_row;
  int last_line;      // file line on the last row written
  int current_line;   // slot at the bottom of the page after stopping
};

TEST_F(SearchTest, FindScreenShowsTenLinesBeforeAndFillsDownToRow24OrTheEnd) {
  const std::vector<FindCase> cases = {
      {"slot 3", 1000, 3, 1, 3, 24, 24},
      {"slot 50", 1000, 50, 40, 11, 63, 63},
      {"next-to-last line", 30, 29, 19, 11, 30, 30},
      {"last line", 30, 30, 20, 11, 30, 30},
      {"above slot 375, end in the window", 390, 380, 370, 11, 390, 390},
      // Found after the first refill: slots then hold file lines 301 to 700.
      {"after a refill", 1000, 500, 490, 11, 513, 213},
  };
  for (const FindCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    ViewerRig r;
    d.Write("c.txt", CrLf(NumberedWithNeedles(c.chapter_lines, {c.needle_line})));
    ASSERT_EQ(r.book.ChapterText.Open(d.File("c.txt"), true), 0);
    r.viewer.FirstShow = 0;
    r.backend.AtNextWaitText("needle");
    r.backend.AtNextWait({keys::kEnter});
    r.backend.AtNextWait({Ch(' ')});
    r.viewer.AskSearch();

    const int last_row = c.find_row + (c.last_line - c.needle_line);
    for (int row = 1; row <= 24; ++row) {
      const int line = c.top_line + row - 1;
      std::string expected = row > last_row ? "" : "Line " + std::to_string(line) + (line == c.needle_line ? " needle" : "");
      EXPECT_EQ(TrimRight(RowText(r.console, row)), expected) << "row " << row;
    }
    EXPECT_EQ(AttrAt(r.console, 1, c.find_row), kFindAttr);
    EXPECT_EQ(r.viewer.CurrentLine, c.current_line);
    EXPECT_EQ(TrimRight(RowText(r.console, 25)), kKeyHint);
    // The key that stopped the search must not stay behind in LastKey, where later code could take
    // it for a new command.
    EXPECT_EQ(r.tk.LastKey, KeyNone);
    EXPECT_TRUE(r.backend.ScriptDone());
  }
}

TEST_F(SearchTest, StoppingAtSlot50LeavesThePageOnTheSameLines) {
  OpenLines(NumberedWithNeedles(1000, {50}));
  Search("needle", {Ch('q')});
  // DrawPage puts the CurrentLine slot on row 24, so 63 gives 63 - 23 = 40 on row 1, the same top
  // line as the find screen had. With any other value the text would jump when the search is left.
  ASSERT_EQ(rig.viewer.CurrentLine, 63);
  rig.viewer.DrawPage();
  EXPECT_EQ(Row(1), "Line 40");
  EXPECT_EQ(Row(11), "Line 50 needle");
  EXPECT_EQ(Row(24), "Line 63");
  EXPECT_EQ(AttrAt(rig.console, 1, 11), kTextAttr);  // no highlight on the page
}

TEST_F(SearchTest, FindScreenColoursAndStatusLine) {
  OpenLines(NumberedWithNeedles(40, {15}));
  SearchUntilWaiting("needle", {});

  const std::string find = "Line 15 needle";
  EXPECT_EQ(Row(11), find);
  for (int col = 1; col <= 80; ++col) {
    const bool in_find = col <= static_cast<int>(find.size());
    EXPECT_EQ(AttrAt(rig.console, col, 11), in_find ? kFindAttr : kTextAttr) << "column " << col;
    EXPECT_EQ(AttrAt(rig.console, col, 10), kTextAttr) << "column " << col;
    EXPECT_EQ(AttrAt(rig.console, col, 12), kTextAttr) << "column " << col;
  }

  EXPECT_EQ(Row(25), "        Press [Enter] to continue search. Press any other key to cancel.");
  struct Span {
    int from, to;
    std::uint8_t attr;
  };
  // The blinking spans are the words "Enter", without its brackets, in columns 16 to 20, and "any
  // other key" in columns 49 to 61. The five spans join without a gap, so all 80 columns are
  // checked.
  for (const Span& s : std::vector<Span>{{1, 15, kBarAttr}, {16, 20, kBlinkBarAttr}, {21, 48, kBarAttr},
                                         {49, 61, kBlinkBarAttr}, {62, 80, kBarAttr}})
    for (int col = s.from; col <= s.to; ++col) EXPECT_EQ(AttrAt(rig.console, col, 25), s.attr) << "column " << col;
  EXPECT_FALSE(rig.console.CursorVisible());
}

TEST_F(SearchTest, FullWidthLinesTakeOneRowOnTheFindScreen) {
  std::vector<std::string> lines;
  for (int n = 1; n <= 40; ++n) {
    std::string line = "Line " + std::to_string(n) + (n == 12 ? " needle" : "");
    // Exactly 80 characters fill the row to its last column. If writing the last one also moved
    // the cursor down, each line would use two rows and the screen would come out double spaced.
    line.resize(80, '.');
    lines.push_back(line);
  }
  OpenLines(lines);
  Search("needle", {Ch('x')});
  for (int row = 1; row <= 24; ++row) EXPECT_EQ(Row(row), lines[static_cast<std::size_t>(row)]) << "row " << row;
  EXPECT_EQ(rig.viewer.CurrentLine, 25);
}

struct MatchCase {
  const char* name;
  std::vector<std::string> lines;
  std::string typed;
  int finds;
};

// In the sixteen-byte case the finds begin at offsets 14, 30, 46 and 62, so each straddles a
// multiple of 16, and the fifth fills offsets 76 to 79, the end of an 80-character line. The
// punctuation cases use pairs such as @ and `, which differ by the same bit as A and a but must
// not match each other.
TEST_F(SearchTest, WhatIsFound) {
  const std::vector<MatchCase> cases = {
      {"overlapping finds", {"aaa"}, "aa", 2},
      {"no word boundaries, either case", {"other", "The end"}, "the", 2},
      {"typed upper case finds lower case", {"the other"}, "THE", 2},
      {"both cases in one line, in their order", {"The other"}, "the", 2},
      {"one character wherever it stands", {"banana"}, "a", 3},
      {"a phrase across two lines", {"the quick", "brown fox"}, "quick brown", 0},
      {"a find never runs past its line", {"ab"}, "abc", 0},
      {"spaces and punctuation match themselves", {"well, then it was"}, "l, t", 1},
      {"no letter case outside a to z", {"@[`{"}, "`", 1},
      {"the console's accented capital matches only itself", {"\x87\x80\x87"}, "\x80", 1},
      {"finds across every sixteen-byte boundary and at the end of a full line",
       {std::string(14, '.') + "abcd" + std::string(12, '.') + "ABCD" + std::string(12, '.') + "aBcD" +
        std::string(12, '.') + "abcd" + std::string(10, '.') + "abcd"},
       "abcd", 5},
      {"a find that ends its line in the next sixteen bytes", {std::string(14, '.') + "abcd"}, "abcd", 1},
      {"bytes one case bit apart that are not letters", {"{ ` ^ ~", "@ [ _"}, "[", 1},
      {"the beginning alone is not a find", {"theory theorem"}, "theorx", 0},
      {"a text longer than four characters", {"theory theorem"}, "theor", 2},
      {"nothing typed", {"anything"}, "", 0},
      {"an empty chapter", {}, "x", 0},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    ViewerRig r;
    d.Write("c.txt", CrLf(c.lines));
    ASSERT_EQ(r.book.ChapterText.Open(d.File("c.txt"), true), 0);
    r.viewer.FirstShow = 0;
    r.backend.AtNextWaitText(c.typed);
    r.backend.AtNextWait({keys::kEnter});
    for (int i = 0; i < c.finds; ++i) r.backend.AtNextWait({keys::kEnter});  // go on at every find
    r.backend.AtNextWait({Ch(' ')});                                          // closes "Nothing found."
    r.viewer.AskSearch();
    // The three checks work together. With too few finds an Enter closes the last message early
    // and the script is not used up. With too many, the closing blank stops at a find instead, and
    // CurrentLine does not end one past LastLine.
    EXPECT_EQ(TripleCues(r.backend), c.finds);
    EXPECT_TRUE(r.backend.ScriptDone());
    EXPECT_EQ(r.viewer.CurrentLine, r.viewer.LastLine + 1);
  }
}

// The count of finds by the plain rule: every column whose character,
// upper-cased, is the text's first, and where the rest follows in the line.
int PlainCount(const std::vector<std::string>& lines, const std::string& typed) {
  // Only a to z change. Bytes from 0x80 up fall outside that range whether char is signed or not,
  // so accented characters stay as they are.
  auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
  std::string text;
  for (char c : typed) text += up(c);
  // Without this, an empty text would match at every column and once more at the end of each line,
  // while the search itself finds nothing for it.
  if (text.empty()) return 0;
  int count = 0;
  // The column moves on by one even after a match, so overlapping finds count: "aa" in "aaa"
  // matches at columns 0 and 1. The bound is written as a sum because line.size() - text.size()
  // would wrap round for a line shorter than the text.
  for (const std::string& line : lines)
    for (std::size_t c = 0; c + text.size() <= line.size(); ++c) {
      std::size_t k = 0;
      while (k < text.size() && up(line[c + k]) == text[k]) ++k;
      count += k == text.size();
    }
  return count;
}

TEST_F(SearchTest, FindsAgreeWithAPlainScanOnRandomText) {
  // The seed is fixed and the numbers are cut down with % instead of a library distribution, whose
  // results may differ between standard libraries. A failing round therefore comes back the same
  // everywhere.
  std::mt19937 random(20240601);
  // Few characters make matches frequent. The four signs are the direct neighbours of the letter
  // ranges, and @ with ` and [ with { are one case bit apart, so a careless upper-casing shows up
  // as a wrong count.
  const std::string alphabet = "aAbB @`[{";
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < 150; ++round) {
    std::vector<std::string> lines(1 + pick(4));
    // A line gets 0 to 80 characters, so empty and full-width lines both come up. The typed text
    // has 1 to 6, so it is never empty here.
    for (std::string& line : lines)
      for (std::size_t n = pick(81); n > 0; --n) line += alphabet[pick(alphabet.size())];
    std::string typed;
    for (std::size_t n = 1 + pick(6); n > 0; --n) typed += alphabet[pick(alphabet.size())];
    const int expected = PlainCount(lines, typed);
    SCOPED_TRACE("round " + std::to_string(round) + ", text \"" + typed + "\"");

    TempDir d;
    ViewerRig r;
    d.Write("c.txt", CrLf(lines));
    ASSERT_EQ(r.book.ChapterText.Open(d.File("c.txt"), true), 0);
    r.viewer.FirstShow = 0;
    // With the sound off there are no cues to count. The number of finds is judged by how many
    // answers the search uses up.
    r.tk.SoundOn = 0;
    r.backend.AtNextWaitText(typed);
    r.backend.AtNextWait({keys::kEnter});
    for (int i = 0; i < expected; ++i) r.backend.AtNextWait({keys::kEnter});
    r.backend.AtNextWait({Ch('x')});
    r.viewer.AskSearch();
    // Each find waits for one answer; the last key closes "Nothing found.".
    EXPECT_TRUE(r.backend.ScriptDone());
    EXPECT_EQ(TrimRight(RowText(r.console, 25)), kKeyHint);
    // One find too many would be stopped by the closing x with the script still used up, so
    // ScriptDone alone cannot notice it. The slot one past LastLine is reached when the scan has
    // run to its end.
    ASSERT_EQ(r.viewer.CurrentLine, r.viewer.LastLine + 1) << "stopped early: fewer answers were asked for";
  }
}

struct MatchHereCase {
  std::string search_text, line;
  int column;
  bool expected;
};

// Columns count from 1. In each case the column already holds the text's first letter, in one case
// or the other, so the table says nothing about calling MatchHere elsewhere. The text is assigned
// directly and must be given in upper case, since the upper-casing done for a typed text is
// bypassed.
TEST_F(SearchTest, MatchHereComparesTheRestUpperCased) {
  const std::vector<MatchHereCase> cases = {
      {"ABC", "xabc", 2, true},  {"ABC", "xAbC", 2, true},  {"ABC", "xab", 2, false},
      {"ABC", "xabd", 2, false}, {"A", "a", 1, true},        {"A\x82", "a\x82", 1, true},
      {"A\x82", "a\x90", 1, false}, {"A\x90", "a\x82", 1, false}, {"AA", "aaa", 2, true},
      {"AA", "aaa", 3, false},
  };
  for (const MatchHereCase& c : cases) {
    rig.viewer.SearchText.Assign(c.search_text);
    rig.viewer.ChapterLines[7].Assign(c.line);
    EXPECT_EQ(rig.viewer.MatchHere(7, c.column), c.expected) << c.search_text << " in " << c.line << " at " << c.column;
  }
}

// The signs ` and { stand just before a and just after z, so a range wrong by one at either end
// would change them. M was typed as a capital and must stay one.
TEST_F(SearchTest, SearchTextIsUpperCasedForAToZOnly) {
  OpenLines({"nothing here"});
  Search("a`z{Mq", {Ch(' ')});
  EXPECT_EQ(rig.viewer.SearchText, "A`Z{MQ");
}

// In "aaa" the text stands at columns 1 and 2. The one Enter answers the first find, and the
// second is the one on screen when the script runs out.
TEST_F(SearchTest, EnterGoesOnAndShowsTheSameLineAgainForAnOverlappingFind) {
  OpenLines({"one", "aaa", "three"});
  SearchUntilWaiting("aa", {keys::kEnter});
  EXPECT_EQ(TripleCues(rig.backend), 2);
  EXPECT_EQ(Row(2), "aaa");
  EXPECT_EQ(AttrAt(rig.console, 1, 2), kFindAttr);
}

TEST_F(SearchTest, AnExtendedKeyStopsAndIsUsedUpWhole) {
  OpenLines(NumberedWithNeedles(30, {5}));
  Search("needle", {keys::kDown});
  EXPECT_EQ(rig.viewer.CurrentLine, 24);
  // An arrow key reaches the program as more than one part. If just the first were read, the rest
  // would still be waiting here and the chapter would take it for another key.
  EXPECT_FALSE(rig.console.KeyWaiting());
  EXPECT_EQ(rig.tk.LastKey, KeyNone);
}

struct WaitingKeyCase {
  const char* name;
  int chapter_lines;
  std::vector<int> needles;
  InputStep with_enter;             // typed together with the Enter that ends the prompt
  std::vector<InputEvent> answers;  // one at each later wait
  int finds;
  int current_line;
};

// The scan does not look at the keyboard: a key typed with the search text
// and still waiting answers the first find, unless a refill on the way
// dropped it.
TEST_F(SearchTest, AKeyStillWaitingAnswersTheFind) {
  const std::vector<WaitingKeyCase> cases = {
      {"a key stops at the first find", 30, {5, 7}, {Ch('x')}, {}, 1, 24},
      {"Enter goes on to the next find", 30, {5, 7}, {keys::kEnter, Ch('x')}, {}, 2, 24},
      {"a refill before the find drops it", 1000, {500}, {Ch('x')}, {Ch(' ')}, 1, 213},
  };
  for (const WaitingKeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir d;
    ViewerRig r;
    d.Write("c.txt", CrLf(NumberedWithNeedles(c.chapter_lines, c.needles)));
    ASSERT_EQ(r.book.ChapterText.Open(d.File("c.txt"), true), 0);
    r.viewer.FirstShow = 0;
    r.backend.AtNextWaitText("needle");
    // The Enter and the extra keys go into one step so that they arrive together. As separate
    // steps the extra keys would come at later waits and would not be waiting when the find is
    // made.
    InputStep end = {keys::kEnter};
    end.insert(end.end(), c.with_enter.begin(), c.with_enter.end());
    r.backend.AtNextWait(end);
    for (const InputEvent& a : c.answers) r.backend.AtNextWait(a);
    r.viewer.AskSearch();
    EXPECT_TRUE(r.backend.ScriptDone());
    EXPECT_EQ(TripleCues(r.backend), c.finds);
    EXPECT_EQ(r.viewer.CurrentLine, c.current_line);
    EXPECT_FALSE(r.console.KeyWaiting());
    EXPECT_EQ(TrimRight(RowText(r.console, 25)), kKeyHint);
  }
}

TEST_F(SearchTest, ThePromptStandsOnAClearedPage) {
  OpenLines(NumberedWithNeedles(100, {}));
  rig.viewer.LoadFromStart();
  rig.viewer.CurrentLine = 60;  // the reader somewhere in the chapter
  rig.viewer.DrawPage();
  ASSERT_EQ(Row(1), "Line 37");
  // Nothing is scripted, so the first wait, the one at the prompt, throws.
  EXPECT_THROW(rig.viewer.AskSearch(), ScriptExhausted);  // waiting at the prompt

  // The question box is centred; rows outside it are blank.
  int question_row = 0;
  for (int row = 1; row <= 24; ++row) {
    const std::string text = Row(row);
    if (text.find("What are you looking for?") != std::string::npos) {
      question_row = row;
      EXPECT_NE(text.find("║           What are you looking for?           ║"), std::string::npos) << text;
    }
    EXPECT_EQ(text.find("Line "), std::string::npos) << "row " << row << ": " << text;
  }
  // This fails when the question was not seen at all, which leaves 0, and also when it is on row
  // 1. Row 1 must lie outside the box for the blank row check below to mean anything.
  ASSERT_GT(question_row, 1);
  EXPECT_NE(Row(question_row + 1).find("║                                               ║"), std::string::npos)
      << "the empty field under the question";
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(AttrAt(rig.console, 1, 1), kTextAttr);
  EXPECT_EQ(Row(25), kKeyHint);  // the reload has ended
  EXPECT_EQ(rig.viewer.MoreBefore, 0);
}

// Esc ends the typing just as Enter does, and the text typed so far is still searched for. It does
// not cancel.
TEST_F(SearchTest, EscAtThePromptStillSearches) {
  OpenLines(NumberedWithNeedles(30, {7}));
  Script("needle", keys::kEsc, {Ch('x')});
  rig.viewer.AskSearch();
  EXPECT_EQ(TripleCues(rig.backend), 1);
  EXPECT_EQ(Row(7), "Line 7 needle");
  EXPECT_EQ(AttrAt(rig.console, 1, 7), kFindAttr);
  EXPECT_TRUE(rig.backend.ScriptDone());
}

TEST_F(SearchTest, AClickDoesNotAnswerAFind) {
  OpenLines(NumberedWithNeedles(30, {3, 5}));
  Search("needle", {LeftDown(), LeftUp(), keys::kEnter, Ch('x')});
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_EQ(TripleCues(rig.backend), 2);
  EXPECT_EQ(AttrAt(rig.console, 1, 5), kFindAttr);  // stopped at the second find
  EXPECT_EQ(AttrAt(rig.console, 1, 3), kTextAttr);
}

TEST_F(SearchTest, NothingFoundScreen) {
  OpenLines(NumberedWithNeedles(30, {}));
  SearchUntilWaiting("absent", {});
  for (int row = 1; row <= 24; ++row) {
    EXPECT_EQ(Row(row), "") << "row " << row;
    // Column 80 is looked at because it shows that the clearing reached the right edge in the text
    // colour.
    EXPECT_EQ(AttrAt(rig.console, 80, row), kTextAttr) << "row " << row;
  }
  EXPECT_EQ(Row(25), kNothingFound);
  for (int col = 1; col <= 80; ++col) EXPECT_EQ(AttrAt(rig.console, col, 25), kBarAttr) << "column " << col;
  EXPECT_EQ(TripleCues(rig.backend), 0);
}

TEST_F(SearchTest, CuesAroundTheClosingWait) {
  const std::vector<ToneStep> fall = CueTones(&Toolkit::SoundFall);
  const std::vector<ToneStep> rise = CueTones(&Toolkit::SoundRise);
  OpenLines(NumberedWithNeedles(30, {}));
  SearchUntilWaiting("absent", {});
  EXPECT_EQ(rig.backend.Tones(), fall);  // before the wait: one falling cue

  TempDir d;
  ViewerRig r;
  d.Write("c.txt", CrLf(NumberedWithNeedles(30, {})));
  ASSERT_EQ(r.book.ChapterText.Open(d.File("c.txt"), true), 0);
  r.viewer.FirstShow = 0;
  r.backend.AtNextWaitText("absent");
  r.backend.AtNextWait({keys::kEnter});
  r.backend.AtNextWait({Ch(' ')});
  r.viewer.AskSearch();
  // The tones add up over the whole search. The first rig showed one fall before the wait, so the
  // second fall and the rise must come after the key.
  std::vector<ToneStep> expected = fall;
  expected.insert(expected.end(), fall.begin(), fall.end());
  expected.insert(expected.end(), rise.begin(), rise.end());
  EXPECT_EQ(r.backend.Tones(), expected);
  EXPECT_EQ(TrimRight(RowText(r.console, 25)), kKeyHint);
}

TEST_F(SearchTest, AfterNothingFoundTheLastPageIsShown) {
  OpenLines(NumberedWithNeedles(1000, {}));
  Search("absent", {Ch(' ')});
  // The scan slid the window to the chapter's end: file lines 901 to 1000.
  EXPECT_EQ(rig.viewer.LastLine, 100);
  EXPECT_EQ(rig.viewer.CurrentLine, 101);
  rig.viewer.DrawPage();
  EXPECT_EQ(rig.viewer.CurrentLine, 100);
  EXPECT_EQ(Row(1), "Line 977");
  EXPECT_EQ(Row(24), "Line 1000");
}

// Unlike a find, the closing message takes a click for an answer. Both halves must be used up:
// were the release left over, the script would not be done.
TEST_F(SearchTest, AClickEndsTheClosingWait) {
  OpenLines({"some text"});
  Search("absent", {LeftDown(), LeftUp()});
  EXPECT_TRUE(rig.backend.ScriptDone());
  EXPECT_EQ(rig.tk.LastKey, KeyNone);
  EXPECT_EQ(Row(25), kKeyHint);
}

TEST_F(SearchTest, EnterAtOnceShowsNothingFound) {
  OpenLines({"some text"});
  SearchUntilWaiting("", {});
  EXPECT_EQ(Row(1), "");
  EXPECT_EQ(Row(25), kNothingFound);
}

TEST_F(SearchTest, TheSearchStartsFromTheChapterStart) {
  OpenLines(NumberedWithNeedles(1000, {5, 800}));
  rig.viewer.LoadFromStart();
  // Slot 376 lies past 375, where reading on makes the window slide, so the refill leaves earlier
  // lines outside it and MoreBefore becomes 1.
  rig.viewer.CurrentLine = 376;
  rig.viewer.RefillForward();  // reader somewhere in the middle
  ASSERT_EQ(rig.viewer.MoreBefore, 1);
  Search("needle", {Ch('x')});
  EXPECT_EQ(rig.viewer.MoreBefore, 0);
  EXPECT_EQ(Row(5), "Line 5 needle");
}

}  // namespace
}  // namespace ph
