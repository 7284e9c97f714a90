// The program from start to end: the cues around the run, the main loop's
// settings before each menu, and the exit codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/shell_fixture.h"

namespace ph {
namespace {

using test::Attr;
using test::BookConfig;
using test::BookRun;
using test::NumberedLines;
namespace keys = ph::keys;

// The click of a key press. Tests that compare the whole tone list must add it between the cues.
const ToneStep kClick{200, 10};

// The configuration names the files in small letters while they are written in capitals, so
// opening a chapter here also relies on names matching regardless of case.
void WriteTwoChapterBook(BookRun& run, std::string_view sound = "") {
  run.WriteConfig(BookConfig({"Book"}, sound, "", {"First", "Second"}, {"first.txt", "second.txt"}));
  run.Write("FIRST.TXT", NumberedLines(30, "First "));
  run.Write("SECOND.TXT", NumberedLines(30, "Second "));
}

// Comparing the complete list fixes the order, opening cue, Esc's click, closing cue, and fails on
// any extra tone.
TEST(Run, TheOpeningCueFollowsTheConfigurationAndTheClosingCueEndsTheRun) {
  BookRun run;
  WriteTwoChapterBook(run);
  run.Key(keys::kEsc);
  ProgramExit end = run.Run();
  EXPECT_EQ(end.code, 0);
  std::vector<ToneStep> expected = test::RiseCue();
  expected.push_back(kClick);
  for (const ToneStep& t : test::FallCue()) expected.push_back(t);
  EXPECT_EQ(run.rig.backend.Tones(), expected);
}

// Down and Esc are pressed so that key clicks would show up as well. Silence from the first tone
// on means that the configuration is applied before the opening cue.
TEST(Run, NoSoundInTheConfigurationSilencesTheOpeningCueToo) {
  BookRun run;
  WriteTwoChapterBook(run, "no sound");
  run.Keys({keys::kDown});
  run.Key(keys::kEsc);
  EXPECT_EQ(run.Run().code, 0);
  EXPECT_TRUE(run.rig.backend.Tones().empty());
}

TEST(Run, AChapterReturnsToTheMenuWithItsEntryStillHighlighted) {
  BookRun run;
  WriteTwoChapterBook(run);
  run.Keys({keys::kDown});
  run.Key(keys::kEnter);
  run.Key(keys::kEsc);  // leaves the viewer, not the program
  run.RunUntilIdle();
  EXPECT_EQ(run.rig.book.CurrentFile, 2);
  EXPECT_EQ(run.rig.tk.MenuChoice, 2);
  EXPECT_EQ(run.rig.viewer.FirstShow, 1);  // the chapter had cleared it
  // Title box and menu again, the bar on "Second".
  EXPECT_EQ(run.Char(36, 2), 201);
  // Entries start on row 10, so the second chapter is on row 11; the first entry's row is checked
  // below to have lost the bar.
  EXPECT_EQ(run.Text(37, 11, 6), "Second");
  EXPECT_EQ(run.AttrOf(36, 11), test::kBarAttr);
  EXPECT_EQ(run.AttrOf(36, 10), test::kBoxTextAttr);
}

TEST(Run, TheViewersTextColoursCarryOverButTheBarIsResetBeforeEachMenu) {
  BookRun run;
  WriteTwoChapterBook(run);
  run.Key(keys::kEnter);
  run.Key(keys::kRight);          // TextBack 1 -> 2
  run.Key(keys::F(8));            // BarBack 15 -> 0
  run.Key(keys::F(10));           // BarFore 0 -> 1
  run.Key(keys::kEsc);
  // The script runs out at the second menu, so the values below are those set after the chapter
  // was left.
  run.RunUntilIdle();
  EXPECT_EQ(run.rig.tk.BarBack, 15);
  EXPECT_EQ(run.rig.tk.BarFore, 0);
  EXPECT_EQ(run.rig.tk.TextBack, 2);
  EXPECT_EQ(run.AttrOf(1, 1), Attr(15, 2));     // the menu screen cleared in the new colours
  EXPECT_EQ(run.AttrOf(36, 10), test::kBarAttr);  // black on light grey again
}

// The opening cue is still in the list, as sound was on then. After T, leaving the chapter, moving
// in the menu and ending the program must add nothing.
TEST(Run, SoundSwitchedOffInAChapterStaysOffToTheEnd) {
  BookRun run;
  WriteTwoChapterBook(run);
  run.Key(keys::kEnter);
  run.Key(keys::Ch('t'));
  run.Key(keys::kEsc);
  run.Keys({keys::kDown});
  run.Key(keys::kEsc);
  EXPECT_EQ(run.Run().code, 0);
  const std::vector<ToneStep>& tones = run.rig.backend.Tones();
  ASSERT_FALSE(tones.empty());
  EXPECT_EQ(tones.back(), kClick);  // the T's own click was the last sound
  EXPECT_EQ(test::CountCue(tones, test::FallCue()), 0);
  EXPECT_EQ(run.rig.tk.SoundOn, 0);
}

// Up from the first entry followed by Enter is expected to reach the entry that quits. Without a
// configuration the one key dismisses the report, and the code is 1. A break needs no key and is
// the one case with a message.
TEST(Run, ExitCodes) {
  struct Case {
    const char* name;
    bool with_config;
    std::vector<InputStep> steps;
    bool request_break;
    int code;
    std::string message;
  };
  const Case cases[] = {
      {"esc_in_menu", true, {{keys::kEsc}}, false, 0, ""},
      {"quit_entry", true, {{keys::kUp}, {keys::kEnter}}, false, 0, ""},
      {"missing_config", false, {{keys::kEnter}}, false, 1, ""},
      {"after_a_chapter", true, {{keys::kEnter}, {keys::kEsc}, {keys::kEsc}}, false, 0, ""},
      {"break", true, {}, true, 255, "^C\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BookRun run;
    if (c.with_config) WriteTwoChapterBook(run);
    for (const InputStep& s : c.steps) run.Keys(s);
    if (c.request_break) run.rig.backend.RequestBreak();
    ProgramExit end = run.Run();
    EXPECT_EQ(end.code, c.code);
    EXPECT_EQ(end.message, c.message);
    // An unused step would mean that the program ended earlier than the case intends, even if the
    // code happened to match.
    EXPECT_TRUE(run.rig.backend.ScriptDone());
  }
}

// Nothing is printed in this run, so the channel has to be prepared by the start itself and not by
// the first print.
TEST(Run, PreparesThePrinterChannelBeforeStarting) {
  BookRun run;
  WriteTwoChapterBook(run);
  run.Key(keys::kEsc);
  run.Run();
  EXPECT_TRUE(run.rig.printer.prepared);
}

}  // namespace
}  // namespace ph
