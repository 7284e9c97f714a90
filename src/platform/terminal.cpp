#include "platform/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/speaker.h"
#include "platform/terminal_capabilities.h"
#include "platform/terminal_cells.h"
#include "platform/terminal_curses.h"
#include "platform/terminal_input_stream.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_update.h"

namespace ph {
namespace {

using Clock = std::chrono::steady_clock;

// How long a sequence that has begun (an Esc above all) waits for its next
// byte: Esc and a key within it are Alt+key, Esc alone is the Esc key.
// Terminals send a sequence, and Alt+key, in one write.
constexpr int kEscapeDelayMs = 25;
constexpr std::chrono::microseconds kKeyTestInterval{1000};
// How long a screen shown outside a wait is held back: about one frame of
// a terminal's display. A message replaced sooner would reach the
// terminal and be overwritten before it could be drawn, at the cost of its
// bytes twice (the loading line around a quick End or Home).
constexpr std::chrono::milliseconds kUnseenFlash{16};
// The most read from the terminal at a time.
constexpr std::size_t kReadSize = 4096;

// Motion reports without a button held ("any-motion" tracking); curses only
// asks for button tracking.
constexpr std::string_view kAnyMotionOn = "\033[?1003h";
constexpr std::string_view kAnyMotionOff = "\033[?1003l";
// At the end: how long the release of a click that ended the program may
// take (a human click lasts 80-120 ms, and the closing cue has passed
// since the press), and how long the terminal may take to answer a status
// request ("\033[5n": "\033[0n" or "\033[3n").
constexpr int kReleaseWaitMs = 200;
constexpr int kStatusWaitMs = 200;
constexpr std::string_view kStatusRequest = "\033[5n";
constexpr std::string_view kStatusOk = "\033[0n";
constexpr std::string_view kStatusBad = "\033[3n";
// Every mouse mode curses may have turned on, for the crash path.
constexpr std::string_view kMouseModesOff = "\033[?1003l\033[?1006l\033[?1002l\033[?1000l";

// A terminal left in non-blocking mode by another program answers EAGAIN
// when its buffer is full: the rest waits until it can take more.
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd output{fd, POLLOUT, 0};
      if (::poll(&output, 1, -1) < 0 && errno != EINTR) return;
      continue;
    }
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

int DiscardOutput(int) { return 0; }

bool LocaleIsUtf8() {
  std::string_view codeset = nl_langinfo(CODESET);
  return codeset == "UTF-8" || codeset == "utf8";
}

class CursesTerminal final : public TerminalBackend {
 public:
  CursesTerminal(SCREEN* screen, const termios& saved_modes);
  ~CursesTerminal() override { Close(); }
  CursesTerminal(const CursesTerminal&) = delete;
  CursesTerminal& operator=(const CursesTerminal&) = delete;

  void Pump(Console& console, int timeout_ms) override;
  void Pause(Console& console, int ms) override;
  void ShowNow(const Console& console) override;
  void ToneOn(int hz) override { speaker_.ToneOn(hz); }
  void ToneOff() override { speaker_.ToneOff(); }
  void Bell() override { beep(); }
  bool BreakRequested() override {
    if (show_due_) ShowIfDue();
    return terminal_signals::BreakRequested() || input_lost_;
  }
  void DropWaitingInput() override { DropInput(); }
  bool Monochrome() const override { return painter_.Depth() == ColourDepth::kNone; }
  bool HasMouse() const override { return has_mouse_; }
  void Close() override;

 private:
  void SetUpInput();
  void ResumeInput();
  std::string CrashResetText() const;

  // Output.
  void Present(const Console& console);
  void DrawTooSmallNotice();
  void ShowIfDue();
  static std::optional<ScreenPlace> CursorPlace(const Console& console);
  void ShowCursor(bool visible);
  void TellCurses();
  void ParkCursorForCurses();
  void HandleSignals();
  void Resize();

  // Input.
  enum class Woken { kInput, kSignal, kTimeout };
  bool TakeInput(Console* console, int timeout_ms);
  bool AwaitRestOfSequence();
  bool ReadTerminal();
  bool Decode(Console* console, bool more_may_come);
  void Deliver(Console& console, const terminal_input::Event& event);
  static void DeliverMouse(Console& console, const terminal_input::MouseReport& report);
  Woken WaitForTerminal(int timeout_ms);
  void DropInput();
  // Leaving.
  void AwaitRelease();
  void DiscardPendingInput();

  SCREEN* screen_;
  termios saved_modes_;
  int out_fd_;
  int in_fd_;
  CellPainter painter_;
  ScreenWriter writer_;
  std::string output_;  // the bytes of one refresh, sent in one write
  bool has_mouse_ = false;
  bool closed_ = false;
  std::atomic<bool> input_lost_ = false;  // also asked by the printer's break watch
  bool too_small_ = false;
  bool redraw_all_ = true;
  int cursor_visible_ = -1;  // as last told to curses; -1 not yet
  std::optional<ScreenPlace> cursor_place_;  // where the visible cursor was last put
  bool curses_told_ = false;  // of the rendition the writer may leave
  std::uint64_t shown_generation_ = 0;
  Clock::time_point input_checked_{};  // when the terminal's input was last read
  // A screen asked for outside a wait, shown at the first look for a break
  // after this time unless a wait shows it first.
  std::optional<Clock::time_point> show_due_;
  const Console* show_console_ = nullptr;
  terminal_input::InputStream stream_{{}, false};
  bool stream_ready_ = false;  // stream_ knows the terminal's key strings
  Speaker speaker_;
};

CursesTerminal::CursesTerminal(SCREEN* screen, const termios& saved_modes)
    : screen_(screen),
      saved_modes_(saved_modes),
      out_fd_(STDOUT_FILENO),
      in_fd_(STDIN_FILENO),
      painter_(DetectColourDepth(), LocaleIsUtf8(), LineSetOfTerminal()),
      writer_(CapabilitiesOfTerminal(), painter_) {
  // Curses itself draws only the too-small notice, and blanks the last row
  // on the way out, in plain grey on black.
  typeahead(-1);  // its few refreshes are never broken up to look for input
  SetUpInput();
  // Curses' first refresh sends the set-up it has gathered. The screen
  // writer's bytes come after it; curses refreshes again only for the
  // notice and a resize, as its standard screen is not touched otherwise.
  // Its colours are started after it: a first refresh in colour painted
  // every blank cell, a row per write, just before the writer cleared the
  // screen again.
  wrefresh(stdscr);
  if (has_colors()) start_color();
  if (painter_.Depth() != ColourDepth::kNone) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  too_small_ = LINES < kScreenRows || COLS < kScreenColumns;
  writer_.SetSize(LINES, COLS);
  terminal_signals::ArmCrash(out_fd_, saved_modes_, CrashResetText());
}

// The terminal's bytes are read and decoded here; curses only sets the
// modes up (raw input, the keypad's transmit mode, mouse tracking) and
// turns them off at a stop and at the end.
void CursesTerminal::SetUpInput() {
  raw();  // Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // The mouse is read from the terminal's reports only. On the Linux
  // console curses would take it from gpm instead, whose events never come
  // as input; an empty list of gpm terminals keeps it to the reports.
  ::setenv("NCURSES_GPM_TERMS", "", 1);
  mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  has_mouse_ = has_mouse();
  // After curses' own tracking mode, which it has written out: button
  // tracking turned on later would turn any-motion tracking off again.
  if (has_mouse_) WriteAll(out_fd_, kAnyMotionOn);
}

// The input modes again after a stop. Curses' stop handler turned the
// keypad mode off and does not turn it on again by itself.
void CursesTerminal::ResumeInput() {
  keypad(stdscr, TRUE);
  if (!has_mouse_) return;
  mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  WriteAll(out_fd_, kAnyMotionOn);
}

std::string CursesTerminal::CrashResetText() const {
  std::string text;
  if (has_mouse_) text += kMouseModesOff;
  for (const char* name : {"rmkx", "rmacs", "sgr0", "cnorm", "rmcup"}) text += CapabilityText(name);
  return text;
}

// Nothing the terminal sent to the program may reach whatever reads the
// terminal next (the shell would run it): the release of a click that ended
// the program is taken first, then tracking is turned off and what is still
// on its way is read and dropped.
void CursesTerminal::Close() {
  if (closed_) return;
  closed_ = true;
  speaker_.ToneOff();
  if (!input_lost_) AwaitRelease();
  if (has_mouse_) {
    WriteAll(out_fd_, kAnyMotionOff);
    mousemask(0, nullptr);
  }
  if (!input_lost_) DiscardPendingInput();
  ParkCursorForCurses();
  curs_set(1);
  endwin();
  delscreen(screen_);
  terminal_signals::Disarm();
}

void CursesTerminal::AwaitRelease() {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReleaseWaitMs);
  while (stream_.ButtonHeld() && !BreakRequested()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return;
    TakeInput(nullptr, static_cast<int>(left));
  }
}

// Asks the terminal for its status and drops everything it sends before the
// answer: reports it sent before tracking went off are then all in. A
// terminal that does not answer in time still has its input dropped.
void CursesTerminal::DiscardPendingInput() {
  WriteAll(out_fd_, kStatusRequest);
  DropInput();
  std::string received;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kStatusWaitMs);
  while (received.find(kStatusOk) == std::string::npos && received.find(kStatusBad) == std::string::npos) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd input{in_fd_, POLLIN, 0};
    if (left <= 0 || ::poll(&input, 1, static_cast<int>(left)) <= 0 || !(input.revents & POLLIN)) break;
    char bytes[256];
    ssize_t n = ::read(in_fd_, bytes, sizeof bytes);
    if (n <= 0) break;
    received.append(bytes, static_cast<std::size_t>(n));
    if (received.size() > 4096) received.erase(0, received.size() - 16);
  }
  ::tcflush(in_fd_, TCIFLUSH);
}

// ---- Output ---------------------------------------------------------------

// Writes to the terminal only when the cells or the cursor changed since the
// last refresh, all of a refresh in one write.
void CursesTerminal::Present(const Console& console) {
  show_due_.reset();
  if (too_small_) {
    if (redraw_all_) DrawTooSmallNotice();
    redraw_all_ = false;
    return;
  }
  const bool repaint = redraw_all_;
  if (redraw_all_) {
    writer_.Forget();
    curses_told_ = false;
    redraw_all_ = false;
  }
  const bool cells_changed = repaint || console.Generation() != shown_generation_;
  const std::optional<ScreenPlace> place = CursorPlace(console);
  ShowCursor(place.has_value());
  if (!cells_changed && place == cursor_place_) return;
  output_.clear();
  if (cells_changed) {
    writer_.Update(console.Memory(), output_);
    shown_generation_ = console.Generation();
  }
  // A hidden cursor is left wherever the cells' bytes end.
  if (place) writer_.PlaceCursor(*place, output_);
  cursor_place_ = place;
  WriteAll(out_fd_, output_);
  TellCurses();
}

// Curses puts the terminal back to normal when the program is suspended
// (it handles SIGTSTP) and at the end, from what it believes the rendition
// is. It is told, without a byte sent, that the rendition may be anything,
// so that it resets it.
void CursesTerminal::TellCurses() {
  if (curses_told_) return;
  vid_puts(A_BOLD | A_ALTCHARSET, 0, nullptr, DiscardOutput);
  curses_told_ = true;
}

// At the end curses blanks the last row, moving there from where it last
// put the cursor itself: the top left corner, as its own refreshes always
// leave it. The cursor is put there first.
void CursesTerminal::ParkCursorForCurses() {
  if (too_small_ || !writer_.Cursor() || *writer_.Cursor() == ScreenPlace{}) return;
  output_.clear();
  writer_.PlaceCursor(ScreenPlace{}, output_);
  WriteAll(out_fd_, output_);
}

// The screen is shown once the work that follows has lasted about a frame:
// long work (a large file read to its end) is looked in on for a break
// often, and shows it then.
void CursesTerminal::ShowNow(const Console& console) {
  if (!show_due_) show_due_ = Clock::now() + kUnseenFlash;
  show_console_ = &console;
}

void CursesTerminal::ShowIfDue() {
  if (Clock::now() >= *show_due_) Present(*show_console_);
}

void CursesTerminal::DrawTooSmallNotice() {
  std::string notice = "PageHaven needs an 80 x 25 terminal; this one is " + std::to_string(COLS) + " x " +
                       std::to_string(LINES) + ".";
  werase(stdscr);
  clearok(curscr, TRUE);  // the writer's cells are there, which curses does not know of
  wattrset(stdscr, A_NORMAL);
  mvwaddnstr(stdscr, 0, 0, notice.c_str(), COLS);
  wmove(stdscr, 0, 0);
  ShowCursor(false);
  wrefresh(stdscr);
  cursor_place_.reset();
}

// Where the console's cursor is shown; none when it is parked off the screen.
std::optional<ScreenPlace> CursesTerminal::CursorPlace(const Console& console) {
  if (!console.CursorVisible()) return std::nullopt;
  return ScreenPlace{console.CursorScreenRow() - 1, std::clamp(console.CursorScreenColumn(), 1, kScreenColumns) - 1};
}

void CursesTerminal::ShowCursor(bool visible) {
  if (cursor_visible_ == static_cast<int>(visible)) return;
  curs_set(visible ? 1 : 0);
  cursor_visible_ = visible;
}

void CursesTerminal::HandleSignals() {
  if (terminal_signals::TakeResume()) {
    // Back from a stop: the terminal may have been used by others meanwhile.
    ResumeInput();
    cursor_visible_ = -1;
    clearok(curscr, TRUE);
    redraw_all_ = true;
  }
  if (terminal_signals::TakeResize()) Resize();
}

// Curses refreshes its resized screen now (the notice, or a blank one), not
// at its next look at the input, where it would wipe the writer's repaint.
void CursesTerminal::Resize() {
  winsize size{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  too_small_ = LINES < kScreenRows || COLS < kScreenColumns;
  werase(stdscr);
  clearok(curscr, TRUE);
  if (!too_small_) wrefresh(stdscr);
  writer_.SetSize(LINES, COLS);
  redraw_all_ = true;
}

void CursesTerminal::Pause(Console& console, int ms) {
  HandleSignals();
  Present(console);
  speaker_.Pause(ms);
}

// ---- Input ----------------------------------------------------------------

void CursesTerminal::Pump(Console& console, int timeout_ms) {
  HandleSignals();
  Present(console);
  if (timeout_ms == 0) {
    // A key test asks the terminal at most once per interval: long scans
    // test for keys every few hundred lines, and a system call each time
    // would cost them more than the scanning. A key is then seen at most
    // that much later, which nobody typing can tell.
    if (Clock::now() - input_checked_ >= kKeyTestInterval) TakeInput(&console, 0);
    return;
  }
  const bool timed = timeout_ms > 0 && timeout_ms != kUntilInput;
  const Clock::time_point deadline = timed ? Clock::now() + std::chrono::milliseconds(timeout_ms) : Clock::time_point{};
  bool arrived = false;
  while (!BreakRequested()) {
    if (timeout_ms < 0 ? console.QueuedKeys() > 0 : arrived) return;
    int wait_ms = -1;
    if (timed) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      wait_ms = static_cast<int>(left);
    }
    arrived = TakeInput(&console, wait_ms) || arrived;
    HandleSignals();
    Present(console);
  }
}

// Waits up to `timeout_ms` (-1: no limit) for the terminal's input, reads
// what it has sent and hands the keys and mouse reports to `console` (none:
// they are dropped); true if anything came. A sequence that has begun is
// completed first, so that none is left half-read.
bool CursesTerminal::TakeInput(Console* console, int timeout_ms) {
  const bool arrived = WaitForTerminal(timeout_ms) == Woken::kInput && ReadTerminal();
  if (arrived) {
    while (Decode(console, true))
      if (!AwaitRestOfSequence()) Decode(console, false);
  }
  input_checked_ = Clock::now();
  return arrived;
}

// Reads the next bytes of a begun sequence if they come within the escape
// delay; false when they do not (the sequence is then decided on).
bool CursesTerminal::AwaitRestOfSequence() {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kEscapeDelayMs);
  while (!BreakRequested()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    Woken woken = WaitForTerminal(static_cast<int>(left));
    if (woken == Woken::kInput) return ReadTerminal();
    if (woken == Woken::kTimeout) return false;
  }
  return false;
}

// One read of what the terminal has sent, which is known to be there.
bool CursesTerminal::ReadTerminal() {
  std::array<char, kReadSize> bytes;
  ssize_t n = ::read(in_fd_, bytes.data(), bytes.size());
  if (n > 0) {
    // The terminal's key strings are looked up at the first input, not
    // before the first screen is shown.
    if (!stream_ready_) {
      stream_ = terminal_input::InputStream(terminal_keys::DescribedKeys(), has_mouse_);
      stream_ready_ = true;
    }
    stream_.Append({bytes.data(), static_cast<std::size_t>(n)});
    return true;
  }
  // A terminal that reads as ended (or fails) has hung up.
  if (n == 0 || (errno != EINTR && errno != EAGAIN)) input_lost_ = true;
  return false;
}

// Passes the events decoded so far on; true while an unfinished sequence
// at the end waits for more.
bool CursesTerminal::Decode(Console* console, bool more_may_come) {
  terminal_input::Event event;
  for (;;) {
    switch (stream_.Next(more_may_come, event)) {
      case terminal_input::InputStream::Result::kEvent:
        if (console != nullptr) Deliver(*console, event);
        break;
      case terminal_input::InputStream::Result::kNeedMore: return true;
      case terminal_input::InputStream::Result::kNone: return false;
    }
  }
}

void CursesTerminal::Deliver(Console& console, const terminal_input::Event& event) {
  if (event.kind == terminal_input::Event::Kind::kKey) {
    console.QueueKey(event.key);
  } else {
    DeliverMouse(console, event.mouse);
  }
}

void CursesTerminal::DeliverMouse(Console& console, const terminal_input::MouseReport& report) {
  using namespace terminal_input;
  MouseDriver& mouse = console.Mouse();
  if (report.changes & kMoved) mouse.ReportPosition(report.column, report.row);
  if (report.changes & kLeftDown) mouse.ReportButton(false, true);
  if (report.changes & kLeftUp) mouse.ReportButton(false, false);
  if (report.changes & kRightDown) mouse.ReportButton(true, true);
  if (report.changes & kRightUp) mouse.ReportButton(true, false);
  if (report.changes & kWheelUp) mouse.ReportWheel(MouseDriver::Notch::kUp);
  if (report.changes & kWheelDown) mouse.ReportWheel(MouseDriver::Notch::kDown);
}

// Sleeps until the terminal has input, a wake-up signal comes or the time
// is up (-1: no limit). A signal that comes before the sleep has already
// made the wake-up descriptor readable, so it still ends the sleep.
CursesTerminal::Woken CursesTerminal::WaitForTerminal(int timeout_ms) {
  std::array<pollfd, 2> waited{{{in_fd_, POLLIN, 0}, {terminal_signals::WakeFd(), POLLIN, 0}}};
  int ready = ::poll(waited.data(), waited.size(), timeout_ms);
  if (ready == 0) return Woken::kTimeout;
  if (ready < 0) return Woken::kSignal;
  if (waited[1].revents != 0) terminal_signals::DrainWake();
  // A terminal that hung up wakes every poll at once; treat it as the
  // hang-up signal it usually comes with rather than spinning on it.
  if (waited[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    input_lost_ = true;
    return Woken::kSignal;
  }
  return waited[0].revents & POLLIN ? Woken::kInput : Woken::kSignal;
}

// What the terminal has sent and the program has not taken goes.
void CursesTerminal::DropInput() {
  stream_.Clear();
  ::tcflush(in_fd_, TCIFLUSH);
}

}  // namespace

TerminalBackend::~TerminalBackend() = default;

std::unique_ptr<TerminalBackend> TerminalBackend::Open(std::string& error) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
    error = "standard input and output must be a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0') {
    error = "TERM is not set";
    return nullptr;
  }
  std::setlocale(LC_CTYPE, "");
  // Exported sizes would freeze the screen size across resizes.
  ::unsetenv("LINES");
  ::unsetenv("COLUMNS");
  termios saved_modes{};
  ::tcgetattr(STDOUT_FILENO, &saved_modes);

  terminal_signals::ArmBreakAndResize();
  SCREEN* screen = newterm(term, stdout, stdin);
  if (screen == nullptr) {
    terminal_signals::Disarm();
    error = std::string("unknown terminal type \"") + term + "\"";
    return nullptr;
  }
  if (CapabilityText("cup").empty()) {
    endwin();
    delscreen(screen);
    terminal_signals::Disarm();
    error = std::string("terminal type \"") + term + "\" cannot position the cursor";
    return nullptr;
  }
  return std::make_unique<CursesTerminal>(screen, saved_modes);
}

}  // namespace ph
