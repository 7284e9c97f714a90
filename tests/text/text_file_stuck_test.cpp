// The line reader never hangs: only regular files are read, a reopen keeps
// the checks of the first open, every read asks whether Ctrl-Break was
// requested, and a read interrupted by a break signal is not retried.
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/console.h"
#include "text/text_file.h"
#include "support/test_support.h"

namespace ph {
namespace {

using test::TempDir;

// A break that is requested once the check has been asked `allowed` times.
class CountingBreak : public BreakCheck {
 public:
  explicit CountingBreak(int allowed) : allowed_(allowed) {}
  void StopIfBreakRequested() override {
    if (++asked_ > allowed_) throw ProgramExit{255, "^C\n"};
  }
  bool BreakPending() override { return asked_ >= allowed_; }
  int Asked() const { return asked_; }

 private:
  int allowed_;
  int asked_ = 0;
};

void MakeSparseFile(const std::string& path, off_t size) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

// What a reader sees of a file that is not a regular one: a refusal at the
// open, the error pending, the text over at once.
struct NotAFile {
  const char* name;
  std::string (*make)(const TempDir& dir);  // returns the path
  int error;
};

std::string MakeFifo(const TempDir& dir) {
  std::string path = dir.File("fifo");
  EXPECT_EQ(::mkfifo(path.c_str(), 0644), 0);
  return path;
}
std::string LinkToZero(const TempDir& dir) {
  std::string path = dir.File("zero");
  EXPECT_EQ(::symlink("/dev/zero", path.c_str()), 0);
  return path;
}
std::string MakeDirectory(const TempDir& dir) {
  dir.Write("sub/x", "");
  return dir.File("sub");
}

void PrintTo(const NotAFile& c, std::ostream* out) { *out << c.name; }

class NotARegularFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(NotARegularFile, IsRefusedAtOnceAndEndsTheText) {
  TempDir dir;
  std::string path = GetParam().make(dir);
  TextFile f;
  EXPECT_EQ(f.Open(path, true), GetParam().error);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Error(), GetParam().error);
  PString<80> line("x");
  f.ReadLine(line);
  EXPECT_TRUE(line.Empty());
}

// The chapter was a file when it was opened and is something else by the
// time it is read again from its start (Home): the reopen refuses it without
// blocking (a FIFO) or reading forever (/dev/zero), and the text ends.
TEST_P(NotARegularFile, ThatReplacedTheChapterEndsItsTextAtTheReopen) {
  TempDir dir;
  dir.Write("chapter.txt", "one\r\ntwo\r\n");
  TextFile f;
  ASSERT_EQ(f.Open(dir.File("chapter.txt"), true), 0);
  std::string other = GetParam().make(dir);
  ASSERT_EQ(::unlink(dir.File("chapter.txt").c_str()), 0);
  ASSERT_EQ(std::rename(other.c_str(), dir.File("chapter.txt").c_str()), 0);
  EXPECT_EQ(f.Reopen(), GetParam().error);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(f.Error(), GetParam().error);
  EXPECT_FALSE(f.Eof());  // as for a read error: the readers stop on Error()
  PString<80> line("x");
  f.ReadLine(line);
  EXPECT_TRUE(line.Empty());
  std::vector<std::uint64_t> marks;
  EXPECT_EQ(f.SkipToEnd(0, 300, marks), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, NotARegularFile,
                         ::testing::Values(NotAFile{"Fifo", MakeFifo, TextFile::kNotRegularFile},
                                           NotAFile{"Device", LinkToZero, TextFile::kNotRegularFile},
                                           NotAFile{"Directory", MakeDirectory, EISDIR}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TextFileReopen, FindsTheChapterAgainOnceItIsBack) {
  TempDir dir;
  dir.Write("chapter.txt", "one\r\n");
  TextFile f;
  ASSERT_EQ(f.Open(dir.File("chapter.txt"), true), 0);
  ASSERT_EQ(std::rename(dir.File("chapter.txt").c_str(), dir.File("away").c_str()), 0);
  EXPECT_EQ(f.Reopen(), ENOENT);
  dir.Write("chapter.txt", "back\r\n");
  EXPECT_EQ(f.Reopen(), 0);
  PString<80> line;
  f.ReadLine(line);
  EXPECT_EQ(line, "back");
}

TEST(TextFileOpen, AFailedOpenForgetsTheFileBefore) {
  TempDir dir;
  dir.Write("a.txt", "a\r\n");
  TextFile f;
  ASSERT_EQ(f.Open(dir.File("a.txt"), true), 0);
  EXPECT_EQ(f.Open(dir.File("missing.txt"), true), ENOENT);
  EXPECT_EQ(f.Reopen(), ENOENT);  // not a.txt again
  EXPECT_FALSE(f.IsOpen());
}

// Each step of a long read asks for a break: reading a 64 MiB line, counting
// the lines of a 64 MiB file, skipping lines.
TEST(TextFileBreak, EveryLongReadStopsAtABreak) {
  TempDir dir;
  MakeSparseFile(dir.File("big"), 64 << 20);  // zeros: one line without an end
  struct Case {
    const char* name;
    void (*read)(TextFile&);
  };
  const Case cases[] = {
      {"ReadLine", [](TextFile& f) { f.SkipLine(); }},
      {"SkipToEnd",
       [](TextFile& f) {
         std::vector<std::uint64_t> marks{0};
         f.SkipToEnd(0, 300, marks);
       }},
      {"Eof then ReadLine",
       [](TextFile& f) {
         while (!f.Eof()) f.SkipLine();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CountingBreak breaks(3);
    TextFile f;
    f.WatchBreaks(&breaks);
    ASSERT_EQ(f.Open(dir.File("big"), true), 0);
    EXPECT_THROW(c.read(f), ProgramExit);
    EXPECT_EQ(breaks.Asked(), 4);  // the fourth read was never made
  }
}

TEST(TextFileBreak, AReadWithoutABreakAsksOncePerBlock) {
  TempDir dir;
  dir.Write("f.txt", std::string(TextFile::kBufferSize + 10, 'a') + "\r\nb");
  CountingBreak breaks(1000);
  TextFile f;
  f.WatchBreaks(&breaks);
  ASSERT_EQ(f.Open(dir.File("f.txt"), true), 0);
  std::vector<std::uint64_t> marks{0};
  EXPECT_EQ(f.SkipToEnd(0, 300, marks), 2);
  EXPECT_EQ(breaks.Asked(), 3);  // two blocks and the read that found the end
}

// The break signals are caught without SA_RESTART, so a read that blocks
// (here on a FIFO, which only a reader that is not restricted to regular
// files opens) returns EINTR; the check then ends the read. A signal that is
// no break lets the read go on.
volatile sig_atomic_t signals_caught = 0;
void CountSignal(int) { signals_caught = signals_caught + 1; }

class BreakOnSignal : public BreakCheck {
 public:
  void StopIfBreakRequested() override {
    if (BreakPending()) throw ProgramExit{255, "^C\n"};
  }
  bool BreakPending() override { return signals_caught >= 2; }
};

TEST(TextFileBreak, ABlockedReadEndsAtABreakSignal) {
  TempDir dir;
  std::string fifo = MakeFifo(dir);
  int writer_keeper = -1;
  struct sigaction action {}, previous{};
  action.sa_handler = CountSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  signals_caught = 0;

  BreakOnSignal breaks;
  TextFile f;
  f.WatchBreaks(&breaks);
  ASSERT_EQ(f.Open(fifo, false), 0);
  writer_keeper = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);  // a writer that never writes
  ASSERT_GE(writer_keeper, 0);

  std::atomic<bool> done{false};
  pthread_t reader = pthread_self();
  std::thread signaller([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      pthread_kill(reader, SIGUSR1);
    }
  });
  auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(f.SkipLine(), ProgramExit);
  auto waited = std::chrono::steady_clock::now() - start;
  done = true;
  signaller.join();
  ::close(writer_keeper);
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_GE(signals_caught, 2);  // the first signal's EINTR was retried
  EXPECT_LT(waited, std::chrono::seconds(5));
}

TEST(TextFileShrink, TellsAFileCutShorterThanWhatWasRead) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + " of a chapter that is long\r\n";
  dir.Write("f.txt", text);
  TextFile f;
  ASSERT_EQ(f.Open(dir.File("f.txt"), true), 0);
  EXPECT_FALSE(f.ShrankUnderReader());  // nothing read yet
  f.SkipLine();
  EXPECT_FALSE(f.ShrankUnderReader());
  ASSERT_EQ(::truncate(dir.File("f.txt").c_str(), static_cast<off_t>(text.size() * 2)), 0);
  EXPECT_FALSE(f.ShrankUnderReader());  // grown: what was read is still there
  ASSERT_EQ(::truncate(dir.File("f.txt").c_str(), 20000), 0);
  EXPECT_TRUE(f.ShrankUnderReader());
}

}  // namespace
}  // namespace ph
