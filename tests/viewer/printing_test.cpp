// Printing: the question and its answers, the exact bytes sent, failures told
// in a box, and the window and its file staying in step.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "support/headless.h"
#include "support/test_support.h"
#include "viewer/viewer_rig.h"

namespace ph {
namespace {

using keys::Ch;
using test::CrLf;
using test::NumberedLines;
using test::ViewerRig;
using test::TempDir;

// Row 25 with the viewer's key hint on it, without the blanks that fill the row: the tests compare
// it with text that went through TrimRight.
const std::string kKeyHint = "     Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit.";

// Works on its own copy and takes off blanks only; a row of nothing but blanks becomes empty.
std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The characters of `count` cells of a row from column `from` on.
std::string Cells(const Console& console, int row, int from, int count) {
  std::string out;
  // Takes one byte for each cell, so that n characters of text match n columns. RowText gives a
  // frame character as several UTF-8 bytes, and a column could then not be used as an index into
  // its string.
  for (int col = from; col < from + count; ++col) out += static_cast<char>(CharAt(console, col, row));
  return out;
}

// Leaves out row 25, so a page can be compared before and after printing whatever the status line
// says.
std::string PageText(const Console& console) {
  std::string out;
  for (int row = 1; row <= 24; ++row) out += RowText(console, row) + "\n";
  return out;
}

bool ScreenHas(const Console& console, const std::string& text) {
  return ScreenText(console).find(text) != std::string::npos;
}

// A chapter shown in the viewer, its first page on the screen.
struct PrintWorld {
  explicit PrintWorld(const std::string& bytes) {
    dir.Write("chapter.txt", bytes);
    // ASSERT_EQ cannot be used in a constructor, since it returns from the function, so a failed
    // open ends the test by throwing.
    if (rig.book.ChapterText.Open(dir.File("chapter.txt"), true) != 0) throw std::runtime_error("open failed");
    rig.viewer.FirstShow = 0;
    rig.viewer.LoadFromStart();
    // Slot 24 on the bottom row puts slot 1 on the top one. For a chapter of fewer lines DrawPage
    // lowers CurrentLine to LastLine and leaves the rows below blank.
    rig.viewer.CurrentLine = 24;
    rig.viewer.DrawPage();
  }
  std::string Row(int row) const { return TrimRight(RowText(rig.console, row)); }

  // Members are destroyed in reverse order: the rig, whose book has the chapter open, goes before
  // the directory that holds the file.
  TempDir dir;
  ViewerRig rig;
};

struct AnswerCase {
  const char* name;
  InputStep ahead;                 // typed before the box is shown
  std::vector<InputStep> answer;   // at the box's wait
  bool prints;
  // What LastKey must hold afterwards: letters in upper case, and 0 for the arrow and function
  // keys.
  std::uint8_t last_key;
};

TEST(PrintChapterTest, OnlyYInEitherCasePrints) {
  const InputEvent left_down = InputEvent::Button(false, true);
  // In the mouse case the pointer is first put at column 41 of row 13, so going to column 45 is a
  // movement to the right and is answered as KeyRight, which is not a yes.
  const std::vector<AnswerCase> cases = {
      {"Y", {}, {{Ch('Y')}}, true, 'Y'},
      {"y", {}, {{Ch('y')}}, true, 'Y'},
      {"N", {}, {{Ch('N')}}, false, 'N'},
      {"n", {}, {{Ch('n')}}, false, 'N'},
      {"Esc", {}, {{keys::kEsc}}, false, 27},
      {"Enter", {}, {{keys::kEnter}}, false, 13},
      {"a click", {}, {{left_down}}, false, KeyMouseLeft},
      {"a mouse movement", {InputEvent::MouseTo(41, 13)}, {{InputEvent::MouseTo(45, 13)}}, false, KeyRight},
      {"Down arrow, used up whole", {}, {{keys::kDown}}, false, 0},
      {"F1, used up whole", {}, {{keys::F(1)}}, false, 0},
      {"y typed before the box does not count", {Ch('y')}, {{Ch('n')}}, false, 'N'},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrintWorld w(CrLf({"first", "second"}));
    const std::string page_row_1 = w.Row(1);
    if (!c.ahead.empty()) w.rig.backend.TypeAhead(c.ahead);
    for (const InputStep& s : c.answer) w.rig.backend.AtNextWait(s);
    w.rig.viewer.PrintChapter();

    EXPECT_EQ(w.rig.printer.finished.size(), c.prints ? 1u : 0u);
    EXPECT_EQ(w.rig.printer.jobs, c.prints ? 1 : 0);
    // EXPECT_EQ goes on after a failure, so the list is checked again before its first element is
    // read.
    if (c.prints && !w.rig.printer.finished.empty()) {
      EXPECT_EQ(w.rig.printer.finished[0], "first\r\nsecond\r\n");
    }
    EXPECT_EQ(w.rig.tk.LastKey, c.last_key);
    // An extended key comes as more than one byte; a byte left behind would be taken for a key of
    // its own by the next reader.
    EXPECT_FALSE(w.rig.console.KeyWaiting());
    EXPECT_EQ(w.Row(1), page_row_1);  // the box is gone, the page is back
    EXPECT_EQ(w.Row(25), kKeyHint);
    EXPECT_FALSE(w.rig.console.CursorVisible());
  }
}

TEST(PrintChapterTest, TheQuestionBox) {
  PrintWorld w(CrLf({"text"}));
  // No answer is scripted, so the wait throws and leaves the box on the screen to be looked at.
  EXPECT_THROW(w.rig.viewer.PrintChapter(), ScriptExhausted);  // waiting for the answer
  const std::vector<std::string> lines = {
      "You have selected the Print option ([P]).",
      "Do you want a paper copy?",
      "If printer is ready, on line and has enough paper,",
      "press [Y]. Press [N] to abort.",
  };
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int row = 10 + static_cast<int>(i);
    EXPECT_EQ(Cells(w.rig.console, row, 15, static_cast<int>(lines[i].size())), lines[i]) << "row " << row;
  }
  // 201 and 188 are the double-line top left and bottom right corners of code page 437. The frame
  // takes rows 9 to 14, which leaves rows 10 to 13 for the four lines of text.
  EXPECT_EQ(CharAt(w.rig.console, 13, 9), 201);
  EXPECT_EQ(CharAt(w.rig.console, 66, 14), 188);
  // The rising cue came before the box.
  ASSERT_FALSE(w.rig.backend.Tones().empty());
  EXPECT_EQ(w.rig.backend.Tones().front(), (ToneStep{100, 5}));
}

struct BytesCase {
  const char* name;
  std::string file;
  std::string printed;
};

TEST(PrintChapterTest, LinesAreCutTo70AndEndedWithCrLf) {
  const std::string line75(75, 'x');
  // A CR ends a line and takes one LF after it along; any other LF stays in its line as text. So
  // "x\ny" is sent as it is, and in "a\r\n\nb" the second LF begins the line of b. Ctrl-Z ends the
  // text: "tw" before it is still printed, with a CR LF added, and "three" is not.
  const std::vector<BytesCase> cases = {
      {"a 75-character line", CrLf({line75, "next"}), std::string(70, 'x') + "\r\nnext\r\n"},
      {"an empty line", "a\r\n\r\nb\r\n", "a\r\n\r\nb\r\n"},
      {"a Ctrl-Z in the middle", "one\r\ntw\x1Ao\r\nthree\r\n", "one\r\ntw\r\n"},
      {"tabs, form feeds and lone line feeds", "a\tb\fc\x1B" "d\r\nx\ny\r\n", "a\tb\fc\x1B" "d\r\nx\ny\r\n"},
      {"a last line without a line end", "a\r\nb", "a\r\nb\r\n"},
      {"a line feed after the line end", "a\r\n\nb\r\n", "a\r\n\nb\r\n"},
      {"a line ended by CR alone", "a\rb\r", "a\r\nb\r\n"},
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.name);
    PrintWorld w(c.file);
    w.rig.backend.AtNextWait(Ch('y'));
    w.rig.viewer.PrintChapter();
    ASSERT_EQ(w.rig.printer.finished.size(), 1u);
    EXPECT_EQ(w.rig.printer.finished[0], c.printed);
  }
}

TEST(PrintChapterTest, AChapterWithoutLinesPrintsNothingAndTellsNothing) {
  // An empty file, and one whose first byte is Ctrl-Z, so that the text ends before its first
  // line.
  for (const std::string file : {"", "\x1Aone\r\n"}) {
    PrintWorld w(file);
    w.rig.printer.fail_begin = "a job was begun";
    w.rig.backend.AtNextWait(Ch('y'));
    w.rig.viewer.PrintChapter();  // a failure box would wait for a key the script does not have
    EXPECT_EQ(w.rig.printer.jobs, 0);
    EXPECT_TRUE(w.rig.printer.finished.empty());
    EXPECT_EQ(w.Row(25), kKeyHint);
  }
}

TEST(PrintChapterTest, AThousandLineChapterPrintsWholeAndLeavesTheWindowAlone) {
  const std::string file = NumberedLines(1000);
  PrintWorld w(file);
  Viewer& v = w.rig.viewer;
  // Away from the first page, so that a window loaded or drawn afresh from the start would show.
  v.CurrentLine = 200;
  v.DrawPage();
  const auto lines = v.ChapterLines;
  const int current = v.CurrentLine, last = v.LastLine;
  const auto before = v.MoreBefore, after = v.MoreAfter;
  const auto end_line = v.WindowEndLine;
  const std::string page = PageText(w.rig.console);

  w.rig.backend.AtNextWait(Ch('Y'));
  v.PrintChapter();

  ASSERT_EQ(w.rig.printer.finished.size(), 1u);
  // The lines are shorter than 70 characters and end in CR LF, so the bytes sent equal the file's,
  // far past the 400 slots of the window.
  EXPECT_EQ(w.rig.printer.finished[0], file);
  EXPECT_EQ(v.ChapterLines, lines);
  EXPECT_EQ(v.CurrentLine, current);
  EXPECT_EQ(v.LastLine, last);
  EXPECT_EQ(v.MoreBefore, before);
  EXPECT_EQ(v.MoreAfter, after);
  EXPECT_EQ(v.WindowEndLine, end_line);
  EXPECT_EQ(PageText(w.rig.console), page);
  // Unlike the window, ConfigLine does change: it is left holding the last line printed.
  EXPECT_EQ(w.rig.book.ConfigLine, "Line 1000");
}

TEST(PrintChapterTest, AKeyTypedWithTheAnswerIsLeftForTheKeyLoop) {
  PrintWorld w(NumberedLines(1000));
  // Both keys arrive at the box's wait. The question takes the first only, while keys typed before
  // the box are dropped.
  w.rig.backend.AtNextWait({Ch('y'), Ch('j')});
  w.rig.viewer.PrintChapter();
  ASSERT_EQ(w.rig.printer.finished.size(), 1u);
  ASSERT_TRUE(w.rig.console.KeyWaiting());  // printing reads no key
  EXPECT_EQ(w.rig.console.ReadKeyByte(), 'j');
}

TEST(PrintChapterTest, PagingOnAfterPrintingReadsTheRightLines) {
  PrintWorld w(NumberedLines(1000));
  Viewer& v = w.rig.viewer;
  w.rig.backend.AtNextWait(Ch('Y'));
  v.PrintChapter();

  v.CurrentLine = 376;
  v.RefillForward();
  EXPECT_EQ(v.CurrentLine, 76);
  EXPECT_EQ(v.MoreAfter, 1);
  EXPECT_EQ(v.ChapterLines[1], "Line 301");
  EXPECT_EQ(v.ChapterLines[101], "Line 401");
  EXPECT_EQ(v.ChapterLines[400], "Line 700");
}

// The reason is given for the step of the job that is to fail; box_line is what the box must then
// say.
struct FailureCase {
  const char* name;
  std::string fail_begin, fail_write, fail_end;
  std::string box_line;
  std::size_t finished_jobs;
};

TEST(PrintChapterTest, PrinterFailuresAreToldAndTheViewerGoesOn) {
  const std::string long_reason(100, 'r');
  const std::vector<FailureCase> cases = {
      {"begin", "no default printer", "", "", "Printing failed: no default printer", 0},
      {"write", "", "the print spooler stopped taking the job", "",
       "Printing failed: the print spooler stopped taking the job", 0},
      {"end", "", "", "the printer did not accept the job", "Printing failed: the printer did not accept the job", 0},
      {"a long reason is cut to fit", long_reason, "", "", "Printing failed: " + std::string(58, 'r'), 0},
      {"control bytes in the reason show as blanks", "bad\nqueue\a", "", "", "Printing failed: bad queue", 0},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The first run stops at the failure box to read it; the second closes it and looks at what is
    // left behind.
    for (bool answered : {false, true}) {
      PrintWorld w(NumberedLines(50));
      w.rig.printer.fail_begin = c.fail_begin;
      w.rig.printer.fail_write = c.fail_write;
      w.rig.printer.fail_write_after = 100;  // a few lines in
      w.rig.printer.fail_end = c.fail_end;
      const std::string page_row_1 = w.Row(1);
      w.rig.backend.AtNextWait(Ch('y'));
      if (!answered) {
        EXPECT_THROW(w.rig.viewer.PrintChapter(), ScriptExhausted);  // the failure box waits
        // The blank added to the text proves that it ends there: with a 59th r in the box, the
        // search would fail.
        EXPECT_TRUE(ScreenHas(w.rig.console, c.box_line + " ")) << ScreenText(w.rig.console);
        EXPECT_TRUE(ScreenHas(w.rig.console, "Press any key to continue."));
        continue;
      }
      w.rig.backend.AtNextWait(keys::kUp);  // an extended key closes it, used up whole
      w.rig.viewer.PrintChapter();
      EXPECT_EQ(w.rig.printer.finished.size(), c.finished_jobs);
      EXPECT_FALSE(w.rig.console.KeyWaiting());
      // The key that closes the failure box does not replace the answer in LastKey.
      EXPECT_EQ(w.rig.tk.LastKey, 'Y');
      EXPECT_EQ(w.Row(1), page_row_1);
      EXPECT_EQ(w.Row(25), kKeyHint);
      EXPECT_TRUE(w.rig.backend.ScriptDone());
    }
  }
}

TEST(PrintChapterTest, AWriteFailureStopsSending) {
  PrintWorld w(NumberedLines(50));
  w.rig.printer.fail_write = "gone";
  w.rig.printer.fail_write_after = 30;
  w.rig.backend.AtNextWait(Ch('y'));
  // Closes the failure box.
  w.rig.backend.AtNextWait(Ch(' '));
  w.rig.viewer.PrintChapter();
  EXPECT_TRUE(w.rig.printer.finished.empty());
  EXPECT_EQ(w.rig.printer.current, "Line 1\r\nLine 2\r\nLine 3\r\n");  // 24 bytes; the fourth line would pass 30
}

TEST(PrintChapterTest, ChapterFileFailuresAreTold) {
  // A chapter file that is gone by the time it is printed.
  {
    PrintWorld w(NumberedLines(50));
    // The rig still has the file open, but printing opens it again by its name and so finds it
    // gone.
    std::filesystem::remove(w.dir.File("chapter.txt"));
    w.rig.backend.AtNextWait(Ch('y'));
    EXPECT_THROW(w.rig.viewer.PrintChapter(), ScriptExhausted);
    EXPECT_TRUE(ScreenHas(w.rig.console, "Printing failed: cannot open the chapter file: No such file or directory"));
    // The chapter is opened before a job is begun, so a failure there leaves the printer alone.
    EXPECT_EQ(w.rig.printer.jobs, 0);
  }
  // A read error: the end of the text is never met, so printing must stop
  // at the error instead of sending empty lines for ever.
  {
    TempDir dir;
    ViewerRig rig;
    ASSERT_EQ(rig.book.ChapterText.Open(dir.Path(), false), 0);  // a directory opens, then fails to read
    rig.backend.AtNextWait(Ch('y'));
    rig.backend.AtNextWait(Ch(' '));
    rig.viewer.PrintChapter();
    // Both keys were used, the second by the failure box, so printing came to an end and told of
    // it.
    EXPECT_TRUE(rig.backend.ScriptDone());
    EXPECT_FALSE(rig.printer.in_job);
    EXPECT_EQ(TrimRight(RowText(rig.console, 25)), kKeyHint);
  }
}

// /proc/self/mem is a regular file whose first byte cannot be read.
TEST(PrintChapterTest, AReadErrorIsNamedInTheBox) {
  ViewerRig rig;
  ASSERT_EQ(rig.book.ChapterText.Open("/proc/self/mem", true), 0);
  rig.backend.AtNextWait(Ch('y'));
  EXPECT_THROW(rig.viewer.PrintChapter(), ScriptExhausted);
  // The words after the last colon are the system's own text for the error, here EIO.
  EXPECT_TRUE(ScreenHas(rig.console, "Printing failed: cannot read the chapter file: Input/output error"));
}

// Printing opens the chapter again with the checks of the first open: a
// chapter that became a directory is refused, not read.
TEST(PrintChapterTest, AChapterThatIsNoLongerARegularFileIsNotPrinted) {
  TempDir dir;
  ViewerRig rig;
  // With false the first open lets a directory through, which stands in for a chapter that turned
  // into one later.
  ASSERT_EQ(rig.book.ChapterText.Open(dir.Path(), false), 0);
  rig.backend.AtNextWait(Ch('y'));
  EXPECT_THROW(rig.viewer.PrintChapter(), ScriptExhausted);
  EXPECT_TRUE(ScreenHas(rig.console, "Printing failed: cannot open the chapter file: Is a directory"));
  EXPECT_EQ(rig.printer.jobs, 0);
}

}  // namespace
}  // namespace ph
