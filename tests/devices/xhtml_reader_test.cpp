/*
 * Feeds small XHTML documents to the reader and checks the screen lines that come out. Most tests
 * go through Layout, which connects an XhtmlReader to a DocumentLines, feeds the markup in pieces,
 * finishes both and returns the lines collected by the callback. A table of cases pins down the
 * layout for an 80-column screen. Separate tests cover parts cut out by element ids, lines that
 * leave before their paragraph ends, and the choice of a title.
 */
#include "devices/archive/xhtml_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/cp437.h"

namespace ph {
namespace {

// The document's lines as UTF-8, fed in chunks of `chunk` bytes so that
// markup and characters are cut at every place.
std::vector<std::string> Layout(const std::string& html, std::size_t chunk = 7, std::string from = "",
                                std::string until = "") {
  // Declared before out, whose callback appends to it by reference. Lines arrive in code page 437
  // and become UTF-8, so the expected text can be written plainly.
  std::vector<std::string> lines;
  DocumentLines out([&](std::string_view line) { lines.push_back(Cp437ToUtf8(line)); });
  auto reader = XhtmlReader::Make(out, std::move(from), std::move(until));
  // EXPECT with an early return, as gtest's ASSERT macros need a function returning void.
  EXPECT_TRUE(reader) << "libxml2 not loaded";
  if (!reader) return lines;
  // The last piece may be shorter, as substr stops at the end: 16 bytes go as 7, 7 and 2. A false
  // from Feed ends the loop, yet both Finish calls still run.
  for (std::size_t i = 0; i < html.size(); i += chunk)
    if (!reader->Feed(std::string_view(html).substr(i, chunk))) break;
  // The reader finishes first because it writes into out, which must still be open for anything
  // handed over at the end.
  reader->Finish();
  out.Finish();
  return lines;
}

struct LayoutCase {
  // Becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* label;
  const char* html;
  std::vector<std::string> lines;
};

class XhtmlLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Laying out each case in 7-byte pieces and again whole shows that the lines do not depend on
// where the input was cut.
TEST_P(XhtmlLayoutTest, GivesTheLines) {
  const LayoutCase& c = GetParam();
  EXPECT_EQ(Layout(std::string("<html><body>") + c.html + "</body></html>"), c.lines);
  EXPECT_EQ(Layout(std::string("<html><body>") + c.html + "</body></html>", 4096), c.lines) << "in one chunk";
}

std::string Repeated(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

const std::string kLong =
    "Words that run on and on across the width of the screen until they must wrap at a space somewhere";

// The widths follow from 80 columns. The wrapped paragraph breaks after "at" because that makes 79
// characters and " a" would make 81; in a list item the 2-column marker moves the break one word
// earlier. "Top" is centred after (80 - 3) / 2 = 38 spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, XhtmlLayoutTest,
    ::testing::Values(
        LayoutCase{"paragraphs_one_empty_line_between", "<p>One\n  two</p><div><p>Three</p></div><p>Four</p>",
                   {"One two", "", "Three", "", "Four"}},
        LayoutCase{"line_break", "<p>a<br/>b<br/><br/>c</p>", {"a", "b", "", "c"}},
        LayoutCase{"wrapped_at_80",
                   "<p>Words that run on and on across the width of the screen until they must wrap at a space somewhere</p>",
                   {"Words that run on and on across the width of the screen until they must wrap at", "a space somewhere"}},
        LayoutCase{"headings_centred_and_underlined", "<h1>Top</h1><h2>Sub</h2><h3>Low</h3><p>x</p>",
                   {std::string(38, ' ') + "Top", std::string(38, ' ') + "═══", "", std::string(38, ' ') + "Sub",
                    std::string(38, ' ') + "───", "", std::string(38, ' ') + "Low", "", "x"}},
        LayoutCase{"lists_marked_and_indented",
                   "<ul><li>one</li><li>Words that run on and on across the width of the screen until they must wrap at a space</li></ul>"
                   "<ol><li>first</li><li>second<ul><li>inner</li></ul></li></ol>",
                   {"- one", "- Words that run on and on across the width of the screen until they must wrap",
                    "  at a space", "", "1. first", "2. second", "   - inner"}},
        LayoutCase{"quote_indented", "<p>x</p><blockquote><p>quoted</p></blockquote><p>y</p>",
                   {"x", "", "    quoted", "", "y"}},
        LayoutCase{"pre_keeps_lines_and_tabs", "<pre>a  b\n\tc\n\n</pre><p>d</p>", {"a  b", "        c", "", "", "d"}},
        LayoutCase{"table_rows_are_lines", "<table><tr><th>A</th><th>B</th></tr><tr><td>1</td><td><p>2</p></td></tr></table><p>z</p>",
                   {"A | B", "1 | 2", "", "z"}},
        LayoutCase{"rule", "<p>a</p><hr/><p>b</p>", {"a", "", std::string(20, ' ') + Repeated("─", 40), "", "b"}},
        LayoutCase{"image_alt_or_nothing", "<p>see <img src=\"x.png\" alt=\"a map\"/> and <img src=\"y.png\"/>.</p>",
                   {"see [a map] and ."}},
        LayoutCase{"links_their_text_footnote_marked",
                   "<p>Go <a href=\"x.html\">there</a>.<a href=\"#fn1\" epub:type=\"noteref\">1</a></p>"
                   "<ol><li id=\"fn1\"><p>Note.<a href=\"#r\" role=\"doc-backlink\">↩︎</a></p></li></ol>",
                   {"Go there.[1]", "", "1. Note."}},
        LayoutCase{"entities_decoded", "<p>&lt;a&gt; &amp; caf&eacute; &#8212; &#x201C;q&#x201D;</p>",
                   {"<a> & café -- \"q\""}},
        LayoutCase{"dropped_parts", "<p>seen</p><script>no()</script><style>p{}</style><p hidden=\"\">no</p>"
                                    "<div style=\"display: none\">no</div><p>also</p>",
                   {"seen", "", "also"}},
        LayoutCase{"characters_outside_the_code_page", "<p>“curly” ‘q’ – — … € ß é Ω ☺</p>",
                   {"\"curly\" 'q' - -- ... EUR ß é Ω ☺"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.label); });

// A part includes the element with the first id and stops before the one with the second; an empty
// id leaves that side open. From a to b gives four lines: the heading, its underline, an empty
// line and "one".
TEST(XhtmlReaderTest, PartRunsFromOneIdToAnother) {
  const std::string html = "<body><p>zero</p><h2 id=\"a\">A</h2><p>one</p><p id=\"b\">two</p><p>three</p></body>";
  std::vector<std::string> middle = Layout(html, 5, "a", "b");
  ASSERT_EQ(middle.size(), 4u);
  EXPECT_EQ(middle[0], std::string(39, ' ') + "A");
  EXPECT_EQ(middle[3], "one");
  EXPECT_EQ(Layout(html, 5, "b", ""), (std::vector<std::string>{"two", "", "three"}));
  EXPECT_EQ(Layout(html, 5, "", "a"), (std::vector<std::string>{"zero"}));
}

// A paragraph far longer than any buffer: its lines leave before it ends.
// (The parser hands text over when markup follows it, so the words here
// come between elements, as in any real paragraph of that size.)
TEST(XhtmlReaderTest, LinesOfALongParagraphLeaveAsTheyAreMade) {
  std::size_t lines_before_end = 0;
  DocumentLines out([&](std::string_view) { ++lines_before_end; });
  auto reader = XhtmlReader::Make(out, "", "");
  ASSERT_TRUE(reader);
  reader->Feed("<html><body><p>");
  for (int i = 0; i < 2000; ++i) reader->Feed(kLong + " <i>x</i> ");
  // Each round adds 100 characters of text, so 2000 rounds make about 2,500 lines of 80. The check
  // comes before the closing tag is fed, and its lower bound leaves room for text still held back.
  EXPECT_GT(lines_before_end, 2000u);
  reader->Feed("</p></body></html>");
  reader->Finish();
}

// A heading wins over the title element although it comes later, runs of white space shrink to one
// space, and a document with neither gives an empty string.
TEST(XhtmlTitleTest, FirstHeadingElseTitle) {
  struct Case {
    const char* html;
    const char* title;
  };
  for (const Case& c : {Case{"<html><head><title>T  t</title></head><body><p>x</p><h2>The\n head</h2></body></html>", "The head"},
                        Case{"<html><head><title> Only  title </title></head><body><p>x</p></body></html>", "Only title"},
                        Case{"<html><body><p>nothing</p></body></html>", ""}}) {
    auto title = XhtmlTitle::Make();
    ASSERT_TRUE(title);
    title->Feed(c.html);
    EXPECT_EQ(title->Finish(), c.title) << c.html;
  }
}

}  // namespace
}  // namespace ph
