// The help screen: a framed page of the viewer's keys, closed by any key or
// mouse click.
#include <string_view>

#include "viewer/viewer.h"

namespace ph {
namespace {

// The rows of the area inside the frame, from its top; the last row gets no
// line end, so that the area does not scroll.
constexpr std::string_view kHelpRows[] = {
    " PAGEHAVEN",
    " _______________________________ HELP SCREEN _______________________________",
    " The Following keys do:",
    "",
    " [Pg Up], [Pg Dn], [Home], [End], & arrow keys : Scrolling",
    "",
    " [Esc] : To Exit chapter or Exit to DOS",
    "",
    " [F1] : Help, This screen",
    "",
    " [S] : Search for a particular word or phrase",
    "",
    " [P] : Print file to paper",
    "",
    " [F3] through [F10] or Left & Right Arrows : Change colors",
    "",
    " [1] through [9]  Autoscroll at various speeds. (Try it!) Any key to stop",
    "",
    " [T] : Turn off/on sound",
    "",
    "",
    "                                                Press any key to continue",
};

}  // namespace

void Viewer::HelpScreen() {
  tk_.SoundRise();
  DrawViewerFrame();
  const std::size_t last = std::size(kHelpRows) - 1;
  for (std::size_t row = 0; row < last; ++row) {
    console_.WriteText(kHelpRows[row]);
    console_.WriteLineEnd();
  }
  console_.WriteText(kHelpRows[last]);
  tk_.ParkCursor();
  tk_.WaitAnyKey();
  console_.ClearWindow();  // the text goes first; the frame stays a moment longer
  tk_.SoundFall();
  console_.SetForeground(tk_.TextFore);
  console_.SetBackground(tk_.TextBack);
  console_.SetTextWindow(1, 1, kScreenColumns, PageRows());
  StatusKeys();
  console_.ClearWindow();
  tk_.ParkCursor();
}

}  // namespace ph
