// A single text file as the whole run: the viewer at once on the converted
// text, no menu, the cues off until T, Esc ending the program, and printing
// sending the converted lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/plain_text.h"
#include "shell/shell_fixture.h"
#include "support/program_rig.h"

namespace ph {
namespace {

using test::TempDir;
namespace keys = ph::keys;

// Ten words of six characters and twenty of seven, blanks included, make exactly 200 characters,
// which need three rows of 80. The numbered words make each row's text distinct.
const std::string kLongLine = [] {
  std::string line;
  for (int i = 0; line.size() < 200; ++i) line += "word" + std::to_string(i) + " ";
  return line;
}();
// Mixes the line ends LF, CR LF and a lone CR with a last line that has none, and adds a tab and
// characters beyond ASCII. It must stay below kLongLine, because constants in one source file are
// initialised in the order they are written.
const std::string kNotes = "Caf\xC3\xA9 au lait\n\tTabbed\n\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\r\n" + kLongLine + "\rlast";

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// dir has to come before path, which is built from it, as members are initialised in the order of
// declaration.
struct TextRun {
  TempDir dir;
  test::Rig rig;
  std::string path = dir.File("notes.txt");
  TextRun() { dir.Write("notes.txt", kNotes); }
  std::string Row(int row) const { return TrimRight(RowText(rig.console, row)); }
};

TEST(SingleText, ShowsTheConvertedTextAtOnceWithTheCuesOff) {
  TextRun run;
  // No key is scripted, so the run stops at the viewer's first wait and leaves the screen as the
  // reader would see it.
  EXPECT_THROW(run.rig.program.RunText(run.path), ScriptExhausted);
  EXPECT_EQ(run.Row(1), "Café au lait");
  EXPECT_EQ(run.Row(2), "        Tabbed");
  EXPECT_EQ(run.Row(3), "┌─┐");
  const std::vector<std::string> converted = test::ConvertedLines(kNotes);
  // Three short lines, three rows of the long one and the last line make seven. A different count
  // stops the test before the indexing below.
  ASSERT_EQ(converted.size(), 7u);  // the long line takes three rows
  EXPECT_EQ(run.Row(4), TrimRight(converted[3]));
  EXPECT_EQ(run.Row(5), TrimRight(converted[4]));
  EXPECT_EQ(run.Row(6), TrimRight(converted[5]));
  EXPECT_EQ(run.Row(7), "last");
  EXPECT_EQ(run.Row(25), "     Use arrows & Page keys. Press [F1] for Help & Options. [Esc] to Quit.");
  EXPECT_EQ(run.rig.tk.SoundOn, 0);
  EXPECT_TRUE(run.rig.backend.Tones().empty());
  EXPECT_FALSE(run.rig.viewer.MoreAfter);
}

// A single Esc is enough because there is no menu to return to, and with the cues off not even its
// click sounds.
TEST(SingleText, EscEndsTheProgramInOrder) {
  TextRun run;
  run.rig.backend.AtNextWait(keys::kEsc);
  ProgramExit end = run.rig.program.RunText(run.path);
  EXPECT_EQ(end.code, 0);
  EXPECT_EQ(end.message, "");
  EXPECT_TRUE(run.rig.backend.Tones().empty());
  EXPECT_FALSE(run.rig.book.ChapterText.IsOpen());
}

TEST(SingleText, TTurnsTheCuesOn) {
  TextRun run;
  run.rig.backend.AtNextWait(keys::Ch('t'));
  run.rig.backend.AtNextWait(keys::kEsc);
  EXPECT_EQ(run.rig.program.RunText(run.path).code, 0);
  EXPECT_EQ(run.rig.tk.SoundOn, 1);
  // Esc's click and the falling cue as the viewer is left.
  EXPECT_EQ(test::CountCue(run.rig.backend.Tones(), test::FallCue()), 1);
}

TEST(SingleText, PrintsTheConvertedLines) {
  TextRun run;
  run.rig.backend.AtNextWait(keys::Ch('p'));
  run.rig.backend.AtNextWait(keys::Ch('y'));
  run.rig.backend.AtNextWait(keys::kEsc);
  EXPECT_EQ(run.rig.program.RunText(run.path).code, 0);
  ASSERT_EQ(run.rig.printer.finished.size(), 1u);
  std::string expected;
  // Printed lines are cut at 70 characters, so the rest of a longer row is dropped, and each ends
  // in CR LF whatever the file used.
  for (const std::string& line : test::ConvertedLines(kNotes)) expected += line.substr(0, 70) + "\r\n";
  EXPECT_EQ(run.rig.printer.finished[0], expected);
}

TEST(SingleText, AFileGoneBeforeTheStartIsReportedAndEndsTheRun) {
  TextRun run;
  const std::string gone = run.dir.File("gone.txt");
  EXPECT_THROW(run.rig.program.RunText(gone), ScriptExhausted);
  EXPECT_NE(ScreenText(run.rig.console).find("CANNOT READ FILE: " + gone), std::string::npos);
  // The first run was broken off at the report's wait, so a new rig plays it again with a key to
  // dismiss the report and reach the exit code.
  test::Rig again;
  again.backend.AtNextWait(keys::Ch('x'));
  const ProgramExit end = again.program.RunText(gone);
  EXPECT_EQ(end.code, 1);
  EXPECT_NE(end.error.find("pagehaven: cannot read " + gone + ": No such file or directory"), std::string::npos);
}

}  // namespace
}  // namespace ph
