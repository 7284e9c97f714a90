/*
 * Runs --make-book on inputs written to a scratch directory and reads back the book, the messages
 * and the exit status. Request fills in the directory and the inputs, single tests add options,
 * and CrLfLines splits the written files while checking their line ends. The first tests follow
 * the text from input to chapter and BOOK.CFG, including what is reported as lost. The later ones
 * cover refusals, --force, a write that fails part-way, file modes and temporary files left by an
 * earlier run.
 */
#include "booktools/make_book.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "booktools/book_files.h"

namespace ph::booktools {
namespace {

using test::CrLf;
using test::Files;
using test::SplitLines;

// All other options keep their defaults, so a test sees no titles and no force unless it sets
// them.
MakeBookRequest Request(const std::string& dir, std::vector<std::string> files) {
  MakeBookRequest request;
  request.dir = dir;
  request.files = std::move(files);
  return request;
}

// Keeps blank lines: "a", CR LF, CR LF gives "a" and "". Empty text gives no lines, and text after
// the last CR LF fails the test.
std::vector<std::string> CrLfLines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find("\r\n", start);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF in " << testing::PrintToString(text);
    // Without this break, end + 2 would wrap round to 1 and the loop would start over without end.
    if (end == std::string::npos) break;
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A directory of ordinary files as an author would have them.
std::vector<std::string> OrdinaryFiles(const Files& files) {
  // The long line is 299 characters with spaces at 50 and 150. The 99 letters between them do not
  // fit in 80 columns, so wrapping at spaces is not enough and a word has to be cut.
  std::vector<std::string> paths = {
      files.Write("src/cafe.txt", "# Caf\u00e9 \u2014 \u201cquoted\u201d \u2018s\u2019, 5 \u20ac\n\n"
                                  "\u2554\u2550\u2550\u2557\n\u2551ok\u2551\n\u255a\u2550\u2550\u255d\n"),
      files.Write("src/dos-ends.txt", "Windows line ends\r\nsecond\r\n"),
      files.Write("src/tabs.txt", "Tabs\n\tindented\ta\tb\n"),
      files.Write("src/long.txt", "Long\n" + std::string(299, 'x').replace(50, 1, " ").replace(150, 1, " ") + "\n"),
      files.Write("src/empty.txt", ""),
  };
  // Fills the list up to the limit. Five files come before, so the rest are chapter-5 to
  // chapter-44, 40 files whose names start alike.
  for (int i = static_cast<int>(paths.size()); i < kMaxChapters; ++i) {
    paths.push_back(files.Write("src/chapter-" + std::to_string(i) + ".md", "Chapter " + std::to_string(i) + "\ntext\n"));
  }
  return paths;
}

TEST(MakeBook, OrdinaryFilesMakeABookThatCheckFindsNothingIn) {
  Files files;
  std::vector<std::string> inputs = OrdinaryFiles(files);
  std::string dir = files.Path("book");
  // The only options are the directory and the files, so the values of BOOK.CFG checked below are
  // the defaults.
  test::Run run = test::RunMakeBook(Request(dir, inputs));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "wrote " + dir + ": 45 chapters; open it with: pagehaven " + dir + "\n");

  test::Run check = test::RunCheck(dir);
  EXPECT_EQ(check.out, dir + ": 45 chapters, 0 errors, 0 warnings\n");
  EXPECT_EQ(check.status, 0);

  std::vector<std::string> config = CrLfLines(files.Read("book/BOOK.CFG"));
  // Five lines of titles and settings, 45 names and 45 file names. The chapter at index i has its
  // name at 5 + i and its file at 50 + i, so chapter-5 is found at 10 and 55.
  ASSERT_EQ(config.size(), 5u + 45u + 45u);
  EXPECT_EQ(config[0], "book");  // the title defaults to DIR's name
  EXPECT_EQ(config[3], "sound on");
  EXPECT_EQ(config[4], "left");
  // The leading "# " is left out of the name, é becomes the single byte 82, and characters that
  // code page 437 lacks get a close form, such as "EUR" for the euro sign.
  EXPECT_EQ(config[5], "Caf\x82 -- \"quoted\" 's', 5 EUR");
  EXPECT_EQ(config[9], "empty");  // an empty file is named after its file
  EXPECT_EQ(config[10], "Chapter 5");
  EXPECT_EQ(config[50], "CAFE.TXT");
  EXPECT_EQ(config[54], "EMPTY.TXT");
  // The base name is cut to eight characters with its number. That number counts the clashing
  // names, not the chapters: chapter-5 is the first, and chapter-44 is the 40th, where two digits
  // cost one more letter.
  EXPECT_EQ(config[55], "CHAPTE~1.TXT");
  EXPECT_EQ(config[94], "CHAPT~40.TXT");

  // The chapter keeps the "# " that its name lost, and each box-drawing character becomes one
  // byte.
  EXPECT_EQ(CrLfLines(files.Read("book/CAFE.TXT")),
            (std::vector<std::string>{"# Caf\x82 -- \"quoted\" 's', 5 EUR", "", "\xc9\xcd\xcd\xbb", "\xbaok\xba",
                                      "\xc8\xcd\xcd\xbc"}));
  // Line ends that are CR LF already are not doubled.
  EXPECT_EQ(files.Read("book/DOS-ENDS.TXT"), "Windows line ends\r\nsecond\r\n");
  // Tabs stop at every eighth column: the first fills 0 to 8, "indented" ends at 16 and its tab
  // leads to 24, and the tab after "a" at 25 needs only 7 spaces to reach 32.
  EXPECT_EQ(CrLfLines(files.Read("book/TABS.TXT"))[1], "        indented        a       b");
  for (const std::string& line : CrLfLines(files.Read("book/LONG.TXT"))) EXPECT_LE(line.size(), 80u);
  EXPECT_EQ(files.Read("book/EMPTY.TXT"), "");
  // Nothing temporary is left, and the inputs are as they were.
  EXPECT_EQ(files.List("book").size(), 46u);
  EXPECT_EQ(files.Read("src/dos-ends.txt"), "Windows line ends\r\nsecond\r\n");
}

TEST(MakeBook, ReportsEachKindOfLossWithTheLineWhereItFirstHappened) {
  Files files;
  std::string input = files.Write("notes.txt", "# " + std::string(75, 'N') + "\n"   // 1: a name of 75
                                                   "fine\n"                          // 2
                                                   + std::string(100, 'w') + "\n"    // 3: wrapped
                                                   "a \u2014 b \u2603\n"             // 4: a close form and a '?'
                                                   "bell\x07 and \x1a\n"             // 5: a control and a Ctrl-Z
                                                   + std::string(90, 'v') + "\n");   // 6: wrapped too
  test::Run run = test::RunMakeBook(Request(files.Path("book"), {input}));
  // A loss is reported but does not make the run fail.
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> report = SplitLines(run.err);
  std::vector<std::string> expected = {
      input + ":1: chapter name cut to 70 characters: \"" + std::string(70, 'N') + "\"",
      input + ":3: 2 lines longer than 80 characters wrapped at the last space that fits (the first here)",
      input + ":4: 2 characters not in code page 437: 1 written in a close form, 1 as '?' (first: \u2014\u2603)",
      input + ":5: dropped 1 control character",
      input + ":5: dropped 1 Ctrl-Z, which would end the chapter's text there",
  };
  // The whole list is compared, so the order of the messages counts and an extra one fails the
  // test.
  EXPECT_EQ(report, expected);
}

TEST(MakeBook, ChapterNamesComeFromTheFirstLineWithText) {
  Files files;
  // The blank lines of the first file are passed over, and only the hashes in front and the outer
  // spaces are taken off its heading. A file with nothing but hashes has no text to offer and is
  // named after its file, without the extension.
  std::vector<std::string> inputs = {
      files.Write("a.txt", "\n   \n## Heading two ##  \nbody\n"),
      files.Write("b.txt", "\xef\xbb\xbfWith a byte order mark\n"),
      files.Write("only-hashes.txt", "###\n#\n"),
      files.Write("dos.txt", "Caf\x82 in code page 437\r\n"),
  };
  ASSERT_EQ(test::RunMakeBook(Request(files.Path("book"), inputs)).status, 0);
  std::vector<std::string> config = CrLfLines(files.Read("book/BOOK.CFG"));
  EXPECT_EQ(config[5], "Heading two ##");
  EXPECT_EQ(config[6], "With a byte order mark");
  EXPECT_EQ(config[7], "only-hashes");
  // The byte 82 alone is not valid UTF-8, so the text is taken as code page 437 and kept as it is.
  EXPECT_EQ(config[8], "Caf\x82 in code page 437");
  // The byte order mark is gone from the chapter as well as from its name.
  EXPECT_EQ(files.Read("book/B.TXT"), "With a byte order mark\r\n");
  EXPECT_EQ(files.Read("book/DOS.TXT"), "Caf\x82 in code page 437\r\n");
}

TEST(MakeBook, TitlesAndSettings) {
  Files files;
  std::string input = files.Write("x.txt", "x\n");
  MakeBookRequest request = Request(files.Path("book"), {input});
  // One title needs a close form, one is five characters too long and one is empty. The messages
  // name them by their line in BOOK.CFG, and an empty title still takes up its line.
  request.titles = {"First \u2014 title", std::string(80, 't'), ""};
  request.no_sound = true;
  request.center = true;
  test::Run run = test::RunMakeBook(request);
  ASSERT_EQ(run.status, 0);
  std::vector<std::string> config = CrLfLines(files.Read("book/BOOK.CFG"));
  EXPECT_EQ(config[0], "First -- title");
  EXPECT_EQ(config[1], std::string(75, 't'));
  EXPECT_EQ(config[2], "");
  EXPECT_EQ(config[3], "no sound");
  EXPECT_EQ(config[4], "center");
  EXPECT_NE(run.err.find("BOOK.CFG:2: title cut to 75 characters"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("BOOK.CFG:1: title has 1 character not in code page 437, written as \"First -- title\""), std::string::npos) << run.err;
}

TEST(MakeBook, AnEndOfFileMarkIsDroppedWithoutAWord) {
  Files files;
  // Both marks stand after the last line and hide no text, so nothing is lost; a Ctrl-Z within the
  // text is reported, as an earlier test shows.
  std::string input = files.Write("dos.txt", "line\r\n\x1a\x1a");
  test::Run run = test::RunMakeBook(Request(files.Path("book"), {input}));
  ASSERT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(files.Read("book/DOS.TXT"), "line\r\n");
}

// Each refusal: a one-line message, a non-zero exit and nothing written.
TEST(MakeBook, RefusalsWriteNothing) {
  Files files;
  std::string good = files.Write("good.txt", "text\n");
  // The length is given because the bytes include NULs, at which the literal would otherwise end.
  std::string binary = files.Write("binary.bin", std::string("PK\x03\x04\0\0data", 10));
  std::string huge = files.Path("huge.img");  // 1 GiB of zeros, a sparse file
  ASSERT_EQ(::truncate(files.Write("huge.img", "").c_str(), off_t{1} << 30), 0);
  std::filesystem::create_directories(files.Path("a-directory"));
  files.Write("full/old.txt", "old");
  files.Write("plain-file", "x");
  // One more than a book holds. The same good file repeated will do, so that the number is the
  // only thing to object to.
  std::vector<std::string> many(kMaxChapters + 1, good);
  struct Case {
    const char* what;
    std::string dir;
    std::vector<std::string> inputs;
    int status;
    std::string message;
  };
  // Status 2 stands for a request that is refused as it is given, 1 for a directory that could not
  // be created. Where a good file comes before a bad one, the good one must not be written either.
  const Case cases[] = {
      {"46 files", files.Path("book"), many, 2, "--make-book: 46 files given, but a book holds at most 45 chapters"},
      {"a missing file", files.Path("book"), {good, files.Path("missing.txt")}, 2,
       files.Path("missing.txt") + ": No such file or directory"},
      {"a directory as FILE", files.Path("book"), {files.Path("a-directory")}, 2, files.Path("a-directory") + ": is a directory"},
      {"a binary file", files.Path("book"), {good, binary}, 2, binary + ": is a binary file (it holds NUL bytes), not text"},
      {"a 1 GiB file of zeros", files.Path("book"), {huge}, 2, huge + ": is a binary file (it holds NUL bytes), not text"},
      {"a DIR that is not empty", files.Path("full"), {good}, 2,
       files.Path("full") + ": is not empty; give --force to write the book into it anyway"},
      {"a DIR that is a file", files.Path("plain-file"), {good}, 2, files.Path("plain-file") + ": exists and is not a directory"},
      {"a DIR on a place where nothing can be made", "/sys/pagehaven-book", {good}, 1, "cannot create /sys/pagehaven-book: "},
      {"no FILE", files.Path("book"), {}, 2, "--make-book: no FILE given"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each case, so a leftover is charged to the case that made it.
    std::set<std::string> before = files.List("");
    std::string full_before = files.Read("full/old.txt");
    test::Run run = test::RunMakeBook(Request(c.dir, c.inputs));
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    // Only the start is compared, since the system's reason may follow, as after "cannot create".
    EXPECT_EQ(run.err.rfind("pagehaven: " + c.message, 0), 0u) << run.err;
    EXPECT_EQ(SplitLines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(files.List(""), before);
    EXPECT_EQ(files.List("full"), std::set<std::string>{"old.txt"});
    EXPECT_FALSE(std::filesystem::exists("/sys/pagehaven-book"));
  }
  MakeBookRequest titles = Request(files.Path("book"), {good});
  // A book has three title lines, so a fourth title is one too many.
  titles.titles = {"1", "2", "3", "4"};
  EXPECT_EQ(test::RunMakeBook(titles).status, 2);
  EXPECT_FALSE(files.Exists("book"));
}

TEST(MakeBook, ForceWritesIntoADirectoryThatHoldsFilesButNeverOverAnInput) {
  Files files;
  // The input lies in the output directory and differs from its chapter file only in case, so the
  // test needs a file system that tells the two names apart.
  std::string input = files.Write("book/intro.txt", "Intro\n");
  files.Write("book/OTHER.TXT", "kept");
  MakeBookRequest request = Request(files.Path("book"), {input});
  request.force = true;
  ASSERT_EQ(test::RunMakeBook(request).status, 0);
  EXPECT_EQ(files.Read("book/INTRO.TXT"), "Intro\r\n");
  EXPECT_EQ(files.Read("book/OTHER.TXT"), "kept");
  EXPECT_EQ(files.Read("book/intro.txt"), "Intro\n");  // a name that differs only in case is another file

  // The book's own INTRO.TXT given as input would be replaced by itself.
  request.files = {files.Path("book/INTRO.TXT")};
  // Force is still set, so it does not lift this refusal. INTRO.TXT here is the file that the
  // first run wrote.
  test::Run run = test::RunMakeBook(request);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("would be replaced by the book's"), std::string::npos) << run.err;
  EXPECT_EQ(files.Read("book/INTRO.TXT"), "Intro\r\n");

  // A book.cfg in lower case would be read instead of the new BOOK.CFG.
  files.Write("other/book.cfg", "old");
  // Force is on here too, and the input lies elsewhere, so the old book.cfg is the only reason
  // left to refuse.
  request.dir = files.Path("other");
  request.files = {input};
  run = test::RunMakeBook(request);
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("book.cfg would be read in place of the new BOOK.CFG"), std::string::npos) << run.err;
  EXPECT_EQ(files.List("other"), std::set<std::string>{"book.cfg"});
}

// A write that fails half-way (here: beyond the file size limit) leaves
// neither the new DIR nor anything in a DIR that was there.
TEST(MakeBook, AFailedWriteTakesBackEverythingItWrote) {
  Files files;
  // The small file comes first and can be finished before the big one passes the limit, so both a
  // complete file and a half-written one have to be taken back.
  std::vector<std::string> inputs = {files.Write("small.txt", "small\n"), files.Write("big.txt", std::string(20000, 'b'))};
  std::filesystem::create_directories(files.Path("there"));
  rlimit saved;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered, which lets the test raise it again without special rights.
  small.rlim_cur = 4096;
  // By default this signal ends the process. With it ignored, the write returns the error "File
  // too large", which the run can report.
  auto previous = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // Both runs are done before their results are checked, so that the limit and the signal are put
  // back first.
  test::Run fresh = test::RunMakeBook(Request(files.Path("new"), inputs));
  test::Run existing = test::RunMakeBook(Request(files.Path("there"), inputs));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  for (const test::Run& run : {fresh, existing}) {
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
  }
  // The directory that the run made goes away as a whole, while the one that was there stays,
  // empty.
  EXPECT_FALSE(files.Exists("new"));
  EXPECT_TRUE(files.List("there").empty());
}

TEST(MakeBook, TheLastLineQuotesADirThatTheShellWouldSplit) {
  Files files;
  std::string input = files.Write("x.txt", "x\n");
  std::string dir = files.Path("my book's");
  test::Run run = test::RunMakeBook(Request(dir, {input}));
  ASSERT_EQ(run.status, 0);
  // Within single quotes the shell has no escape, so the apostrophe is written by closing the
  // quotes, adding \' and opening them again. Only the command is quoted; the path after "wrote"
  // stays plain.
  std::string quoted = "'" + files.Path("my book") + "'\\''s'";
  EXPECT_EQ(run.out, "wrote " + dir + ": 1 chapter; open it with: pagehaven " + quoted + "\n");
}

}  // namespace
}  // namespace ph::booktools

namespace ph::booktools {
namespace {

// A chapter keeps its source's restrictions, after the umask; BOOK.CFG,
// which holds names taken from every text, those of all of them.
TEST(MakeBook, FilesAreNoMoreOpenThanTheirSources) {
  // A chapter gets its source's mode without execute bits, less the umask; BOOK.CFG gets only the
  // bits that all sources share. For 0755 and 0444 under 022 that is 0644, 0444 and, as their
  // common part, 0444.
  struct Case {
    mode_t umask, first, second;
    mode_t first_out, second_out, config_out;
  };
  const Case cases[] = {
      {022, 0640, 0644, 0640, 0644, 0640},
      {022, 0600, 0604, 0600, 0604, 0600},
      {002, 0664, 0666, 0664, 0664, 0664},
      {077, 0644, 0644, 0600, 0600, 0600},
      {022, 0755, 0444, 0644, 0444, 0444},  // never executable
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::oct << c.umask << " " << c.first << " " << c.second);
    Files files;
    std::string first = files.Write("a.txt", "A\n"), second = files.Write("b.txt", "B\n");
    // Set with chmod, which ignores the umask, so the sources have exactly the modes of the table.
    ASSERT_EQ(::chmod(first.c_str(), c.first), 0);
    ASSERT_EQ(::chmod(second.c_str(), c.second), 0);
    // The umask holds for the whole process, so it is changed for the run alone and put back
    // before an assertion can leave the test.
    mode_t saved = ::umask(c.umask);
    test::Run run = test::RunMakeBook(Request(files.Path("book"), {first, second}));
    ::umask(saved);
    ASSERT_EQ(run.status, 0) << run.err;
    auto mode = [&](const char* name) {
      struct stat st {};
      EXPECT_EQ(::stat(files.Path(name).c_str(), &st), 0);
      return st.st_mode & 07777;
    };
    EXPECT_EQ(mode("book/A.TXT"), c.first_out);
    EXPECT_EQ(mode("book/B.TXT"), c.second_out);
    EXPECT_EQ(mode("book/BOOK.CFG"), c.config_out);
  }
}

TEST(MakeBook, ForceRemovesTheTemporaryFilesOfAKilledRun) {
  Files files;
  std::string input = files.Write("intro.txt", "Intro\n");
  // This name and the next have the form of the writer's own temporaries. The third does not, as
  // .profile is no upper-case book file name, and has to survive.
  files.Write("book/.INTRO.TXT.x7Yz01", std::string(1000, 'x'));
  files.Write("book/.BOOK.CFG.aaaaaa", "half");
  files.Write("book/.profile.aaaaaa", "the author's");
  MakeBookRequest request = Request(files.Path("book"), {input});
  // Without force the directory counts as not empty and the run is refused.
  test::Run refused = test::RunMakeBook(request);
  EXPECT_EQ(refused.status, 2);
  request.force = true;
  test::Run run = test::RunMakeBook(request);
  ASSERT_EQ(run.status, 0) << run.err;
  // The count of 2 also shows that the refused run before it had left both files in place.
  EXPECT_EQ(run.err, files.Path("book") + ": removed 2 temporary files that an interrupted run left behind\n");
  EXPECT_EQ(files.List("book"), (std::set<std::string>{"INTRO.TXT", "BOOK.CFG", ".profile.aaaaaa"}));
}

}  // namespace
}  // namespace ph::booktools
