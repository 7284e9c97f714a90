/*
 * Checks the steps that turn raw text into display lines: splitting at line ends, converting UTF-8
 * or code page bytes into wrapped lines, and validating UTF-8. The splitter, the converter and the
 * validator take their input in pieces and carry state from one call to the next, so the same
 * bytes are cut at many places and must give the same result. A closing call (Finish, FinishParts
 * or EndLine) has to follow the last piece, because only then is an unfinished line or sequence
 * settled. The small helpers run one whole input through and return what came out, for comparison
 * with tables of cases.
 */
#include "text/plain_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace ph {
namespace {

using Lines = std::vector<std::string>;

// Feeds the text in pieces of `chunk` bytes, the last one shorter if need be. `chunk` must not be
// 0, or the loop would never advance. An empty text makes no Feed call at all, so only Finish
// runs.
Lines Split(std::string_view text, std::size_t chunk) {
  Lines lines;
  LineSplitter splitter;
  // Stores a copy of the line, so the result does not depend on how long the view stays valid.
  auto take = [&](std::string_view line) { lines.emplace_back(line); };
  for (std::size_t i = 0; i < text.size(); i += chunk) splitter.Feed(text.substr(i, chunk), take);
  splitter.Finish(take);
  return lines;
}

TEST(LineSplitter, EveryLineEndInAnyMixAndAtAnyChunkSize) {
  struct Case {
    std::string text;
    Lines lines;
  };
  // A line end closes a line rather than separating two: "a\n" is one line, not "a" and an empty
  // one, and an empty text has no lines.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"\n\n", {"", ""}},
      {"\r\r\n\n", {"", "", ""}},  // CR, CR LF, LF
      {"x\n\ry", {"x", "", "y"}},  // LF then CR: two line ends
      {"one\r\ntwo\r\n", {"one", "two"}},
  };
  for (const Case& c : cases) {
    // Size 1 parts every CR from its LF, 2 and 3 shift where the cuts fall, and 64 is longer than
    // any text here, so it goes in whole.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{64}}) {
      EXPECT_EQ(Split(c.text, chunk), c.lines) << "text " << testing::PrintToString(c.text) << " chunk " << chunk;
    }
  }
}

TEST(LineSplitter, CrAtTheEndOfAChunkAndLfAtTheStartOfTheNextMakeOneLineEnd) {
  Lines lines;
  LineSplitter splitter;
  auto take = [&](std::string_view line) { lines.emplace_back(line); };
  splitter.Feed("first\r", take);
  EXPECT_EQ(lines, Lines{"first"});  // the CR already ended it
  splitter.Feed("", take);           // an empty chunk changes nothing
  // The leading LF belongs to the CR two calls earlier. If the empty chunk had cleared that
  // memory, an empty line would appear before "second".
  splitter.Feed("\nsecond\r", take);
  splitter.Feed("third", take);
  splitter.Finish(take);
  // The extra parentheses keep the macro from taking the commas inside the braces as argument
  // separators.
  EXPECT_EQ(lines, (Lines{"first", "second", "third"}));
}

TEST(LineSplitter, PartsComeWithoutBuffering) {
  LineSplitter splitter;
  std::vector<std::pair<std::string, bool>> parts;
  auto take = [&](std::string_view part, bool ends) { parts.emplace_back(part, ends); };
  splitter.FeedParts("abc", take);
  splitter.FeedParts("def\r\ngh", take);
  splitter.FinishParts(take);
  // Text is handed on as soon as it is fed, with false while its line is still open. "gh" has no
  // line end, so FinishParts closes it with an empty part marked true, and it counts as the second
  // line.
  std::vector<std::pair<std::string, bool>> expected = {{"abc", false}, {"def", true}, {"gh", false}, {"", true}};
  EXPECT_EQ(parts, expected);
  EXPECT_EQ(splitter.Lines(), 2);
}

struct Converted {
  Lines lines;
  ConvertStats stats;
};

// With `utf8` false the source is taken as code page bytes. The stats start fresh on each call, so
// counts never add up across cases.
Converted Convert(std::string_view source, bool utf8 = true) {
  Converted c;
  ConvertLine(source, utf8, c.lines, &c.stats);
  return c;
}

TEST(ConvertLine, CharactersBecomeTheirCodePageBytesOrACloseForm) {
  struct Case {
    const char* source;
    std::string expected;
    // Both count source characters, not the bytes produced: the dash that becomes "--" counts
    // once, and with four quotes makes 5.
    int transliterated, replaced;
  };
  const Case cases[] = {
      {"plain ASCII ~", "plain ASCII ~", 0, 0},
      {"Caf\u00e9 \u00c4rger \u00df", "Caf\x82 \x8erger \xe1", 0, 0},
      {"\u2554\u2550\u2557\u2502\u2591", "\xc9\xcd\xbb\xb3\xb0", 0, 0},  // box drawing and shading
      {"a\u2014b \u201cq\u201d \u2018s\u2019", "a--b \"q\" 's'", 5, 0},
      {"5 \u20ac", "5 EUR", 1, 0},
      {"\u00a7 \u00b6 \u263a \u2302", "\x15 \x14 \x01 \x7f", 0, 0},  // glyphs in the control range
      // Bytes the reader does not show as a glyph are never produced.
      {"\u2022 \u2192 \u266a \u25cb", "o -> ? ?", 2, 2},
      {"\u0151 \u0141 \u00a9", "o L (C)", 3, 0},
      {"e\u0301 \ufeffx", "e x", 2, 0},  // a combining accent and a byte order mark are dropped
      {"\u2603 \U0001F600 \u4e2d", "? ? ?", 0, 3},
  };
  for (const Case& c : cases) {
    Converted got = Convert(c.source);
    EXPECT_EQ(got.lines, Lines{c.expected}) << c.source;
    EXPECT_EQ(got.stats.transliterated, c.transliterated) << c.source;
    EXPECT_EQ(got.stats.replaced, c.replaced) << c.source;
    EXPECT_FALSE(got.stats.wrapped);
  }
}

TEST(ConvertLine, FirstChangedHoldsTheFirstFewChangedCharacters) {
  Converted got = Convert("\u2014\u2603\u20ac\u201c\u201d\u2019\u2018");
  // Close forms and question marks share this list in source order, kept as the original
  // characters. It stops at five while the counters go on to all seven.
  EXPECT_EQ(got.stats.first_changed, "\u2014\u2603\u20ac\u201c\u201d");
  EXPECT_EQ(got.stats.transliterated + got.stats.replaced, 7);
}

TEST(ConvertLine, InvalidUtf8BecomesQuestionMarks) {
  struct Case {
    std::string source, expected;
    // One per question mark. A valid beginning that is cut short gives a single mark for all its
    // bytes, as with e2 82, while bytes that cannot begin a valid sequence give one each.
    int replaced;
  };
  // Some literals are split in two because a hex escape takes in every hex digit after it: "\xffb"
  // would be read as one escape.
  const Case cases[] = {
      {"a\xff" "b", "a?b", 1},
      {"\xc3" "x", "?x", 1},                // a sequence cut short by an ASCII byte
      {"\xc0\x80", "??", 2},                // overlong
      {"\xed\xa0\x80", "???", 3},           // a surrogate: the lead, then two stray bytes
      {"\xf4\x90\x80\x80", "????", 4},      // above U+10FFFF
      {"end\xe2\x82", "end?", 1},           // unfinished at the line's end
  };
  for (const Case& c : cases) {
    Converted got = Convert(c.source);
    EXPECT_EQ(got.lines, Lines{c.expected}) << testing::PrintToString(c.source);
    EXPECT_EQ(got.stats.replaced, c.replaced) << testing::PrintToString(c.source);
  }
}

TEST(ConvertLine, CodePageBytesStayAsTheyAre) {
  // None of these high bytes would pass as UTF-8 here, and 7f stays as a glyph, whereas in UTF-8
  // text it is dropped as DEL.
  std::string dos = "Caf\x82 \xc9\xcd\xbb \xff\x7f";
  Converted got = Convert(dos, false);
  EXPECT_EQ(got.lines, Lines{dos});
  EXPECT_EQ(got.stats.transliterated + got.stats.replaced, 0);
}

TEST(ConvertLine, TabsExpandControlsAreDroppedAndCtrlZIsCounted) {
  struct Case {
    std::string source, expected;
    // Ctrl-Z has its own count and is not among the dropped controls. It leaves the line, but the
    // text after it is still converted.
    int dropped, ctrl_z;
  };
  const Case cases[] = {
      {"a\tb", "a       b", 0, 0},
      {"12345678\tx", "12345678        x", 0, 0},
      {"\t\tx", std::string(16, ' ') + "x", 0, 0},
      {"\u00e9\tx", "\x82       x", 0, 0},  // a two-byte character is one column
      {"page\fbreak", "page\fbreak", 0, 0},
      {"a\x01\x07\x08\x1b" "b", "ab", 4, 0},
      {"a\x1a" "b", "ab", 0, 1},
      {"del\x7f \u0085", "del ", 2, 0},  // DEL and a C1 control in UTF-8 text
  };
  for (const Case& c : cases) {
    Converted got = Convert(c.source);
    EXPECT_EQ(got.lines, Lines{c.expected}) << testing::PrintToString(c.source);
    EXPECT_EQ(got.stats.dropped_controls, c.dropped) << testing::PrintToString(c.source);
    EXPECT_EQ(got.stats.ctrl_z, c.ctrl_z) << testing::PrintToString(c.source);
  }
  // Dropped bytes take no column: "ab" ends at column 2, so the tab adds 6 spaces to reach column
  // 8.
  Converted dos = Convert("a\x01\x1a" "b\t|", false);
  EXPECT_EQ(dos.lines, Lines{"ab      |"});
  EXPECT_EQ(dos.stats.dropped_controls, 1);
  EXPECT_EQ(dos.stats.ctrl_z, 1);
}

// Numbers the words so that a lost, repeated or swapped one shows when the lines are joined again.
std::string Words(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? " word" : "word") + std::to_string(i);
  return text;
}

TEST(ConvertLine, LongLinesWrapAtTheLastSpaceThatFits) {
  std::string long_line = Words(40);  // about 300 characters
  Converted got = Convert(long_line);
  ASSERT_GT(got.lines.size(), 3u);
  std::string joined;
  for (const std::string& line : got.lines) {
    EXPECT_LE(line.size(), kDisplayWidth);
    EXPECT_NE(line.back(), ' ');
    // The space at a break belongs to neither line, so one space between lines restores the
    // source.
    joined += (joined.empty() ? "" : " ") + line;
  }
  EXPECT_EQ(joined, long_line);
  EXPECT_TRUE(got.stats.wrapped);
  // Each break is at the last space that fits: the next word would not.
  for (std::size_t i = 0; i + 1 < got.lines.size(); ++i) {
    // If the line is a single word, find returns npos and substr takes all of it.
    std::string next_word = got.lines[i + 1].substr(0, got.lines[i + 1].find(' '));
    EXPECT_GT(got.lines[i].size() + 1 + next_word.size(), kDisplayWidth) << i;
  }
}

TEST(ConvertLine, WrapEdges) {
  const std::string a80(80, 'a'), b40(40, 'b');
  struct Case {
    std::string name, source;
    Lines expected;
  };
  // A break swallows exactly one space: of three spaces after column 80 two begin the next line,
  // and a tab there expands to 8 and leaves 7. A close form wraps like ordinary letters, so "EUR"
  // may be split.
  const Case cases[] = {
      {"empty", "", {""}},
      {"exactly 80", a80, {a80}},
      {"80 and a trailing space", a80 + " ", {a80}},
      {"80 and spaces then a word", a80 + "   x", {a80, "  x"}},
      {"a word of 200 is split", std::string(200, 'w'), {std::string(80, 'w'), std::string(80, 'w'), std::string(40, 'w')}},
      {"break at the only space", b40 + " " + std::string(60, 'c'), {b40, std::string(60, 'c')}},
      {"indentation is no break point", std::string(10, ' ') + std::string(90, 'd'),
       {std::string(10, ' ') + std::string(70, 'd'), std::string(20, 'd')}},
      {"a tab across column 80", std::string(80, 'e') + "\tf", {std::string(80, 'e'), "       f"}},
      {"a close form across column 80", std::string(79, 'g') + "\u20ac", {std::string(79, 'g') + "E", "UR"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Convert(c.source).lines, c.expected) << c.name;
}

TEST(LineConverter, PartsGiveTheSameLinesAsOnePiece) {
  std::string line = "Caf\u00e9 \u2014 " + Words(30) + "\t\u20ac\u2554\u2550\u2557";
  Lines whole = Convert(line).lines;
  // The cuts include both ends, which makes one part empty, and the middle of multi-byte
  // characters, whose first bytes must be held until the next Add.
  for (std::size_t cut = 0; cut <= line.size(); ++cut) {
    Lines parts;
    LineConverter converter(true);
    converter.Add(std::string_view(line).substr(0, cut), parts);
    converter.Add(std::string_view(line).substr(cut), parts);
    converter.EndLine(parts);
    ASSERT_EQ(parts, whole) << "cut at " << cut;
  }
  Lines next;
  LineConverter converter(true);
  converter.Add(line, next);
  converter.EndLine(next);
  converter.Add("second", next);  // ready for the next line, columns from 0
  converter.EndLine(next);
  EXPECT_EQ(next.back(), "second");
}

TEST(Utf8Validator, AcceptsUtf8AndRejectsEverythingElseInChunksOfAnySize) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain ASCII text that is longer than eight bytes", true},
      {"Caf\u00e9 \u2014 \u20ac \U0001F600 \U0010FFFF", true},
      {"Caf\x82", false},             // code page 437
      {"\xc0\xaf", false},            // overlong
      {"\xe0\x80\xaf", false},        // overlong
      {"\xed\xa0\x80", false},        // surrogate
      {"\xf4\x90\x80\x80", false},    // above U+10FFFF
      {"\xe2\x82", false},            // unfinished at the end
      {"\x80", false},                // a stray continuation byte
      {"abcdefgh\xe2\x82\xac", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    // A cut inside a sequence must not count as an error, since the rest may follow. Only Finish
    // can reject e2 82, when no more bytes are coming.
    for (std::size_t cut = 0; cut <= c.bytes.size(); ++cut) {
      Utf8Validator v;
      v.Feed(std::string_view(c.bytes).substr(0, cut));
      v.Feed(std::string_view(c.bytes).substr(cut));
      EXPECT_EQ(v.Finish(), c.valid) << testing::PrintToString(c.bytes) << " cut " << cut;
    }
  }
}

}  // namespace
}  // namespace ph
