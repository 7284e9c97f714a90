// Start-up from the toolkit on, the main loop over the chapter menu, and the
// end after Esc in the menu.
#include "shell/shell.h"

namespace ph {

void Shell::StartToolkit(std::uint8_t sound_on) {
  tk_.InitToolkit();
  tk_.SoundOn = sound_on;
  tk_.BoxBack = 2;
  tk_.TextBack = 1;
  tk_.MenuChoice = 1;
  tk_.LastKey = KeyNone;
}

void Shell::Run() {
  StartToolkit(1);

  ReadBookConfig();
  AddQuitEntry();
  // After the configuration, so that "no sound" silences this cue too.
  tk_.SoundRise();

  // Resuming opens the chapter as if it were chosen in the menu, so Esc then
  // shows the menu with the bar on it.
  if (const int chapter = ChapterToResume(); chapter != 0) {
    tk_.BarBack = 15;
    tk_.BarFore = 0;
    tk_.MenuChoice = chapter;
    book_.CurrentFile = static_cast<std::int16_t>(chapter);
    OpenChapterFile();
  }

  // A chapter leaves KeyNone behind, so only Esc in the menu ends the loop.
  // The viewer may have changed the bar colours; the menu always starts
  // with black on light grey.
  while (tk_.LastKey != kEsc) {
    tk_.BarBack = 15;
    tk_.BarFore = 0;
    viewer_.FirstShow = 1;
    ChapterMenu();
  }
  tk_.SoundFall();
  tk_.ShutDown();
}

}  // namespace ph
