// Opening chapters and the configuration file: the two reports, what counts
// as the configuration file, and files that are no chapter.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shell/shell_fixture.h"

namespace ph {
namespace {

using test::Attr;
using test::BookConfig;
using test::BookRun;
namespace keys = ph::keys;

bool ScreenIsBlank(const BookRun& run, std::uint8_t attr) {
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column)
      if (run.Char(column, row) != ' ' || run.AttrOf(column, row) != attr) return false;
  return true;
}

struct ReportCase {
  const char* name;
  std::string file_line;  // as BOOK.CFG gives it
  std::string centre;
  std::vector<std::string> lines;  // the box's text rows as shown, 35 wide
};

void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

class ChapterReport : public ::testing::TestWithParam<ReportCase> {};

TEST_P(ChapterReport, NamesTheFileInACentredBoxOverAClearedScreen) {
  const ReportCase& c = GetParam();
  BookRun run;
  run.WriteConfig(BookConfig({"Book"}, "", c.centre, {"Broken"}, {c.file_line}));
  ASSERT_EQ(::mkdir(run.dir.File("SUBDIR").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(run.dir.File("PIPE").c_str(), 0644), 0);
  run.Key(keys::kEnter);
  run.RunUntilIdle();

  // Three lines, the widest 35: the frame from column 21, row 10.
  EXPECT_EQ(run.Char(21, 10), 201);
  EXPECT_EQ(run.Char(21 + 38, 10), 187);
  EXPECT_EQ(run.Char(21, 14), 200);
  for (std::size_t i = 0; i < c.lines.size(); ++i) {
    EXPECT_EQ(run.Text(23, 11 + static_cast<int>(i), 35), c.lines[i]) << "line " << i + 1;
    EXPECT_EQ(run.AttrOf(23, 11 + static_cast<int>(i)), test::kBoxTextAttr);
  }
  // The title box is gone: above the box the screen is cleared.
  for (int row = 1; row <= 9; ++row) EXPECT_EQ(run.Text(1, row, 80), std::string(80, ' ')) << row;
  EXPECT_FALSE(run.rig.book.ChapterText.IsOpen());
}

const char* const kTail1 = "Perhaps it is missing or misplaced.";
const char* const kTail2 = "Press any key to return to menu.   ";

INSTANTIATE_TEST_SUITE_P(
    OpenChapterFile, ChapterReport,
    ::testing::Values(
        ReportCase{"twelve_character_name", "MISSING1.TXT", "",
                   {"CANNOT READ FILE: MISSING1.TXT     ", kTail1, kTail2}},
        ReportCase{"centred_with_the_menu", "MISSING1.TXT", "center",
                   {"  CANNOT READ FILE: MISSING1.TXT   ", kTail1, " Press any key to return to menu.  "}},
        ReportCase{"empty_name", "", "", {"CANNOT READ FILE:                  ", kTail1, kTail2}},
        ReportCase{"directory", "subdir", "", {"CANNOT READ FILE: subdir           ", kTail1, kTail2}},
        ReportCase{"fifo", "pipe", "", {"CANNOT READ FILE: pipe             ", kTail1, kTail2}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OpenChapterFile, AChapterReportEndsWithTheFallingCueAndTheMenuAgain) {
  BookRun run;
  run.WriteConfig(BookConfig({"Book"}, "", "", {"Broken"}, {"gone.txt"}));
  run.Key(keys::kEnter);
  run.Key(keys::kEsc);  // dismisses the report; the menu still follows
  run.RunUntilIdle();
  EXPECT_EQ(test::CountCue(run.rig.backend.Tones(), test::FallCue()), 1);
  EXPECT_TRUE(test::EndsWithCue(run.rig.backend.Tones(), test::FallCue()));
  EXPECT_EQ(run.Text(37, 10, 6), "Broken");  // the menu, bar still on it
  EXPECT_EQ(run.AttrOf(36, 10), test::kBarAttr);
}

// The box as the DOS program showed it; after it the end is a failure with
// exit code 1 and a line for standard error that names the directory.
TEST(OpenChapterFile, AMissingConfigurationIsReportedAndEndsTheProgramWithoutACue) {
  BookRun run;
  run.RunUntilIdle();
  // Four left-aligned lines, the widest 40: the frame from column 18, row 9.
  EXPECT_EQ(run.Char(18, 9), 201);
  EXPECT_EQ(run.Char(18 + 43, 9), 187);
  EXPECT_EQ(run.Char(18, 14), 200);
  EXPECT_EQ(run.Text(20, 10, 40), "Cannot find BOOK.CFG, an essential file.");
  EXPECT_EQ(run.Text(20, 11, 40), "Make sure BOOK.CFG and all chapter files");
  EXPECT_EQ(run.Text(20, 12, 40), "are on logged disk or sub-directory.    ");
  EXPECT_EQ(run.Text(20, 13, 40), "Press any key to return to DOS...       ");

  BookRun again;
  again.Key(keys::Ch('x'));
  ProgramExit end = again.Run();
  EXPECT_EQ(end.code, 1);
  EXPECT_EQ(end.message, "");
  EXPECT_EQ(end.error, "pagehaven: no BOOK.CFG in " + std::filesystem::current_path().string() + "\n");
  EXPECT_TRUE(again.rig.backend.Tones().empty());
  EXPECT_TRUE(ScreenIsBlank(again, Attr(15, 0)));
}

TEST(OpenChapterFile, AChapterNamedExactlyBookCfgOpensTheConfigurationAndShowsNothing) {
  BookRun run;
  run.WriteConfig(BookConfig({"Book"}, "", "", {"Config"}, {"book.cfg"}));
  run.Key(keys::kEnter);
  run.RunUntilIdle();  // straight back in the menu
  EXPECT_EQ(run.rig.book.CurrentFile, 1);
  EXPECT_EQ(run.Text(37, 10, 6), "Config");
  // Only the opening cue and the Enter's click: no viewer, no report.
  std::vector<ToneStep> expected = test::RiseCue();
  expected.push_back({200, 10});
  EXPECT_EQ(run.rig.backend.Tones(), expected);
}

TEST(OpenChapterFile, TheConfigurationNameFailingToOpenLaterEndsTheProgram) {
  BookRun run;
  run.rig.book.ChapterFiles[2] = "book.cfg";
  run.rig.book.CurrentFile = 2;
  run.Key(keys::kEnter);
  try {
    run.rig.shell.OpenChapterFile();
    FAIL() << "returned";
  } catch (const ProgramExit& end) {
    EXPECT_EQ(end.code, 1);
    EXPECT_NE(end.error.find("no BOOK.CFG in "), std::string::npos);
  }
  EXPECT_TRUE(run.rig.backend.Tones().empty());
}

TEST(OpenChapterFile, TheConfigurationInCapitalsIsAnOrdinaryChapter) {
  BookRun run;
  run.WriteConfig(BookConfig({"Book title"}, "", "", {"Config"}, {"BOOK.CFG"}));
  run.Key(keys::kEnter);
  run.RunUntilIdle();  // in the viewer, on the configuration's text
  EXPECT_EQ(run.Text(1, 1, 10), "Book title");
  EXPECT_EQ(run.Text(1, 6, 6), "Config");
  EXPECT_TRUE(run.rig.book.ChapterText.IsOpen());
}

}  // namespace
}  // namespace ph
