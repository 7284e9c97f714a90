#include "devices/archive/archive_book.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace ph {
namespace {

using test::TempDir;

// Puts "|" after each line read, so "one\r\ntwo\r\n" comes back as "one|two|" and a missing or
// extra line shows in the comparison. The guard ends the loop after 100000 lines, so a file that
// never reports its end fails the test instead of hanging it.
std::string ReadAllLines(TextFile& file) {
  std::string text;
  PString<80> line;
  for (int guard = 0; !file.Eof() && guard < 100000; ++guard) {
    file.ReadLine(line);
    text += line.Str() + "|";
  }
  return text;
}

// Gives an empty string when the file cannot be opened.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary, so the file is flushed and closed before the caller goes on to open
// it.
void Spill(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Packs the tree at `tree` into `archive` with bsdtar; `flags` choose the
// format ("--format zip", "-z" ...).
void Pack(const std::string& tree, const std::string& archive, const std::string& flags) {
  // The flags stay unquoted so that the shell splits them into separate arguments; the paths are
  // quoted. -C makes the member names relative to the tree, so the temporary directory's own path
  // stays out of the archive.
  std::string command = "bsdtar -c " + flags + " -f '" + archive + "' -C '" + tree + "' . 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// An archive book over a private temporary directory, whose emptiness the
// tests check.
struct ArchiveRig {
  // Declared first because tree and temp are built from it; it is also destroyed last, after the
  // book.
  TempDir dir;
  std::string tree = dir.File("tree");
  std::string temp = dir.File("tmp");
  std::unique_ptr<ArchiveBook> book;

  ArchiveRig() { std::filesystem::create_directories(temp); }
  void Put(const std::string& name, const std::string& bytes) { dir.Write("tree/" + name, bytes); }
  // Packs the tree as it stands at this moment: files Put later are not in the archive.
  std::string PackAs(const std::string& file, const std::string& flags) {
    std::string path = dir.File(file);
    Pack(tree, path, flags);
    return path;
  }
  void Load(const std::string& archive, std::uint64_t limit = ArchiveBook::kMemberLimit) {
    // Starts at a value other than 0, so the check below proves that Load set it.
    int error = -1;
    book = ArchiveBook::Load(archive, temp, limit, error);
    ASSERT_NE(book, nullptr);
    ASSERT_EQ(error, 0);
  }
  int Open(TextFile& file, const std::string& name) { return book->Open(file, name, true); }
  // Looks at directory entries only, so an unnamed temporary file does not count.
  bool TempEmpty() const { return std::filesystem::is_empty(temp); }
};

struct LayoutCase {
  const char* name;
  const char* flags;
  const char* top;     // folder around the book, or ""
  bool lower_case;     // member names in lower case, BOOK.CFG names them in upper case
};

// Runs once for each LayoutCase, with the case's name in the test name.
class ArchiveLayouts : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(ArchiveLayouts, FindsTheConfigurationAndEveryChapter) {
  const LayoutCase& c = GetParam();
  ArchiveRig rig;
  std::string top = c.top;
  rig.Put(top + (c.lower_case ? "book.cfg" : "BOOK.CFG"), "Title\r\n");
  rig.Put(top + (c.lower_case ? "ch1.txt" : "CH1.TXT"), "one\r\ntwo\r\n");
  rig.Put(top + (c.lower_case ? "sub/ch2.txt" : "sub/CH2.TXT"), "three\r\n");
  rig.Load(rig.PackAs("book.arc", c.flags));

  TextFile file;
  ASSERT_EQ(rig.book->Open(file, "book.cfg", false), 0);
  EXPECT_EQ(ReadAllLines(file), "Title|");
  ASSERT_EQ(rig.Open(file, "CH1.TXT"), 0);
  EXPECT_EQ(ReadAllLines(file), "one|two|");
  ASSERT_EQ(rig.Open(file, "sub/CH2.TXT"), 0);
  EXPECT_EQ(ReadAllLines(file), "three|");
  // Reading again from the start, as the window does, reads the same file.
  ASSERT_EQ(file.Reopen(), 0);
  EXPECT_EQ(ReadAllLines(file), "three|");
  EXPECT_TRUE(rig.TempEmpty()) << "a named file was written";
  EXPECT_EQ(rig.Open(file, "CH3.TXT"), ENOENT);
}

// Each of zip, compressed tar and 7z appears once with the book at the root and once inside a top
// folder. GoogleTest allows only letters, digits and underscores in these names, hence "tar_gz".
INSTANTIATE_TEST_SUITE_P(
    ArchiveBook, ArchiveLayouts,
    ::testing::Values(LayoutCase{"zip_root", "--format zip", "", false},
                      LayoutCase{"zip_top_folder_lower_case", "--format zip", "mybook/", true},
                      LayoutCase{"tar_gz", "-z --format ustar", "", true},
                      LayoutCase{"tar_xz_top_folder", "-J --format pax", "book/", false},
                      LayoutCase{"seven_zip", "--format 7zip", "", true},
                      LayoutCase{"seven_zip_top_folder", "--format 7zip", "Book/", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ArchiveBook, TellsArchivesFromOtherFilesByContent) {
  ArchiveRig rig;
  rig.Put("BOOK.CFG", "x\r\n");
  const std::string zip = Slurp(rig.PackAs("looks.txt", "--format zip"));
  const std::string cpio = Slurp(rig.PackAs("looks.cpio", "--format odc"));
  std::string prose;
  for (int i = 0; i < 200; ++i) prose += " and then the text goes on for a while, line " + std::to_string(i) + "\n";
  struct Case {
    const char* name;
    std::string bytes;
    bool archive;
  };
  // Texts that begin with the magic of a format a reader bids on, but hold
  // no member header, are texts.
  const Case cases[] = {
      {"zip", zip, true},
      {"cpio", cpio, true},
      {"zip_cut_before_its_directory", zip.substr(0, zip.find("PK\x01\x02")), true},
      {"plain_text", "Just some notes\nand more\n", false},
      {"empty", "", false},
      {"text_after_old_cpio_magic", "070707" + prose, false},
      {"text_after_new_cpio_magic", "070701" + prose, false},
      {"text_after_binary_cpio_magic", "\xc7q" + prose, false},
      {"text_after_zip_magic", std::string("PK\x03\x04", 4) + prose, false},
      {"zip_magic_alone", std::string("PK\x03\x04 short\n", 11), false},
  };
  for (const Case& c : cases) {
    const std::string path = rig.dir.File(c.name);
    Spill(path, c.bytes);
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(ArchiveBook::IsArchive(fd), c.archive) << c.name;
    // Reading the table tells the same in its one pass, and takes the file.
    EXPECT_EQ(ArchiveBook::Read(fd, rig.temp, ArchiveBook::kMemberLimit) != nullptr, c.archive) << c.name;
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << c.name << ": the descriptor was not taken";
  }
}

TEST(ArchiveBook, DamagedOrBooklessArchivesHaveNoConfiguration) {
  ArchiveRig rig;
  rig.Put("a/BOOK.CFG", "one\r\n");
  rig.Put("b/BOOK.CFG", "two\r\n");  // two top folders: no single book
  rig.Put("deep/er/BOOK.CFG", "three\r\n");
  std::string zip = rig.PackAs("two.zip", "--format zip");
  TextFile file;
  rig.Load(zip);
  EXPECT_EQ(rig.book->Open(file, "book.cfg", false), ENOENT);

  std::string truncated = rig.dir.File("truncated.zip");
  Spill(truncated, Slurp(zip).substr(0, 40));
  // Loading a truncated archive still succeeds; the damage shows only when the configuration is
  // not found.
  rig.Load(truncated);
  EXPECT_EQ(rig.book->Open(file, "book.cfg", false), ENOENT);
}

TEST(ArchiveBook, ChaptersThatAreNoRegularFilesAreRefused) {
  ArchiveRig rig;
  rig.Put("BOOK.CFG", "x\r\n");
  rig.Put("REAL.TXT", "real\r\n");
  // bsdtar stores symbolic links as links, so the archive holds no copy of either target. Even a
  // link to a regular member beside it is refused.
  std::filesystem::create_symlink("REAL.TXT", rig.tree + "/LINK.TXT");
  std::filesystem::create_symlink("/etc/passwd", rig.tree + "/PASSWD.TXT");
  std::filesystem::create_directories(rig.tree + "/DIR.TXT");
  for (const char* flags : {"--format zip", "-z --format ustar"}) {
    rig.Load(rig.PackAs("links.arc", flags));
    TextFile file;
    EXPECT_EQ(rig.Open(file, "LINK.TXT"), EISDIR) << flags;
    EXPECT_EQ(rig.Open(file, "PASSWD.TXT"), EISDIR) << flags;
    EXPECT_EQ(rig.Open(file, "DIR.TXT"), EISDIR) << flags;
    EXPECT_EQ(rig.Open(file, ""), ENOENT) << flags;
    EXPECT_FALSE(file.IsOpen());
    ASSERT_EQ(rig.Open(file, "REAL.TXT"), 0) << flags;
    EXPECT_EQ(ReadAllLines(file), "real|");
  }
}

// Names outside the archive are looked up in the archive only: a book from
// elsewhere cannot read the reader's own files.
TEST(ArchiveBook, NamesNeverReachTheDisk) {
  ArchiveRig rig;
  rig.Put("BOOK.CFG", "x\r\n");
  rig.Load(rig.PackAs("book.zip", "--format zip"));
  TextFile file;
  EXPECT_EQ(rig.Open(file, "/etc/passwd"), ENOENT);
  // Joined to the rig's temporary directory, this path would lead to a file that does exist, so
  // ENOENT shows that the disk was not asked.
  EXPECT_EQ(rig.Open(file, "../tree/BOOK.CFG"), ENOENT);
}

TEST(ArchiveBook, MembersOverTheLimitAreRefused) {
  ArchiveRig rig;
  rig.Put("BOOK.CFG", "x\r\n");
  rig.Put("BIG.TXT", std::string(1 << 20, 'z'));
  rig.Put("SMALL.TXT", "small\r\n");
  // The limit is 65536 bytes and BIG.TXT expands to 1048576, though a run of one letter packs far
  // smaller. The refusal concerns that member alone: SMALL.TXT still opens.
  rig.Load(rig.PackAs("big.zip", "--format zip"), 64 * 1024);
  TextFile file;
  EXPECT_EQ(rig.Open(file, "BIG.TXT"), EFBIG);
  ASSERT_EQ(rig.Open(file, "SMALL.TXT"), 0);
  EXPECT_EQ(ReadAllLines(file), "small|");
}

// A zip whose headers claim a small size for a member that expands far
// beyond it (a zip bomb) is stopped at the limit while it is extracted.
TEST(ArchiveBook, ABombThatHidesItsSizeIsStoppedAtTheLimit) {
  ArchiveRig rig;
  rig.Put("BOOK.CFG", "x\r\n");
  rig.Put("BOMB.TXT", std::string(4 << 20, '\0'));
  std::string bytes = Slurp(rig.PackAs("bomb.zip", "--format zip"));
  // Every local and central header of BOMB.TXT: its uncompressed size
  // (little-endian 4 MiB) becomes 100 bytes.
  const std::string real_size("\x00\x00\x40\x00", 4);
  std::size_t patched = 0;
  for (std::size_t at = bytes.find(real_size); at != std::string::npos; at = bytes.find(real_size, at + 4)) {
    bytes.replace(at, 4, std::string("\x64\x00\x00\x00", 4));
    ++patched;
  }
  ASSERT_GE(patched, 1u);
  std::string bomb = rig.dir.File("patched.zip");
  Spill(bomb, bytes);
  // The claimed 100 bytes pass under the 1 MiB limit, while the real 4 MiB do not, so only
  // counting the bytes during extraction can give EFBIG.
  rig.Load(bomb, 1 << 20);
  TextFile file;
  int result = rig.Open(file, "BOMB.TXT");
  EXPECT_EQ(result, EFBIG);
  EXPECT_FALSE(file.IsOpen());
}

TEST(ArchiveBook, ADamagedMemberIsRefused) {
  ArchiveRig rig;
  rig.Put("BOOK.CFG", "x\r\n");
  std::string text;
  // The multiplication scatters the numbers (0, 7919, 5831, ...), so the text compresses poorly
  // enough to leave plenty of data where the bytes are flipped.
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i * 7919 % 10007) + "\r\n";
  rig.Put("CH.TXT", text);
  std::string bytes = Slurp(rig.PackAs("damaged.zip", "--format zip"));
  // The compressed data of CH.TXT starts after its local header; flip bytes
  // in its middle.
  std::size_t header = bytes.find("CH.TXT");
  ASSERT_NE(header, std::string::npos);
  // XOR with a non-zero value changes every one of the 60 bytes. Starting 200 bytes past the name
  // keeps clear of the header, so the member is still found and fails only when its data is read.
  for (std::size_t i = header + 200; i < header + 260; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  std::string damaged = rig.dir.File("flipped.zip");
  Spill(damaged, bytes);
  rig.Load(damaged);
  TextFile file;
  EXPECT_EQ(rig.Open(file, "CH.TXT"), EIO);
  // Damage to one member leaves the others readable.
  ASSERT_EQ(rig.book->Open(file, "book.cfg", false), 0);
  EXPECT_EQ(ReadAllLines(file), "x|");
}

// Where the temporary directory cannot hold an unnamed file (here it does
// not exist), the chapter goes to an anonymous memory file instead.
TEST(ArchiveBook, WithoutAUsableTemporaryDirectoryChaptersGoToMemory) {
  ArchiveRig rig;
  rig.Put("BOOK.CFG", "x\r\n");
  rig.Put("CH.TXT", "in memory\r\n");
  int error = -1;
  // Calls Load directly because the rig's own Load passes a directory that exists.
  auto book = ArchiveBook::Load(rig.PackAs("book.zip", "--format zip"), rig.dir.File("missing"),
                                ArchiveBook::kMemberLimit, error);
  ASSERT_NE(book, nullptr);
  TextFile file;
  ASSERT_EQ(book->Open(file, "CH.TXT", true), 0);
  EXPECT_EQ(ReadAllLines(file), "in memory|");
}

}  // namespace
}  // namespace ph

namespace ph {
namespace {

// Lines "line N of NAME" up to `bytes`, each ended with CR LF.
std::string NumberedLines(const std::string& name, std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += "line " + std::to_string(i) + " of " + name + "\r\n";
  return text;
}

// Every line of `file` to its end, as ReadAllLines, for texts of any length.
std::string ReadWhole(TextFile& file) {
  std::string text;
  PString<80> line;
  while (!file.Eof() && file.Error() == 0) {
    file.ReadLine(line);
    text += line.Str() + "|";
  }
  return text;
}

std::string Expected(const std::string& text) {
  std::string lines;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t cr = text.find('\r', at);
    lines += text.substr(at, std::min<std::size_t>(cr - at, 80)) + "|";
    at = cr + 2;
  }
  return lines;
}

struct StreamCase {
  const char* name;
  const char* flags;
};

class ArchiveStreaming : public ::testing::TestWithParam<StreamCase> {};

// A chapter of many blocks reads whole and exact while it is extracted as
// the reader goes, also through a copy that runs ahead of the first reader
// and by a count to the end; opened again it reads the same.
TEST_P(ArchiveStreaming, ALargeChapterReadsWholeWhileItIsExtracted) {
  ArchiveRig rig;
  const std::string large = NumberedLines("LARGE", 3 << 20);
  rig.Put("BOOK.CFG", "Title\r\n");
  rig.Put("LARGE.TXT", large);
  rig.Put("SMALL.TXT", "small\r\n");
  rig.Load(rig.PackAs("book.arc", GetParam().flags));
  TextFile file;
  ASSERT_EQ(rig.Open(file, "LARGE.TXT"), 0);
  PString<80> first;
  file.ReadLine(first);
  EXPECT_EQ(first.Str(), "line 0 of LARGE");
  TextFile copy;
  ASSERT_EQ(copy.OpenCopyOf(file), 0);
  EXPECT_TRUE(ReadWhole(copy) == Expected(large)) << "the copy";
  EXPECT_EQ(copy.Error(), 0);
  std::vector<std::uint64_t> marks{0};
  const std::int64_t lines = std::count(large.begin(), large.end(), '\r');
  EXPECT_EQ(file.SkipToEnd(1, 300, marks) + 1, lines);
  ASSERT_EQ(rig.Open(file, "SMALL.TXT"), 0);
  EXPECT_EQ(ReadAllLines(file), "small|");
  ASSERT_EQ(rig.Open(file, "LARGE.TXT"), 0);
  EXPECT_TRUE(ReadWhole(file) == Expected(large));
  EXPECT_TRUE(rig.book->Problems().empty());
  EXPECT_TRUE(rig.TempEmpty());
}

// Each chapter is extracted once in a run: once read, it no longer needs
// the archive. In a compressed tar the small files are kept while the
// table is read, so that they need no second pass over the archive.
TEST_P(ArchiveStreaming, ChaptersOnceExtractedNeedTheArchiveNoMore) {
  ArchiveRig rig;
  const std::string large = NumberedLines("LARGE", 2 << 20);
  rig.Put("LARGE.TXT", large);
  rig.Put("BOOK.CFG", "Title\r\n");
  rig.Put("SMALL.TXT", "small\r\n");
  const std::string archive = rig.PackAs("book.arc", GetParam().flags);
  rig.Load(archive);
  TextFile file;
  ASSERT_EQ(rig.Open(file, "LARGE.TXT"), 0);
  EXPECT_TRUE(ReadWhole(file) == Expected(large));
  const bool compressed = std::string(GetParam().flags).find("zip") == std::string::npos;
  if (!compressed) {
    ASSERT_EQ(rig.Open(file, "SMALL.TXT"), 0);
    ASSERT_EQ(rig.book->Open(file, "book.cfg", false), 0);
  }
  // The archive's bytes are gone (the same file, overwritten in place).
  Spill(archive, std::string(Slurp(archive).size(), '\0'));
  ASSERT_EQ(rig.Open(file, "LARGE.TXT"), 0);
  EXPECT_TRUE(ReadWhole(file) == Expected(large));
  ASSERT_EQ(rig.Open(file, "SMALL.TXT"), 0);
  EXPECT_EQ(ReadAllLines(file), "small|");
  ASSERT_EQ(rig.book->Open(file, "book.cfg", false), 0);
  EXPECT_EQ(ReadAllLines(file), "Title|");
}

INSTANTIATE_TEST_SUITE_P(ArchiveBook, ArchiveStreaming,
                         ::testing::Values(StreamCase{"zip", "--format zip"}, StreamCase{"tar_gz", "-z --format ustar"},
                                           StreamCase{"tar_xz", "-J --format pax"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Damage far into a chapter is met only when the reader comes to it: the
// chapter opens, its text ends cleanly where the damage begins, and the
// reason is told.
TEST(ArchiveBook, DamageMetWhileReadingEndsTheTextThereWithItsReason) {
  ArchiveRig rig;
  rig.Put("BOOK.CFG", "x\r\n");
  std::string text;
  for (int i = 0; text.size() < (4u << 20); ++i) text += "line " + std::to_string(std::int64_t{i} * 7919 % 100003) + "\r\n";
  rig.Put("CH.TXT", text);
  std::string bytes = Slurp(rig.PackAs("late.zip", "--format zip"));
  const std::size_t data = bytes.find("CH.TXT");
  const std::size_t end = bytes.find("PK\x01\x02");
  ASSERT_NE(end, std::string::npos);
  const std::size_t middle = data + (end - data) * 3 / 4;
  for (std::size_t i = middle; i < middle + 64; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5a);
  Spill(rig.dir.File("late-damage.zip"), bytes);
  rig.Load(rig.dir.File("late-damage.zip"));
  TextFile file;
  ASSERT_EQ(rig.Open(file, "CH.TXT"), 0) << ::testing::PrintToString(rig.book->Problems());
  PString<80> line;
  file.ReadLine(line);
  EXPECT_EQ(line.Str(), "line 0");
  std::size_t lines = 1;
  for (; !file.Eof() && file.Error() == 0 && lines < 10000000; ++lines) file.ReadLine(line);
  EXPECT_EQ(file.Error(), EIO);
  EXPECT_GT(lines, 1000u);
  EXPECT_LT(lines, static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r')));
  const std::vector<std::string> problems = rig.book->Problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind("CH.TXT: damaged (", 0), 0u) << problems[0];
  EXPECT_NE(problems[0].find("; extracted only in part"), std::string::npos) << problems[0];
  // Opened again, it ends at the same place, with the same reason once.
  ASSERT_EQ(rig.Open(file, "CH.TXT"), 0);
  std::size_t again = 1;
  for (file.ReadLine(line); !file.Eof() && file.Error() == 0 && again < 10000000; ++again) file.ReadLine(line);
  EXPECT_EQ(again, lines);
  EXPECT_EQ(rig.book->Problems().size(), 1u);
}

struct RefusalCase {
  const char* name;
  std::function<std::string(ArchiveRig&)> make;  // the archive
  std::uint64_t limit;
  int error;
  std::string problem_start;
  std::string problem_end;
  std::string problem_holds = "";
};

// A sparse file of `bytes`, packed in a tar.gz without its zeros.
std::string SparseTarGz(ArchiveRig& rig, std::uint64_t bytes) {
  rig.Put("BOOK.CFG", "x\r\n");
  rig.Put("CH.TXT", "");
  std::filesystem::resize_file(rig.tree + "/CH.TXT", bytes);
  return rig.PackAs("sparse.tgz", "-z");
}

std::string LyingZip(ArchiveRig& rig) {
  rig.Put("BOOK.CFG", "x\r\n");
  rig.Put("CH.TXT", std::string(4 << 20, '\0'));
  std::string bytes = Slurp(rig.PackAs("bomb.zip", "--format zip"));
  const std::string real_size("\x00\x00\x40\x00", 4);
  for (std::size_t at = bytes.find(real_size); at != std::string::npos; at = bytes.find(real_size, at + 4))
    bytes.replace(at, 4, std::string("\x64\x00\x00\x00", 4));
  Spill(rig.dir.File("lying.zip"), bytes);
  return rig.dir.File("lying.zip");
}

class ArchiveRefusals : public ::testing::TestWithParam<RefusalCase> {};

// A file of the book that cannot be extracted is refused at its open, and
// the reason is told once, naming the file.
TEST_P(ArchiveRefusals, AreToldWithTheirReason) {
  const RefusalCase& c = GetParam();
  ArchiveRig rig;
  const std::string archive = c.make(rig);
  rig.Load(archive, c.limit);
  TextFile file;
  EXPECT_EQ(rig.Open(file, "CH.TXT"), c.error);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(rig.Open(file, "CH.TXT"), c.error) << "a second open";
  const std::vector<std::string> problems = rig.book->Problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].rfind(c.problem_start, 0), 0u) << problems[0];
  EXPECT_TRUE(problems[0].ends_with(c.problem_end)) << problems[0];
  EXPECT_NE(problems[0].find(c.problem_holds), std::string::npos) << problems[0];
  EXPECT_EQ(rig.book->TakeReason("CH.TXT"), problems[0]);
  EXPECT_TRUE(rig.book->Problems().empty()) << "told twice";
  EXPECT_TRUE(rig.TempEmpty());
}

constexpr std::uint64_t kNoLimit = std::uint64_t{1} << 60;

INSTANTIATE_TEST_SUITE_P(
    ArchiveBook, ArchiveRefusals,
    ::testing::Values(
        RefusalCase{"encrypted",
                    [](ArchiveRig& rig) {
                      rig.Put("BOOK.CFG", "x\r\n");
                      rig.Put("CH.TXT", "secret\r\n");
                      const std::string zip = rig.dir.File("locked.zip");
                      std::string command = "cd '" + rig.tree + "' && zip -q -P secret '" + zip + "' CH.TXT && zip -q '" +
                                            zip + "' BOOK.CFG";
                      EXPECT_EQ(std::system(command.c_str()), 0);
                      return zip;
                    },
                    ArchiveBook::kMemberLimit, EACCES, "CH.TXT: encrypted", "; not extracted"},
        RefusalCase{"larger_than_its_header_says", LyingZip, 1 << 20, EFBIG, "CH.TXT: larger than its header says",
                    "; not extracted"},
        RefusalCase{"over_the_limit",
                    [](ArchiveRig& rig) { return SparseTarGz(rig, 3 << 20); }, 1 << 20, EFBIG,
                    "CH.TXT: 3.0 MiB, more than the limit of 1.0 MiB", "; not extracted"},
        RefusalCase{"more_than_the_temporary_directory_has",
                    [](ArchiveRig& rig) { return SparseTarGz(rig, std::uint64_t{1} << 43); }, kNoLimit, EFBIG,
                    "CH.TXT: 8388608.0 MiB, more than the ", "; not extracted", " MiB free in /"}),
    [](const auto& info) { return std::string(info.param.name); });

// Where the temporary directory cannot be used, files go to memory, and may
// take a quarter of the memory that is free: a file the size of all memory
// is refused before any of it is written.
TEST(ArchiveBook, InMemoryAFileMayTakeAQuarterOfTheFreeMemory) {
  ArchiveRig rig;
  const std::string archive = SparseTarGz(rig, std::uint64_t{1} << 43);
  int error = -1;
  auto book = ArchiveBook::Load(archive, rig.dir.File("missing"), kNoLimit, error);
  ASSERT_NE(book, nullptr);
  TextFile file;
  EXPECT_EQ(book->Open(file, "CH.TXT", true), EFBIG);
  const std::vector<std::string> problems = book->Problems();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find(", a quarter of the free memory ("), std::string::npos) << problems[0];
}

}  // namespace
}  // namespace ph

namespace ph {
namespace {

// Stands for the reader: stops the work at its first step while `stop`.
struct ScriptedWork final : LongWork {
  bool stop = true;
  std::vector<std::string> begun;
  int steps = 0, ended = 0;
  void Begin(std::string_view what) override { begun.emplace_back(what); }
  bool GoOn() override {
    ++steps;
    return !stop;
  }
  void End() override { ++ended; }
};

// An open that the reader stops fails as stopped, is no failure of the file
// and is told nowhere; asked again, the file opens. The work is watched
// only while an open waits for it, never while the text is read on.
TEST(ArchiveBook, AnOpenTheReaderStopsCanBeAskedAgain) {
  ArchiveRig rig;
  const std::string large = NumberedLines("LARGE", 2 << 20);
  rig.Put("BOOK.CFG", "x\r\n");
  rig.Put("LARGE.TXT", large);
  rig.Load(rig.PackAs("book.tgz", "-z"));
  ScriptedWork work;
  rig.book->WatchOpening(&work);
  TextFile file;
  EXPECT_EQ(rig.Open(file, "LARGE.TXT"), ECANCELED);
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(work.begun, std::vector<std::string>{"LARGE.TXT"});
  EXPECT_EQ(work.ended, 1);
  EXPECT_TRUE(rig.book->Problems().empty());
  work.stop = false;
  ASSERT_EQ(rig.Open(file, "LARGE.TXT"), 0);
  const int steps_at_open = work.steps;
  EXPECT_GT(steps_at_open, 1);
  EXPECT_TRUE(ReadWhole(file) == Expected(large));
  EXPECT_EQ(work.steps, steps_at_open) << "the reading on was watched as an open";
  EXPECT_EQ(work.ended, 2);
  // The small BOOK.CFG was kept while the table was read: no work at all.
  ASSERT_EQ(rig.book->Open(file, "book.cfg", false), 0);
  EXPECT_EQ(work.begun.size(), 2u);
}

}  // namespace
}  // namespace ph
