/*
 * Exports small books to a web site or an EPUB and checks what lands on disk, what is printed and
 * what stays behind after a failure. The export tests write a book directory with WriteBook, run
 * Publish on it through Export, then read the output back, undoing the markup with Between and
 * Unescaped so that it can be compared with the expected glyphs. Other tests check the parts in
 * memory: the ZIP writer, the markup conversion, the metadata and stamp, and the menu screen. The
 * PublishRefusal tests share a fixture that makes a fresh, readable book for each test, so a
 * refusal there comes from the output path or from a second book made to fail.
 */
#include "booktools/publish.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <sstream>

#include "booktools/book_files.h"
#include "booktools/epub_book.h"
#include "booktools/markup_text.h"
#include "booktools/menu_screen.h"
#include "booktools/zip_writer.h"
#include "core/box_glyphs.h"
#include "core/cp437.h"

namespace ph::booktools {
namespace {

using test::Files;

// The input for WriteBook. The titles may number fewer than three, since WriteBook fills them up,
// and the default is used only when a test sets none.
struct Book {
  std::vector<std::string> titles = {"The Title", "by A. Author", ""};
  std::vector<std::pair<std::string, std::string>> chapters;  // name, bytes of its file
};

std::string WriteBook(const Files& files, const std::string& dir, const Book& book) {
  std::vector<std::string> lines = book.titles;
  // A test may give one title only; without the empty lines added here every later line would move
  // up and be read as something else.
  lines.resize(3);
  lines.insert(lines.end(), {"sound on", "left"});
  // Unused name lines are written empty rather than left out, to keep the file names at their
  // fixed place. A book of more than 45 chapters would lose the extra names here but still list
  // their files.
  for (std::size_t i = 0; i < 45; ++i) lines.push_back(i < book.chapters.size() ? book.chapters[i].first : "");
  for (std::size_t i = 0; i < book.chapters.size(); ++i) {
    const std::string file = "CH" + std::to_string(i + 1) + ".TXT";
    lines.push_back(file);
    files.Write(dir + "/" + file, book.chapters[i].second);
  }
  files.Write(dir + "/BOOK.CFG", ph::test::CrLf(lines));
  return files.Path(dir);
}

// What one export gave back. The tests expect status 0 for success, 1 when reading the book or
// writing the output fails part way, and 2 when the request is refused, as for an output that is
// in the way or an EPUB without chapters.
struct Outcome {
  int status;
  std::string out, err;
};

// Runs Publish in this process with string streams in place of the terminal, so that messages can
// be compared exactly. The directory goes in twice: as the source that is read and as the
// request's book.
Outcome Export(PublishRequest::Format format, const std::string& book_dir, const std::string& out, bool force = false) {
  PublishRequest request;
  request.format = format;
  request.out = out;
  request.book = book_dir;
  request.force = force;
  DirectoryBookSource source(book_dir);
  std::ostringstream out_text, err_text;
  const int status = Publish(request, source, out_text, err_text);
  return {status, out_text.str(), err_text.str()};
}

constexpr auto kHtml = PublishRequest::Format::kHtml;
constexpr auto kEpub = PublishRequest::Format::kEpub;

// The text between `open` and the next `close`.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
  const std::size_t start = text.find(open);
  // The marker returned for a missing opening makes the caller's comparison fail with the reason
  // in its output, rather than with an empty string.
  if (start == std::string::npos) return "<" + open + " missing>";
  const std::size_t from = start + open.size();
  // If `close` is missing, find gives npos and the count becomes huge; substr cuts it to what is
  // there, so the result runs to the end of the text.
  return text.substr(from, text.find(close, from) - from);
}

// Markup text back to its characters; fails the test on anything that is
// not one of the four references or a character that needs none.
std::string Unescaped(const std::string& markup) {
  static const std::pair<const char*, char> kReferences[] = {{"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string text;
  // One pass, each reference consumed whole, so nothing is decoded twice: "&amp;lt;" becomes
  // "&lt;" and not "<". That matters because a chapter line in these tests holds the characters
  // "&amp;" themselves.
  for (std::size_t i = 0; i < markup.size();) {
    EXPECT_TRUE(markup[i] != '<' && markup[i] != '>' && markup[i] != '"') << "raw markup at " << i;
    if (markup[i] != '&') {
      text.push_back(markup[i++]);
      continue;
    }
    bool known = false;
    for (const auto& [reference, c] : kReferences) {
      if (markup.compare(i, std::strlen(reference), reference) == 0) {
        text.push_back(c);
        i += std::strlen(reference);
        known = true;
        break;
      }
    }
    EXPECT_TRUE(known) << "a bare & at " << i;
    // Steps over a bare & after the failure is recorded; without this the loop would stay at the
    // same place for ever.
    if (!known) ++i;
  }
  return text;
}

// Puts `end` after every line, the last one included. Text that has no line end after its last
// line needs one added before it is compared with this.
std::string JoinedUtf8(const std::vector<std::string>& cp437_lines, const char* end) {
  std::string text;
  for (const std::string& line : cp437_lines) text += Cp437ToUtf8(line) + end;
  return text;
}

// Every byte a chapter can hold (a CR ends a line and a Ctrl-Z the text),
// markup's own characters among them, and the reader's line rules: an LF
// without a CR is a character, a line shows its first 80 characters, a
// Ctrl-Z ends the text.
struct ChapterBytes {
  // The raw bytes given to WriteBook; they hold more than `shown` does, namely the cut tail of the
  // long line and the text after the Ctrl-Z.
  std::string file;
  std::vector<std::string> shown;  // code page 437, as the reader shows them
};

ChapterBytes EveryByte() {
  ChapterBytes c;
  c.shown.push_back("");  // the first line empty, as chapters often start
  // Gathers the 254 byte values other than CR and Ctrl-Z. Cut into pieces of 60 they make four
  // full lines and one of 14, all below the 80 characters where a line is cut.
  std::string all;
  for (int b = 0; b < 256; ++b)
    if (b != '\r' && b != 26) all.push_back(static_cast<char>(b));
  for (std::size_t i = 0; i < all.size(); i += 60) c.shown.push_back(all.substr(i, 60));
  // Holds all four characters that need a reference, and text that already looks like one, so
  // escaping must turn its "&amp;" into "&amp;amp;".
  c.shown.push_back("<script>alert(\"&amp;\")</script>");
  c.shown.push_back(std::string(80, 'x'));
  c.shown.push_back("");
  // The line of 80 x's is picked out by its content and goes into the file with seven characters
  // more, which must not show up in the output.
  for (const std::string& line : c.shown) c.file += (line == std::string(80, 'x') ? line + "cut off" : line) + "\r\n";
  // The literal is split in two because a hex escape takes every hex digit that follows: the "a"
  // and "f" of "after" would otherwise become part of the \x1a.
  c.file += "\x1a" "after the end\r\n";
  return c;
}

TEST(PublishHtml, WritesTheSiteWithEveryByteOfAChapterAsItsGlyph) {
  Files files;
  const ChapterBytes bytes = EveryByte();
  // The title needs escaping in the index page, and two chapters are the fewest that give the
  // first page a next link to check while it has no previous one.
  const std::string book = WriteBook(files, "book", {{"T & <1>", "", "third"}, {{"Bytes", bytes.file}, {"Second", "b\r\n"}}});
  const Outcome run = Export(kHtml, book, files.Path("site"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "wrote " + files.Path("site") + ": 2 chapters; open " + files.Path("site") + "/index.html in a web browser\n");
  EXPECT_EQ(files.List("site"), (std::set<std::string>{"index.html", "style.css", "keys.js", "chapter-01.html", "chapter-02.html"}));

  // The pattern below takes in the line end after <pre>, so the chapter's own empty first line
  // must still be there as a second line end.
  const std::string page = files.Read("site/chapter-01.html");
  // An HTML parser drops the line end that follows <pre>.
  EXPECT_EQ(Unescaped(Between(page, "<pre id=\"text\" class=\"f15 b1\">\n", "</pre>")), JoinedUtf8(bytes.shown, "\n"));
  EXPECT_NE(page.find("<html lang=\"en\">"), std::string::npos);
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<h1 class=\"sr\">Bytes</h1>"), std::string::npos);
  EXPECT_NE(page.find("<a href=\"chapter-02.html\" rel=\"next\">"), std::string::npos);
  EXPECT_EQ(page.find("rel=\"prev\""), std::string::npos);

  const std::string index = files.Read("site/index.html");
  EXPECT_NE(index.find("<title>T &amp; &lt;1&gt;</title>"), std::string::npos);
  // Only the link to the first chapter is expected with the bar class, as the menu opens with its
  // bar on the first entry; the link to the second has no class.
  EXPECT_NE(index.find("<a href=\"chapter-01.html\" class=\"bar\">"), std::string::npos);
  EXPECT_NE(index.find("<a href=\"chapter-02.html\">"), std::string::npos);
  EXPECT_NE(index.find("<nav class=\"screen\" aria-label=\"Chapters\">"), std::string::npos);
}

TEST(PublishEpub, KeepsTheChapterLinesInUnicodeAndTheMimetypeFirstAndStored) {
  Files files;
  const ChapterBytes bytes = EveryByte();
  const std::string book = WriteBook(files, "book", {{"Title"}, {{"Bytes", bytes.file}}});
  const Outcome run = Export(kEpub, book, files.Path("book.epub"));
  ASSERT_EQ(run.status, 0) << run.err;
  // The offsets below are those of a ZIP local file header: the method at 8, the name length at
  // 26, the extra field length at 28 and the name at 30. With a name of 8 and no extra field the
  // data starts at 38, so the name and the 20 characters of the media type stand together as 28
  // bytes.
  const std::string epub = files.Read("book.epub");
  // Readers recognise an EPUB by these bytes at these places.
  EXPECT_EQ(epub.substr(0, 4), "PK\x03\x04");
  EXPECT_EQ(epub.substr(8, 2), std::string(2, '\0')) << "mimetype is not stored";
  EXPECT_EQ(epub.substr(26, 4), std::string("\x08\0\0\0", 4)) << "a name of 8 and no extra field";
  EXPECT_EQ(epub.substr(30, 28), "mimetypeapplication/epub+zip");
  // Searching the raw archive finds the chapter only because its member is stored and not
  // compressed. The last line has no line end before </pre>, hence the one added in the
  // comparison.
  std::string chapter = Between(epub, "<pre>", "</pre>");
  EXPECT_EQ(Unescaped(chapter) + "\n", JoinedUtf8(bytes.shown, "\n"));
}

TEST(ZipWriter, WritesStoredMembersWithTheirCrcInEachHeaderAndTheDirectory) {
  EXPECT_EQ(Crc32(0, "123456789"), 0xCBF43926u);  // the check value of CRC-32
  // Feeding the first result back in must give the same value as one call, since a member's data
  // may arrive in several pieces.
  EXPECT_EQ(Crc32(Crc32(0, "1234"), "56789"), 0xCBF43926u);

  // An archive held in a string. Overwrite replaces as many bytes as it is given, so a header
  // filled in later leaves the length and all later offsets as they were.
  struct StringSink final : ZipSink {
    std::string bytes;
    void Add(std::string_view b) override { bytes.append(b); }
    std::uint64_t Offset() const override { return bytes.size(); }
    void Overwrite(std::uint64_t offset, std::string_view b) override { bytes.replace(offset, b.size(), b); }
  } sink;
  ZipWriter zip(sink, 0x1234, 0x5678);
  zip.BeginMember("a.txt");
  // The data comes in two pieces so that the CRC and the sizes in the header must cover both.
  zip.Add("1234");
  zip.Add("56789");
  zip.EndMember();
  zip.BeginMember("empty");
  zip.EndMember();
  zip.Finish();

  // Reads four bytes, lowest first, as ZIP stores its numbers. The casts to unsigned char keep
  // bytes from 0x80 up from being sign-extended, and the top byte is widened to 32 bits unsigned
  // before its shift so that it never reaches the sign bit of an int.
  auto u32 = [&](std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(sink.bytes[at]) |
                                      static_cast<unsigned char>(sink.bytes[at + 1]) << 8 |
                                      static_cast<unsigned char>(sink.bytes[at + 2]) << 16 |
                                      static_cast<std::uint32_t>(static_cast<unsigned char>(sink.bytes[at + 3])) << 24);
  };
  EXPECT_EQ(u32(14), 0xCBF43926u) << "local header CRC";
  EXPECT_EQ(u32(18), 9u);
  EXPECT_EQ(u32(22), 9u);
  EXPECT_EQ(sink.bytes.substr(30, 14), "a.txt123456789");
  // The first member takes a header of 30 bytes, a name of 5 and data of 9, so the second starts
  // at 44. It is empty, so its CRC is 0.
  const std::size_t second = 30 + 5 + 9;
  EXPECT_EQ(u32(second), 0x04034b50u);
  EXPECT_EQ(u32(second + 14), 0u);
  // The end record is 22 bytes long when the archive has no comment, so it is found by counting
  // back from the end.
  const std::size_t end = sink.bytes.size() - 22;
  EXPECT_EQ(u32(end), 0x06054b50u);
  EXPECT_EQ(sink.bytes[end + 10], 2) << "two members";
  const std::size_t directory = u32(end + 16);
  // The empty member adds only its header and its name of 5: 44 + 30 + 5 = 79, where the central
  // directory must begin.
  EXPECT_EQ(directory, second + 30 + 5);
  EXPECT_EQ(u32(directory), 0x02014b50u);
  EXPECT_EQ(u32(directory + 16), 0xCBF43926u) << "central directory CRC";
  EXPECT_EQ(u32(directory + 42), 0u) << "first member's offset";
}

TEST(MarkupText, GivesEveryByteItsScreenGlyphAndQuotesMarkup) {
  const MarkupText markup;
  // Control bytes stand for their screen glyphs here, so 0x0a gives a character and not a line
  // end. NUL becomes a plain space, while 0xFF becomes a no-break space.
  const std::pair<std::string, std::string> cases[] = {
      {"A", "A"},          {"&", "&amp;"},       {"<", "&lt;"},        {">", "&gt;"},   {"\"", "&quot;"},
      {std::string(1, '\0'), " "}, {"\x01", "\u263a"}, {"\x0a", "\u25d9"}, {"\xc9\xcd\xbb", "\u2554\u2550\u2557"},
      {"\x7f", "\u2302"},  {"\xff", "\u00a0"},  {"a<b>&c", "a&lt;b&gt;&amp;c"},
  };
  for (const auto& [cp437, expected] : cases) EXPECT_EQ(markup.Of(cp437), expected) << testing::PrintToString(cp437);
}

TEST(PublishedBook, MetadataComesFromTheTitleLines) {
  struct Case {
    std::array<std::string, 3> titles;
    std::string title, author, description;
  };
  // The first title line that is not blank is the title, even if it reads like an author line.
  // After it, a line of "by" or "written by" in any case followed by a name gives the author, and
  // what remains is trimmed and joined with " / ". A "by" with no name after it stays in the
  // description, and a book with no titles at all is called "Book".
  const Case cases[] = {
      {{"   PageHaven   ", "  A guide  ", "Choose"}, "PageHaven", "", "A guide / Choose"},
      {{"Moby Dick", "by Herman Melville", "1851"}, "Moby Dick", "Herman Melville", "1851"},
      {{"", "Written By  Ann", "Title? no: author first"}, "Written By  Ann", "", "Title? no: author first"},
      {{"", "Caf\x82", "WRITTEN BY Bob"}, "Caf\u00e9", "Bob", ""},
      {{"", "", ""}, "Book", "", ""},
      {{"X", "by", "by "}, "X", "", "by / by"},
  };
  for (const Case& c : cases) {
    PublishedBook book;
    book.titles = c.titles;
    const EpubMetadata meta = MetadataFromTitles(book);
    EXPECT_EQ(meta.title, c.title) << c.titles[0] << "|" << c.titles[1];
    EXPECT_EQ(meta.author, c.author) << c.titles[1];
    EXPECT_EQ(meta.description, c.description) << c.titles[1];
  }
}

TEST(PublishedBook, AStampNamesTheBookAndItsTime) {
  PublishedBook a;
  a.titles = {"A", "", ""};
  a.chapters = {{"One", "ONE.TXT"}};
  PublishedBook b = a;
  b.chapters[0].name = "Two";
  const EpubStamp first = StampFor(a, 0);
  // The identifier must depend on the book and not on the time, so that exporting the same book
  // again gives the same one; changing one chapter name must change it.
  EXPECT_EQ(first.identifier, StampFor(a, 1e9).identifier);
  EXPECT_NE(first.identifier, StampFor(b, 0).identifier);
  // A UUID in text form has 36 characters: 32 hex digits and 4 hyphens.
  EXPECT_EQ(first.identifier.size(), std::string("urn:uuid:").size() + 36);
  EXPECT_EQ(first.modified, "1970-01-01T00:00:00Z");
  const EpubStamp later = StampFor(a, 1798893600);  // 2027-01-02 12:40:00 UTC
  EXPECT_EQ(later.modified, "2027-01-02T12:40:00Z");
  // A DOS date counts years from 1980 in the bits from 9 up, with the month from bit 5 and the day
  // below: 2027 gives 47. The time has hours from bit 11, minutes from bit 5 and seconds halved
  // below, which are 0 here.
  EXPECT_EQ(later.dos_date, (47 << 9) | (1 << 5) | 2);
  EXPECT_EQ(later.dos_time, (12 << 11) | (40 << 5));
}

TEST(PublishedBook, TitlesArePaddedToOneWidthAndCut) {
  Files files;
  const std::string long_title(90, 'L');
  // The first name is empty though its file CH1.TXT is listed, which sets the names and the files
  // one step apart.
  const std::string dir = WriteBook(files, "book", {{"ab", long_title, ""}, {{"", "x"}, {"Only", "y\r\n"}}});
  DirectoryBookSource source(dir);
  const PublishedBook book = ReadPublishedBook(source, dir);
  // Padded to the 76 characters read, as the reader pads them, then cut to
  // the 75 that the title box shows.
  EXPECT_EQ(book.titles[0], std::string(37, ' ') + "ab" + std::string(36, ' '));
  EXPECT_EQ(book.titles[1], std::string(75, 'L'));
  EXPECT_EQ(book.titles[2], std::string(75, ' '));
  ASSERT_EQ(book.chapters.size(), 1u) << "an empty name line is skipped";
  EXPECT_EQ(book.chapters[0].name, "Only");
  EXPECT_EQ(book.chapters[0].file, "CH1.TXT") << "files follow the names that were read";
}

TEST(MenuScreen, DrawsTheTitleBoxAndTheMenuWithEachEntryBelongingToItsChapter) {
  PublishedBook book;
  book.titles = {"  Title  ", "Sub title", "         "};
  for (int i = 1; i <= 14; ++i) book.chapters.push_back({"Chapter " + std::to_string(i), ""});
  const MenuScreen screen(book);  // 15 entries: two columns of 8 rows
  const ColourScheme& s = kDefaultColours;
  // Title box: width 9, left 38 - 4 = 34, frame rows 2 to 6, shadow below and right.
  EXPECT_EQ(screen.At(34, 2).glyph, kFrameTopLeft);
  EXPECT_EQ(screen.At(34, 2).attribute, CellAttribute::Of(s.FrameFore, s.BoxBack));
  // The frame is four cells wider than the text, for a border and a blank on each side: columns 34
  // to 46 for a title of 9.
  EXPECT_EQ(screen.At(46, 6).glyph, kFrameBottomRight);
  EXPECT_EQ(screen.At(47, 7).attribute.Back(), s.ShadowBack);
  EXPECT_EQ(screen.At(34, 7).attribute.Back(), s.TextBack) << "the shadow starts a column to the right";
  // Menu: width 10 ("Chapter 10"), left 37 - 10 = 27, top 9; columns of 12 cells and a separator.
  EXPECT_EQ(screen.At(27, 9).glyph, kFrameTopLeft);
  EXPECT_EQ(screen.At(27 + 13, 9).glyph, kColumnSeparatorTop);
  EXPECT_EQ(screen.At(27 + 13, 18).glyph, kColumnSeparatorBottom);
  // Entries run down the first column and then the second: chapter 8 is on row 17, and chapter 9
  // is back on row 10 at column 42. Every cell of an entry's text must carry its chapter's number,
  // counted from 1, also where the name is shorter than the column.
  for (int i = 1; i <= 14; ++i) {
    const int column = i <= 8 ? 29 : 42;
    const int row = 9 + (i <= 8 ? i : i - 8);
    std::string text;
    for (int c = column; c < column + 10; ++c) {
      text.push_back(static_cast<char>(screen.At(c, row).glyph));
      EXPECT_EQ(screen.At(c, row).chapter, i);
    }
    EXPECT_EQ(Trimmed(text), book.chapters[static_cast<std::size_t>(i - 1)].name);
    EXPECT_EQ(screen.At(column - 1, row).chapter, i) << "the bar's first cell";
  }
  EXPECT_EQ(screen.At(42, 16).glyph, 'Q') << "QUIT ends the second column";
  // Chapter numbers start at 1, which leaves 0 for cells that belong to no chapter, QUIT among
  // them.
  EXPECT_EQ(screen.At(42, 16).chapter, 0);
  EXPECT_EQ(screen.At(29, 10).attribute, CellAttribute::Of(s.BarFore, s.BarBack)) << "the bar on the first entry";
  EXPECT_EQ(screen.At(29, 11).attribute, CellAttribute::Of(s.BoxFore, s.BoxBack));
}

class PublishRefusal : public testing::Test {
 protected:
  // Runs before each test, so "book" is among the names in every listing of the top directory
  // below.
  void SetUp() override { book_ = WriteBook(files_, "book", {{"Title"}, {{"One", "one\r\n"}, {"Two", "two\r\n"}}}); }
  Files files_;
  std::string book_;
};

TEST_F(PublishRefusal, AnOutputThatCannotTakeItIsRefusedAndLeftAsItWas) {
  files_.Write("full/keep.txt", "mine");
  files_.Write("a-file", "mine");
  files_.Write("old.epub", "old");
  struct Case {
    PublishRequest::Format format;
    std::string out, message;
  };
  const Case cases[] = {
      {kHtml, "full", ": is not empty; give --force to write the site into it anyway"},
      {kHtml, "a-file", ": exists and is not a directory"},
      {kEpub, "old.epub", ": exists; give --force to replace it"},
      {kEpub, "full", ": is a directory"},
      {kEpub, "missing/x.epub", ": No such file or directory"},
      {kEpub, "a-file/x.epub", ": is not a directory"},
  };
  for (const Case& c : cases) {
    const Outcome run = Export(c.format, book_, files_.Path(c.out));
    EXPECT_EQ(run.status, 2) << c.out;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A single line end means that each refusal is one line, with no second message after it.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  }
  EXPECT_EQ(files_.List("full"), std::set<std::string>{"keep.txt"});
  EXPECT_EQ(files_.Read("old.epub"), "old");
  EXPECT_EQ(files_.Read("a-file"), "mine");
}

TEST_F(PublishRefusal, ForceWritesBesideOtherFilesAndReplacesAnEpub) {
  files_.Write("full/keep.txt", "mine");
  files_.Write("old.epub", "old");
  EXPECT_EQ(Export(kHtml, book_, files_.Path("full"), true).status, 0);
  EXPECT_EQ(files_.Read("full/keep.txt"), "mine");
  EXPECT_TRUE(files_.Exists("full/chapter-02.html"));
  EXPECT_EQ(Export(kEpub, book_, files_.Path("old.epub"), true).status, 0);
  // The name of the first ZIP member starts at byte 30, so this tells a new archive from the old
  // three bytes.
  EXPECT_EQ(files_.Read("old.epub").substr(30, 8), "mimetype");
  EXPECT_EQ(files_.List(""), (std::set<std::string>{"book", "full", "old.epub"})) << "no temporary file left";
}

TEST_F(PublishRefusal, ABookThatCannotBeReadLeavesNothingBehind) {
  // Writing a file and removing it again leaves an empty directory behind, an output that is
  // accepted without --force.
  files_.Write("empty/.keep", "");
  std::filesystem::remove(files_.Path("empty/.keep"));
  const std::string broken = WriteBook(files_, "broken", {{"Title"}, {{"One", "one\r\n"}, {"Gone", "x"}}});
  // The first chapter can still be read, so the export fails only at the second, and anything made
  // for the first must be gone afterwards.
  std::filesystem::remove(broken + "/CH2.TXT");
  const std::string no_config = files_.Path("no-config");
  std::filesystem::create_directories(no_config);
  struct Case {
    std::string book, message;
  };
  const Case cases[] = {{broken, broken + ": CH2.TXT: No such file or directory; nothing written"},
                        {no_config, no_config + ": BOOK.CFG: No such file or directory; nothing written"}};
  for (const Case& c : cases) {
    // Covers a directory the export would have to create, one that was there already and a single
    // file. The first and last must not exist afterwards, while the second must remain and be
    // empty.
    for (const auto& [format, out] : {std::pair{kHtml, "site"}, std::pair{kHtml, "empty"}, std::pair{kEpub, "b.epub"}}) {
      const Outcome run = Export(format, c.book, files_.Path(out));
      EXPECT_EQ(run.status, 1) << out;
      EXPECT_EQ(run.err, "pagehaven: " + c.message + "\n");
    }
  }
  EXPECT_EQ(files_.List(""), (std::set<std::string>{"book", "broken", "empty", "no-config"}));
  EXPECT_TRUE(files_.List("empty").empty());
}

TEST_F(PublishRefusal, AFullDiskLeavesNothingBehind) {
  std::string big;
  // 2000 lines of 72 bytes make 144,000 bytes, well over the limit of 65,536 set below. The book
  // is written before the limit is lowered, as it could not be written under it.
  for (int i = 0; i < 2000; ++i) big += std::string(70, 'b') + "\r\n";
  const std::string book = WriteBook(files_, "big", {{"Title"}, {{"Big", big}}});
  std::filesystem::create_directories(files_.Path("there"));
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered; a process may raise that again up to its hard limit without
  // privileges, so the saved value can be put back. A write past the limit fails with EFBIG, "File
  // too large", but the system also sends SIGXFSZ, which ends the process by default, so the
  // export reports a status only while that signal is ignored or handled.
  small.rlim_cur = 64 * 1024;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // All three exports run before any result is checked, so the limit is lifted again first and
  // cannot affect the test's own output or a later test.
  const Outcome runs[] = {Export(kHtml, book, files_.Path("site")), Export(kHtml, book, files_.Path("there")),
                          Export(kEpub, book, files_.Path("b.epub"))};
  ::setrlimit(RLIMIT_FSIZE, &saved);
  for (const Outcome& run : runs) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("File too large; nothing written"), std::string::npos) << run.err;
  }
  EXPECT_EQ(files_.List(""), (std::set<std::string>{"big", "book", "there"}));
  EXPECT_TRUE(files_.List("there").empty());
}

TEST_F(PublishRefusal, AnEpubNeedsAChapter) {
  // With no chapters the config holds 45 empty name lines and no file names. The EPUB is refused
  // as a request, with status 2, before any output exists.
  const std::string empty = WriteBook(files_, "none", {{"Title"}, {}});
  const Outcome run = Export(kEpub, empty, files_.Path("n.epub"));
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("the book has no chapters"), std::string::npos) << run.err;
  EXPECT_FALSE(files_.Exists("n.epub"));
  EXPECT_EQ(Export(kHtml, empty, files_.Path("site")).status, 0) << "a menu of QUIT alone is still a page";
}

}  // namespace
}  // namespace ph::booktools
