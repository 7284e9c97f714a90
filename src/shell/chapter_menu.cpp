// The chapter menu: the title box over a cleared screen and, below it, the
// chapter names and "QUIT" in one, two or three columns.
#include "shell/shell.h"
#include "text/book_format.h"

namespace ph {
namespace {

constexpr int kTitleTop = 2;
constexpr int kMenuTop = 9;
// From this many entries the three-column menu starts a row higher so that
// its columns still fit above the bottom of the screen.
constexpr int kRaisedMenuEntries = 40;
constexpr int kTwoColumnEntries = 15;
constexpr int kThreeColumnEntries = 27;
// A pager's quit key, upper-cased by the menu: ends the program as Esc does.
constexpr std::uint8_t kPagerQuitKey = 'Q';
// The menu gives letters upper-cased.
constexpr std::uint8_t kBookSearchKey = 'S';

}  // namespace

void Shell::ShowChapterMenuBox(int entries) {
  tk_.CentreLines = book_.CentreMenu == 1 ? 1 : 0;
  for (int i = 1; i <= entries; ++i) tk_.BoxLines[i] = book_.ChapterNames[i];
  tk_.MeasureBoxLines();
  const int width = tk_.BoxWidth;
  if (entries < kTwoColumnEntries) {
    tk_.Menu1Column(38 - width / 2, kMenuTop);
  } else if (entries < kThreeColumnEntries) {
    tk_.Menu2Columns(37 - width, kMenuTop);
  } else {
    const int top = entries < kRaisedMenuEntries ? kMenuTop : kMenuTop - 1;
    tk_.Menu3Columns(35 - (3 * width) / 2, top);
  }
}

void Shell::ChapterMenu() {
  const int entries = book_.ChapterCount;
  tk_.ClearAll();
  for (int i = 1; i <= book_format::kTitleLines; ++i) {
    tk_.BoxLines[i] = book_.TitleLines[i];
    // The widest the title box holds on the screen, frame and shadow included.
    if (tk_.BoxLines[i].Length() > book_format::kTitleWidth) tk_.BoxLines[i].SetLength(book_format::kTitleWidth);
  }
  tk_.CentreLines = 1;
  tk_.MeasureBoxLines();
  tk_.ShowLinesBox(38 - tk_.BoxWidth / 2, kTitleTop);

  // Keys other than Enter, Esc and S that end the menu just show it again.
  do {
    ShowChapterMenuBox(entries);
    if (tk_.LastKey == kPagerQuitKey) tk_.LastKey = kEsc;
    if (tk_.LastKey == kBookSearchKey) {
      SearchBook();
      // The menu is drawn anew, on the chapter of the last find opened.
      tk_.RestoreScreen();
      tk_.LastKey = KeyNone;
      return;
    }
  } while (tk_.LastKey != kEnter && tk_.LastKey != kEsc);
  if (tk_.LastKey == kEsc) return;

  if (tk_.MenuChoice == entries) {
    tk_.SoundFall();
    tk_.ShutDown();
  }
  book_.CurrentFile = tk_.MenuChoice;
  tk_.RestoreScreen();
  // Blank padding entries and title lines listed after "QUIT" open nothing.
  if (tk_.MenuChoice <= entries) OpenChapterFile();
}

}  // namespace ph
