/*
 * Builds small EPUB books on disk, loads them through EpubBook and checks titles, chapter names,
 * chapter text and failure reasons. EpubRig holds a tree of member files, which a test may change
 * before Pack zips it as it then stands and Load opens the result. ChapterText and Names turn what
 * the book gives from CP437 back to UTF-8, so that tests compare plain literals. Other books come
 * from pandoc, and the last tests call the layout, href and package functions directly on values
 * in memory. The shell commands need zip and pandoc on the path.
 */
#include "devices/archive/epub_book.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "support/test_support.h"

namespace ph::epub {
namespace {

using test::TempDir;

// The full-path attribute leads to the package file, so it must equal the member name under which
// EpubRig stores kPackage.
constexpr const char* kContainer =
    "<?xml version=\"1.0\"?>\n"
    "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
    "<rootfiles><rootfile full-path=\"OEBPS/content.opf\" media-type=\"application/oebps-package+xml\"/>"
    "</rootfiles></container>\n";

// An EPUB 2 with an NCX only: "Opening" and "Middle" are anchors in one
// file, "Deep" a nested entry inside "Middle", "Ending" a second file.
constexpr const char* kPackage =
    "<?xml version=\"1.0\"?>\n"
    "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"2.0\" unique-identifier=\"id\">\n"
    "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
    "<dc:title>Two  in\n One</dc:title><dc:creator>A. Author</dc:creator><dc:creator>B. Writer</dc:creator>\n"
    "<dc:publisher>Old Press</dc:publisher><dc:date>1999-03-04</dc:date><dc:identifier id=\"id\">x</dc:identifier>\n"
    "<dc:language>en</dc:language>\n"
    "</metadata>\n"
    "<manifest><item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
    "<item id=\"t\" href=\"text/one%5Ffile.xhtml\" media-type=\"application/xhtml+xml\"/>\n"
    "<item id=\"m\" href=\"text/more.xhtml\" media-type=\"application/xhtml+xml\"/></manifest>\n"
    "<spine toc=\"ncx\"><itemref idref=\"t\"/><itemref idref=\"m\"/></spine></package>\n";

// The sources are relative to OEBPS/toc.ncx, so "text/one%5Ffile.xhtml#two" means the anchor "two"
// in OEBPS/text/one_file.xhtml. "Ending" has no fragment and so starts at the top of its file.
constexpr const char* kNcx =
    "<?xml version=\"1.0\"?>\n"
    "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
    "<head><meta name=\"dtb:uid\" content=\"x\"/></head><docTitle><text>Two in One</text></docTitle><navMap>\n"
    "<navPoint id=\"a\"><navLabel><text>Opening</text></navLabel><content src=\"text/one%5Ffile.xhtml#one\"/></navPoint>\n"
    "<navPoint id=\"b\"><navLabel><text>Middle</text></navLabel><content src=\"text/one%5Ffile.xhtml#two\"/>\n"
    "  <navPoint id=\"c\"><navLabel><text>Deep</text></navLabel><content src=\"text/one%5Ffile.xhtml#deep\"/></navPoint>\n"
    "</navPoint>\n"
    "<navPoint id=\"d\"><navLabel><text>Ending</text></navLabel><content src=\"text/more.xhtml\"/></navPoint>\n"
    "</navMap></ncx>\n";

// The anchor "one" sits on the first element of the body, so no text comes before the first
// chapter. The style rule and the two character references are there for the text checks: the
// first must not show, the others must come out decoded.
constexpr const char* kOneFile =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>T</title><style type=\"text/css\">p { color: red }</style></head>\n"
    "<body><h1 id=\"one\">Opening</h1><p>First words.</p>\n"
    "<div id=\"two\"><h2>Middle</h2><p>Second words &amp; more&#160;here.</p>\n"
    "<p id=\"deep\">Deep words.</p></div></body></html>\n";

// No heading and a title that differs from the text: if the title leaked into the chapter, the
// exact comparison with "Last words." would fail.
constexpr const char* kMore =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\"><head><title>More</title></head>\n"
    "<body><p>Last words.</p></body></html>\n";

// An EPUB built in a private directory and zipped as an EPUB is: the
// mimetype first and stored.
struct EpubRig {
  // Must stay declared before temp, whose initializer calls dir.File; members are initialized in
  // the order of their declaration.
  TempDir dir;
  // The working directory given to EpubBook::Load. It lies beside "tree", not in it, so nothing
  // put there can end up in the zip.
  std::string temp = dir.File("tmp");

  // Lays down the whole valid book; a test then spoils or replaces single members. The names must
  // agree with the paths inside the XML constants.
  EpubRig() {
    std::filesystem::create_directories(temp);
    Put("mimetype", "application/epub+zip");
    Put("META-INF/container.xml", kContainer);
    Put("OEBPS/content.opf", kPackage);
    Put("OEBPS/toc.ncx", kNcx);
    // Stored with a plain underscore, while the manifest and the NCX write it as %5F, so the book
    // finds this file only if it unescapes hrefs.
    Put("OEBPS/text/one_file.xhtml", kOneFile);
    Put("OEBPS/text/more.xhtml", kMore);
  }
  // Adds a member or replaces one the constructor wrote. It changes only the tree on disk, so a
  // zip packed earlier does not see it.
  void Put(const std::string& name, const std::string& bytes) const { dir.Write("tree/" + name, bytes); }
  // A name that is not in the tree is passed over without an error, since filesystem::remove
  // merely returns false; the spelling must match the one given to Put.
  void Remove(const std::string& name) const { std::filesystem::remove(dir.File("tree/" + name)); }
  std::string Pack() const {
    std::string path = dir.File("book.epub");
    // zip updates an archive that already exists, so an old one would keep members that were
    // removed from the tree since.
    std::filesystem::remove(path);
    // The first call stores mimetype without compression (-0) as the first member; the second adds
    // the rest and leaves mimetype out, so that it is not replaced by a compressed copy. The cd
    // makes the member names relative to the tree, and -X drops extra file attributes.
    std::string command = "cd '" + dir.File("tree") + "' && zip -q -X0 '" + path +
                          "' mimetype && zip -q -X -r9 '" + path + "' . -x mimetype";
    // EXPECT and not ASSERT, because ASSERT returns without a value and so works only in void
    // functions.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return path;
  }
  // Packs anew at each call, so edits to the tree since the last load take effect, and changes
  // made by hand to the zip are lost.
  std::unique_ptr<EpubBook> Load(std::string& reason) const { return EpubBook::Load(Pack(), temp, reason); }
  // For tests that expect the book to load. A failure is recorded here with its reason but does
  // not end the test, so the caller still asserts the pointer before using it.
  std::unique_ptr<EpubBook> Load() const {
    std::string reason;
    auto book = Load(reason);
    EXPECT_TRUE(book) << reason;
    return book;
  }
};

// Every line of chapter `index`, as UTF-8, each ended by "\n".
std::string ChapterText(EpubBook& book, std::size_t index) {
  // The line loop ends at Eof, and the error is looked at only afterwards, so that a read that
  // broke off is not taken for a short chapter.
  TextFile file;
  EXPECT_EQ(book.Open(file, book.Chapters().at(index).file, true), 0);
  std::string text;
  PString<80> line;
  // The guard ends the loop after two million lines, so a reader that never reports the end fails
  // a comparison instead of hanging the test run.
  for (int guard = 0; !file.Eof() && guard < 2000000; ++guard) {
    file.ReadLine(line);
    text += Cp437ToUtf8(line.View()) + "\n";
  }
  EXPECT_EQ(file.Error(), 0);
  return text;
}

// In menu order, so one comparison covers the number, the order and the names of the chapters.
std::vector<std::string> Names(const EpubBook& book) {
  std::vector<std::string> names;
  for (const auto& chapter : book.Chapters()) names.push_back(Cp437ToUtf8(chapter.name));
  return names;
}

TEST(EpubBookTest, NcxAnchorsInOneFileSplitItsText) {
  EpubRig rig;
  auto book = rig.Load();
  ASSERT_TRUE(book);
  // Each title line is derived: the run of blanks and the line break in "Two  in\n One" shrink to
  // single spaces, the two creators are joined by a comma, and of the date 1999-03-04 only the
  // year follows the publisher.
  EXPECT_EQ(book->Titles(), (std::vector<std::string>{"Two in One", "A. Author, B. Writer", "Old Press, 1999"}));
  // Nothing stands before the first anchor, so no leading chapter; the
  // nested "Deep" stays inside "Middle".
  EXPECT_EQ(Names(*book), (std::vector<std::string>{"Opening", "Middle", "Ending"}));
  std::string opening = ChapterText(*book, 0), middle = ChapterText(*book, 1), ending = ChapterText(*book, 2);
  EXPECT_NE(opening.find("First words."), std::string::npos) << opening;
  // "Second" stands after the anchor "two" in the same file, so finding it here would mean that
  // the chapter ran past its end.
  EXPECT_EQ(opening.find("Second"), std::string::npos) << opening;
  // The reference &#160; is a no-break space, which CP437 has as a character of its own, so it
  // comes back as U+00A0 and not as a plain space.
  EXPECT_NE(middle.find("Second words & more\u00A0here."), std::string::npos) << middle;
  EXPECT_NE(middle.find("Deep words."), std::string::npos) << middle;
  EXPECT_EQ(middle.find("First"), std::string::npos) << middle;
  // Equality instead of a search: the chapter is this one line, with no title and no empty line
  // around it.
  EXPECT_EQ(ending, "Last words.\n");
  EXPECT_EQ((opening + middle).find("color"), std::string::npos) << "style text shown";
}

// The fixture is a real EPUB 2: the validator finds nothing in it.
TEST(EpubBookTest, HandWrittenFixturePassesTheValidator) {
  const char* jar = "/usr/share/java/epubcheck.jar";
  if (!std::filesystem::exists(jar)) GTEST_SKIP() << "epubcheck is not installed";
  EpubRig rig;
  std::string report = rig.dir.File("check.txt");
  // The options cap the heap at 256 MB, the metaspace at 96 MB and the code cache at 32 MB, which
  // bounds the memory the validator takes. Its two output streams go to the report file, which
  // serves as the failure message.
  std::string command = std::string("java -Xmx256m -XX:+UseSerialGC -XX:ReservedCodeCacheSize=32m ") +
                        "-XX:MaxMetaspaceSize=96m -XX:CompressedClassSpaceSize=32m -jar " + jar + " '" + rig.Pack() +
                        "' >'" + report + "' 2>&1";
  int status = std::system(command.c_str());
  std::ifstream in(report);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(status, 0) << text;
  // The summary line is checked besides the exit status, so that a mere warning fails the test
  // too.
  EXPECT_NE(text.find("0 fatals / 0 errors / 0 warnings"), std::string::npos) << text;
}

// The replaced file has text before the anchor "one", while the NCX still begins at that anchor.
// The dedication belongs to no entry and must become chapter 0, which moves "Opening" to index 1.
TEST(EpubBookTest, TextBeforeTheFirstEntryIsAChapterOfItsOwn) {
  EpubRig rig;
  rig.Put("OEBPS/text/one_file.xhtml",
          "<html><body><p>A dedication.</p><h1 id=\"one\">Opening</h1><p>First words.</p>"
          "<div id=\"two\"><p>Second.</p></div></body></html>");
  auto book = rig.Load();
  ASSERT_TRUE(book);
  // The three top-level NCX entries and the leading chapter.
  ASSERT_EQ(book->Chapters().size(), 4u);
  EXPECT_EQ(ChapterText(*book, 0), "A dedication.\n");
  EXPECT_EQ(ChapterText(*book, 1).find("A dedication"), std::string::npos);
}

// Each fault of the whole book is one line for the reader; a fault of one
// chapter leaves the book readable and fails that chapter's open.
struct FaultCase {
  // Becomes the end of the test's name, where gtest takes only letters, digits and underscores,
  // and it must be unique among the cases.
  const char* label;
  const char* member;  // changed, or removed when `bytes` is null
  const char* bytes;
  const char* reason;  // the whole book fails with this; null: it loads
};

// Adds nothing to the fixture; TEST_P needs a class of its own to carry the parameter.
class EpubFaultTest : public ::testing::TestWithParam<FaultCase> {};

// Every case starts from the valid book of a new EpubRig and changes one member, so the outcome
// comes from that change alone.
TEST_P(EpubFaultTest, IsToldAsItShouldBe) {
  const FaultCase& c = GetParam();
  EpubRig rig;
  if (c.bytes == nullptr) {
    rig.Remove(c.member);
  } else {
    // Also adds a member the valid book lacks, as the META-INF/encryption.xml cases do.
    rig.Put(c.member, c.bytes);
  }
  std::string reason;
  auto book = rig.Load(reason);
  if (c.reason != nullptr) {
    EXPECT_FALSE(book);
    // A search for a part of the reason, so the table need not repeat the XML parser's own wording
    // after "malformed: line".
    EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
    EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  } else {
    ASSERT_TRUE(book) << reason;
  }
}

// The two encryption cases differ in the algorithm and the file it covers: AES on a chapter
// refuses the book, while the IDPF font algorithm on a font leaves the text readable, so the book
// loads. The lambda names each test by its label, as in
// Faults/EpubFaultTest.IsToldAsItShouldBe/no_container.
INSTANTIATE_TEST_SUITE_P(
    Faults, EpubFaultTest,
    ::testing::Values(
        FaultCase{"no_container", "META-INF/container.xml", nullptr, "no META-INF/container.xml"},
        FaultCase{"container_malformed", "META-INF/container.xml", "<container><rootfiles>", "container.xml is malformed: line"},
        FaultCase{"package_missing", "OEBPS/content.opf", nullptr, "the package file OEBPS/content.opf is missing"},
        FaultCase{"package_malformed", "OEBPS/content.opf", "<package><metadata></package>",
                  "the package file OEBPS/content.opf is malformed: line 1"},
        FaultCase{"spine_names_no_item", "OEBPS/content.opf",
                  "<package><manifest/><spine><itemref idref=\"x\"/></spine></package>", "manifest lacks"},
        FaultCase{"encrypted", "META-INF/encryption.xml",
                  "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                  "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                  "<enc:EncryptionMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#aes128-cbc\"/>"
                  "<enc:CipherData><enc:CipherReference URI=\"OEBPS/text/one%5Ffile.xhtml\"/></enc:CipherData>"
                  "</enc:EncryptedData></encryption>",
                  "this EPUB is encrypted (DRM) and cannot be read"},
        FaultCase{"fonts_obfuscated_only", "META-INF/encryption.xml",
                  "<encryption xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\" "
                  "xmlns:enc=\"http://www.w3.org/2001/04/xmlenc#\"><enc:EncryptedData>"
                  "<enc:EncryptionMethod Algorithm=\"http://www.idpf.org/2008/embedding\"/>"
                  "<enc:CipherData><enc:CipherReference URI=\"OEBPS/font.otf\"/></enc:CipherData>"
                  "</enc:EncryptedData></encryption>",
                  nullptr}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.label); });

TEST(EpubBookTest, DescriptionOverTheLimitIsRefused) {
  EpubRig rig;
  // The XML comment alone holds kDescriptionLimit bytes, so with the package around it the file is
  // over the limit. It leaves the XML well formed, which makes the size the only ground for
  // refusal.
  std::string huge = std::string(kPackage).insert(std::string(kPackage).find("<metadata"),
                                                   "<!--" + std::string(EpubBook::kDescriptionLimit, 'x') + "-->");
  rig.Put("OEBPS/content.opf", huge);
  std::string reason;
  EXPECT_FALSE(rig.Load(reason));
  EXPECT_NE(reason.find("OEBPS/content.opf is larger than 16 MiB"), std::string::npos) << reason;
}

// Spoils the compressed bytes of `member` in the zip at `path`.
void Damage(const std::string& path, const std::string& member) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses round the first argument are needed: without them this line would
  // declare a function named zip.
  std::string zip((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::size_t name = zip.find(member);  // in its local header first
  // In a helper, ASSERT ends only the helper; the calling test goes on with an undamaged zip, but
  // is already marked as failed.
  ASSERT_NE(name, std::string::npos) << member;
  // In a zip's local header the two bytes just before the name hold the length of the extra field,
  // low byte first: 09 00 means 9. The shift binds tighter than the bitwise or, so only the second
  // byte is moved up. The casts through unsigned char keep bytes from 0x80 on from turning
  // negative.
  const auto extra = static_cast<std::size_t>(static_cast<unsigned char>(zip[name - 2])) |
                     static_cast<std::size_t>(static_cast<unsigned char>(zip[name - 1])) << 8;
  // A local header ends with the name and then the extra field; the member's data follows at once.
  const std::size_t data = name + member.size() + extra;
  // Inverts bytes in place, so the zip keeps its length and the offsets in its central directory
  // still hold.
  for (std::size_t k = 2; k < 40; ++k) zip[data + k] = static_cast<char>(~zip[data + k]);
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // caller loads it.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << zip;
}

// The files that describe the book, whatever their size and state, are
// read as they were before they were kept from the first pass: a large one
// in full, a damaged one told, a damaged one the book does not need left.
TEST(EpubBookTest, DescriptionFilesOfAnySizeOrStateAreReadOrTold) {
  EpubRig rig;
  // 3 << 20 is 3 MiB of padding, well under the 16 MiB limit. The manifest and the spine come
  // after it, so the right chapters appear only if the package was read past the padding.
  std::string large = std::string(kPackage).insert(std::string(kPackage).find("<metadata"),
                                                    "<!--" + std::string(3 << 20, 'x') + "-->");
  rig.Put("OEBPS/content.opf", large);
  auto book = rig.Load();
  ASSERT_TRUE(book);
  EXPECT_EQ(Names(*book), (std::vector<std::string>{"Opening", "Middle", "Ending"}));

  // A new rig, since the first one's tree still holds the padded package.
  EpubRig damaged;
  std::string reason;
  // Packed by hand and loaded through EpubBook::Load: the rig's own Load would pack the tree again
  // and so undo the damage.
  std::string path = damaged.Pack();
  Damage(path, "OEBPS/content.opf");
  EXPECT_FALSE(EpubBook::Load(path, damaged.temp, reason));
  EXPECT_NE(reason.find("the package file OEBPS/content.opf cannot be read"), std::string::npos) << reason;

  EpubRig unneeded;
  // An optional member that neither the container nor the package names, so its damage must not
  // keep the book from loading.
  unneeded.Put("META-INF/metadata.xml", "<metadata>" + std::string(4000, 'm') + "</metadata>");
  path = unneeded.Pack();
  Damage(path, "META-INF/metadata.xml");
  book = EpubBook::Load(path, unneeded.temp, reason);
  ASSERT_TRUE(book) << reason;
  EXPECT_EQ(ChapterText(*book, 2), "Last words.\n");
}

// The NCX still names the missing file, so the chapter stays in the list and the fault shows only
// when it is opened, as the errno value ENOENT.
TEST(EpubBookTest, MissingSpineDocumentFailsOnlyItsChapter) {
  EpubRig rig;
  rig.Remove("OEBPS/text/more.xhtml");
  auto book = rig.Load();
  ASSERT_TRUE(book);
  ASSERT_EQ(book->Chapters().size(), 3u);
  TextFile file;
  EXPECT_EQ(book->Open(file, book->Chapters()[2].file, true), ENOENT);
  EXPECT_NE(ChapterText(*book, 0).find("First words."), std::string::npos);
}

TEST(EpubBookTest, MalformedXhtmlGivesWhatCanBeParsed) {
  EpubRig rig;
  // The b and i elements are never closed, the end tags of div and span match nothing, and the
  // file stops inside a paragraph. All the words are still expected, with one empty line between
  // paragraphs.
  rig.Put("OEBPS/text/more.xhtml", "<html><body><p>Kept <b>bold <i>text</p><p>and after</div></span><p>the end");
  auto book = rig.Load();
  ASSERT_TRUE(book);
  EXPECT_EQ(ChapterText(*book, 2), "Kept bold text\n\nand after\n\nthe end\n");
}

// No table of contents at all: a chapter per spine document, named by its
// first heading, else its title.
TEST(EpubBookTest, WithoutContentsTheSpineNamesTheChapters) {
  EpubRig rig;
  // The manifest goes on naming the NCX; only the file is gone.
  rig.Remove("OEBPS/toc.ncx");
  // Has no heading, so the name must come from the title, with its two spaces made one. The first
  // file is named by its h1, and its h2 "Middle" makes no chapter of its own.
  rig.Put("OEBPS/text/more.xhtml", "<html><head><title>The  Last</title></head><body><p>x</p></body></html>");
  auto book = rig.Load();
  ASSERT_TRUE(book);
  EXPECT_EQ(Names(*book), (std::vector<std::string>{"Opening", "The Last"}));
}

// A long chapter: the first lines come without the rest; counting to the
// end gives every line, and reading on from a mark gives the line after it.
TEST(EpubBookTest, HugeChapterStreamsAndCountsToItsEnd) {
  EpubRig rig;
  std::string body = "<html><body>";
  constexpr int kParagraphs = 200000;  // about 20 MB
  for (int i = 0; i < kParagraphs; ++i)
    body += "<p>Paragraph " + std::to_string(i) + " with words enough to make a line of some length here.</p>\n";
  rig.Put("OEBPS/text/more.xhtml", body + "</body></html>");
  auto book = rig.Load();
  ASSERT_TRUE(book);
  TextFile file;
  ASSERT_EQ(book->Open(file, book->Chapters()[2].file, true), 0);
  PString<80> line;
  file.ReadLine(line);
  EXPECT_EQ(line.Str(), "Paragraph 0 with words enough to make a line of some length here.");
  std::vector<std::uint64_t> marks = {0};  // marks[k]: where line k * 1000 + 1 starts
  std::int64_t lines = file.SkipToEnd(1, 1000, marks);
  // 200000 paragraphs with 199999 empty lines between them are 399999 lines. One was read above,
  // so SkipToEnd is to return the 399998 that followed it.
  EXPECT_EQ(lines + 1, 2 * kParagraphs - 1);  // an empty line between paragraphs
  // Ends the test before marks[100] is read from a vector that is too short.
  ASSERT_GE(marks.size(), 200u);
  file.Seek(marks[100]);  // line 100001 is paragraph 50000
  file.ReadLine(line);
  EXPECT_EQ(line.Str(), "Paragraph 50000 with words enough to make a line of some length here.");
}

}  // namespace
}  // namespace ph::epub

namespace ph::epub {
namespace {

// An EPUB 3 as pandoc makes it from Markdown.
std::string Pandoc(const TempDir& dir, const std::string& markdown) {
  dir.Write("book.md", markdown);
  std::string epub = dir.File("pandoc.epub");
  // The messages of pandoc join the test's own output, so a failed conversion shows its cause
  // beside the command.
  std::string command = "pandoc '" + dir.File("book.md") + "' -o '" + epub + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return epub;
}

TEST(EpubPandocTest, BookReadsWithItsGlyphsAndNoMarkup) {
  TempDir dir;
  std::string epub = Pandoc(dir,
                            "---\ntitle: The Café Book\nauthor: [Zoë Writer, Ann Other]\nlang: en\n---\n\n"
                            "# First Chapter\n\nSome “curly” text — an em dash, café and naïve.[^1]\n\n"
                            "- one\n- two\n\n> A quoted passage.\n\n| Name | Value |\n|------|-------|\n| a | 1 |\n\n"
                            "## A section\n\nMore.\n\n# Second Chapter\n\nHello again.\n\n[^1]: The note.\n");
  std::string reason;
  auto book = EpubBook::Load(epub, dir.Path(), reason);
  ASSERT_TRUE(book) << reason;
  EXPECT_EQ(Cp437ToUtf8(book->Titles()[0]), "The Café Book");
  EXPECT_EQ(Cp437ToUtf8(book->Titles()[1]), "Zoë Writer, Ann Other");
  // The title page before the toc's first entry stays reachable.
  EXPECT_EQ(Names(*book), (std::vector<std::string>{"The Café Book", "First Chapter", "Second Chapter"}));
  std::string first = ChapterText(*book, 1);
  // The expected pieces show the conversion rules: é and ï exist in CP437 and stay, while the two
  // curly quotes and the em dash are spelled in ASCII, which makes the three losses counted below.
  // The note mark becomes [1], a quoted passage is indented by four spaces, and table cells are
  // joined by a bar.
  for (const char* expected : {"First Chapter\n", "Some \"curly\" text -- an em dash, café and naïve.[1]\n", "- one\n- two\n",
                               "\n    A quoted passage.\n", "Name | Value\na | 1\n", "A section\n", "1. The note.\n"})
    EXPECT_NE(first.find(expected), std::string::npos) << expected << " in:\n" << first;
  // The source text has no '<' of its own, so one here would be markup that was not removed.
  EXPECT_EQ(first.find('<'), std::string::npos) << first;
  EXPECT_EQ(first.find("Hello again"), std::string::npos);
  EXPECT_NE(ChapterText(*book, 2).find("Hello again."), std::string::npos);
  // The conversion's losses are told: the curly quotes and the em dash.
  EXPECT_EQ(book->ChapterLosses(1).transliterated, 3);
}

// More top-level entries than the menu holds: consecutive ones are joined
// into 45, each named after its first, and no text is lost or doubled.
TEST(EpubPandocTest, SixtyChaptersAreJoinedIntoFortyFive) {
  TempDir dir;
  std::string markdown = "---\ntitle: Many\n---\n\n";
  for (int i = 1; i <= 60; ++i) markdown += "# Chapter " + std::to_string(i) + "\n\nBody " + std::to_string(i) + " end.\n\n";
  std::string reason;
  auto book = EpubBook::Load(Pandoc(dir, markdown), dir.Path(), reason);
  ASSERT_TRUE(book) << reason;
  // Sixty headings and the title page are 61 targets; 16 groups of two and 29 of one make the 45.
  ASSERT_EQ(book->Chapters().size(), 45u);
  EXPECT_EQ(Names(*book).front(), "Many");  // the title page leads the first group
  std::string all;
  for (std::size_t i = 0; i < 45; ++i) all += ChapterText(*book, i);
  std::size_t at = 0;
  for (int i = 1; i <= 60; ++i) {
    // The closing " end." keeps "Body 1" from also matching in "Body 10".
    std::string body = "Body " + std::to_string(i) + " end.";
    // The search starts where the last body was found, so the bodies must also come in their
    // order. The second search, from one place further on, finds a doubled one.
    std::size_t found = all.find(body, at);
    ASSERT_NE(found, std::string::npos) << body;
    EXPECT_EQ(all.find(body, found + 1), std::string::npos) << body << " twice";
    at = found;
  }
  // 61 targets in 45 groups: sizes 1 and 2, named after their first.
  for (const std::string& name : Names(*book)) EXPECT_TRUE(name == "Many" || name.rfind("Chapter ", 0) == 0) << name;
}

TEST(EpubLayoutTest, GroupsAreEvenAndPartsRunToTheNextTarget) {
  std::vector<std::string> spine = {"a.xhtml", "b.xhtml", "c.xhtml"};
  // No entry names a.xhtml, so its text becomes the leading chapter "Start". The last entry points
  // at a file outside the spine and must be dropped, which leaves three entries and four chapters.
  std::vector<TocEntry> entries = {{"B1", "b.xhtml", ""}, {"B2", "b.xhtml", "x"}, {"C", "c.xhtml", ""},
                                   {"elsewhere", "z.xhtml", ""}};
  auto chapters = LayOutChapters(spine, entries, "Start", 45);
  ASSERT_EQ(chapters.size(), 4u);
  EXPECT_TRUE(chapters[0].leading);
  // Writes a part as path[from,until]. An empty from means the start of the file and an empty
  // until its end, so "b.xhtml[,x]" runs from the top to the anchor x.
  auto parts = [](const ChapterLayout& c) {
    std::string s;
    for (const Part& p : c.parts) s += p.path + "[" + p.from + "," + p.until + "]";
    return s;
  };
  EXPECT_EQ(parts(chapters[0]), "a.xhtml[,]");
  EXPECT_EQ(parts(chapters[1]), "b.xhtml[,x]");
  EXPECT_EQ(parts(chapters[2]), "b.xhtml[x,]");
  EXPECT_EQ(parts(chapters[3]), "c.xhtml[,]");
  // The same four chapters with room for two: they are joined in pairs, and each pair takes the
  // name of its first.
  auto joined = LayOutChapters(spine, entries, "Start", 2);
  ASSERT_EQ(joined.size(), 2u);
  EXPECT_EQ(joined[0].name, "Start");
  EXPECT_TRUE(joined[0].named_as_leading) << "joined, it still starts with the text before B1";
  // With an entry at the very start of the spine no text is left over, so no chapter is marked as
  // leading. The chapters in joined were laid out before this insertion and are not changed by it.
  entries.insert(entries.begin(), {"A", "a.xhtml", ""});
  auto from_start = LayOutChapters(spine, entries, "Start", 45);
  EXPECT_EQ(from_start[0].name, "A");
  EXPECT_FALSE(from_start[0].leading || from_start[0].named_as_leading);
  EXPECT_EQ(parts(joined[0]), "a.xhtml[,]b.xhtml[,x]");
  EXPECT_EQ(joined[1].name, "B2");
  EXPECT_EQ(parts(joined[1]), "b.xhtml[x,]c.xhtml[,]");
}

// Hrefs are relative to the file that holds them, percent-escaped, and
// may step out of folders but never out of the zip.
TEST(EpubHrefTest, ResolvesAgainstItsFile) {
  struct Case {
    const char* href;
    const char* path;
    const char* fragment;
  };
  // The cases fix the order of the steps: the fragment is split off and a query dropped, and
  // escapes are decoded before dots are resolved, so "a%2F..%2Fc.xhtml" becomes "a/../c.xhtml" and
  // then OEBPS/c.xhtml. A leading slash means the root of the zip, and a bare fragment means the
  // holding file itself. Climbing above the root, or a web address, gives two empty strings.
  const Case cases[] = {
      {"text/ch1.xhtml", "OEBPS/text/ch1.xhtml", ""},
      {"ch%201.xhtml#a%20b", "OEBPS/ch 1.xhtml", "a b"},
      {"./text/../ch2.xhtml", "OEBPS/ch2.xhtml", ""},
      {"../top.xhtml?x=1#t", "top.xhtml", "t"},
      {"/root/r.xhtml", "root/r.xhtml", ""},
      {"a//b.xhtml", "OEBPS/a/b.xhtml", ""},
      {"a%2F..%2Fc.xhtml", "OEBPS/c.xhtml", ""},
      {"#here", "OEBPS/p.opf", "here"},
      {"../../out.xhtml", "", ""},
      {"http://example.com/x.xhtml", "", ""},
  };
  for (const Case& c : cases) {
    // Filled beforehand, so that a ResolveHref that leaves an output untouched is caught, above
    // all where both must come back empty.
    std::string path = "stale", fragment = "stale";
    ResolveHref("OEBPS/p.opf", c.href, path, fragment);
    EXPECT_EQ(path, c.path) << c.href;
    EXPECT_EQ(fragment, c.fragment) << c.href;
  }
}

// The files that describe a book, read node by node: entities and CDATA
// in text, '&' in attributes, empty elements, a namespaced attribute, and a
// package file far longer than one chunk of the parser.
TEST(EpubPackageTest, ReadsWhatTheFilesSay) {
  // Three thousand items, to make the package longer than one parser chunk, so some names and
  // attributes may be cut at a chunk's end and must be joined again.
  std::string items, refs;
  for (int i = 0; i < 3000; ++i) {
    items += "<item id=\"c" + std::to_string(i) + "\" href=\"text/c" + std::to_string(i) +
             ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
    refs += "<itemref idref=\"c" + std::to_string(i) + "\"/>";
  }
  // The title mixes an entity with CDATA, the first creator is empty and must be left out, and the
  // second has blanks to trim and shrink. The word nav is one of two in properties, and its href
  // needs both the XML entity and the percent escapes decoded to give "Tom & Jerry.xhtml".
  const std::string opf =
      "<?xml version=\"1.0\"?>\n<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\">"
      "<metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>Salt &amp; <![CDATA[<Pepper>]]>"
      "</dc:title><dc:creator/><dc:creator> A.  N. Other </dc:creator></metadata><manifest>"
      "<item id=\"nav\" href=\"Tom%20&amp;%20Jerry.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"scripted nav\"/>\n" +
      items + "</manifest><spine>" + refs + "</spine></package>\n";
  Package package;
  std::string error;
  ASSERT_TRUE(ReadPackage(opf, "OPS/p.opf", package, error)) << error;
  EXPECT_EQ(package.title, "Salt & <Pepper>");
  EXPECT_EQ(package.creators, (std::vector<std::string>{"A. N. Other"}));
  EXPECT_EQ(package.nav_path, "OPS/Tom & Jerry.xhtml");
  ASSERT_EQ(package.spine.size(), 3000u);
  // The last of the spine, which shows that no item was lost or moved on the way.
  EXPECT_EQ(package.spine[2999], "OPS/text/c2999.xhtml");

  // Only the nav of type toc counts, not the landmarks before it. Its empty li gives no entry,
  // "Deep" is nested and stays out, and "Two" has only a span for its name, so it takes the link
  // of its first child.
  const std::string nav =
      "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\"><body>"
      "<nav epub:type=\"landmarks\"><ol><li><a href=\"wrong.xhtml\">Wrong</a></li></ol></nav>"
      "<nav epub:type=\"toc\"><ol><li/><li><a href=\"a.xhtml#x&amp;y\">One &amp; <em>only</em></a>"
      "<ol><li><a href=\"deep.xhtml\">Deep</a></li></ol></li>"
      "<li><span>Two</span><ol><li><a href=\"b.xhtml\">B</a></li></ol></li></ol></nav></body></html>";
  std::vector<TocEntry> entries;
  ASSERT_TRUE(ReadNavigation(nav, "OPS/nav.xhtml", entries));
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "One & only");
  EXPECT_EQ(entries[0].path, "OPS/a.xhtml");
  EXPECT_EQ(entries[0].fragment, "x&y");
  EXPECT_EQ(entries[1].name, "Two");
  EXPECT_EQ(entries[1].path, "OPS/b.xhtml") << "an entry without a link goes to its first child's";

  EXPECT_FALSE(ReadPackage("<package><metadata></package>", "p.opf", package, error));
  // rfind with position 0 can match only at the start, so this checks that the error begins with
  // the line number.
  EXPECT_EQ(error.rfind("line 1: ", 0), 0u) << error;
}

}  // namespace
}  // namespace ph::epub
