#include "devices/terminal/gpm_mouse.h"

#include <gpm.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/shared_library.h"

namespace ph {

struct GpmMouse::Library {
  int (*Gpm_Open)(Gpm_Connect*, int) = nullptr;
  int (*Gpm_Close)() = nullptr;
  int (*Gpm_GetEvent)(Gpm_Event*) = nullptr;

  template <typename Visit>
  void ForEachFunction(Visit visit) {
    visit("Gpm_Open", Gpm_Open);
    visit("Gpm_Close", Gpm_Close);
    visit("Gpm_GetEvent", Gpm_GetEvent);
  }
};

namespace {

constexpr const char* kLibrary = "libgpm.so.2";

// The console's terminal descriptions are all named linux (linux,
// linux-16color ...).
bool OnLinuxConsole() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term).starts_with("linux");
}

// Every event comes to the program and none goes to gpm's own handling, so
// gpm draws no pointer and makes no selection, as a terminal's reports leave
// the screen alone.
Gpm_Connect Everything() {
  Gpm_Connect connect{};
  connect.eventMask = static_cast<unsigned short>(~0u);
  connect.defaultMask = 0;
  connect.minMod = 0;
  connect.maxMod = static_cast<unsigned short>(~0u);
  return connect;
}

unsigned ButtonChanges(const Gpm_Event& event, bool down) {
  unsigned changes = 0;
  if (event.buttons & GPM_B_LEFT) changes |= down ? terminal_input::kLeftDown : terminal_input::kLeftUp;
  if (event.buttons & GPM_B_RIGHT) changes |= down ? terminal_input::kRightDown : terminal_input::kRightUp;
  return changes;
}

// gpm's cells are 1-based; a press or release also tells where the pointer is.
terminal_input::MouseReport ReportOf(const Gpm_Event& event) {
  terminal_input::MouseReport report;
  report.column = event.x - 1;
  report.row = event.y - 1;
  report.changes = terminal_input::kMoved;
  if (event.type & GPM_DOWN) report.changes |= ButtonChanges(event, true);
  if (event.type & GPM_UP) report.changes |= ButtonChanges(event, false);
  if (event.wdy > 0) report.changes |= terminal_input::kWheelUp;
  if (event.wdy < 0) report.changes |= terminal_input::kWheelDown;
  return report;
}

}  // namespace

GpmMouse::GpmMouse(std::unique_ptr<Library> library, int fd) : library_(std::move(library)), fd_(fd) {}

GpmMouse::~GpmMouse() {
  if (fd_ >= 0) library_->Gpm_Close();
}

std::unique_ptr<GpmMouse> GpmMouse::Open() {
  if (!OnLinuxConsole()) return nullptr;
  std::string missing;
  std::unique_ptr<Library> library = shared_library::Load<Library>(kLibrary, missing);
  if (!library) return nullptr;
  Gpm_Connect connect = Everything();
  const int fd = library->Gpm_Open(&connect, 0);
  // -2: an xterm, whose reports the terminal reads itself.
  if (fd < 0) return nullptr;
  return std::unique_ptr<GpmMouse>(new GpmMouse(std::move(library), fd));
}

bool GpmMouse::Read(terminal_input::MouseReport& report) {
  Gpm_Event event{};
  if (fd_ < 0) return false;
  if (library_->Gpm_GetEvent(&event) <= 0) {
    library_->Gpm_Close();
    fd_ = -1;
    return false;
  }
  report = ReportOf(event);
  return true;
}

}  // namespace ph
