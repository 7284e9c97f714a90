#include "platform/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/speaker.h"
#include "platform/terminal_cells.h"
#include "platform/terminal_curses.h"
#include "platform/terminal_keys.h"
#include "platform/terminal_signals.h"
#include "platform/terminal_update.h"

namespace ph {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEscapeDelayMs = 25;
// After Esc, how long the next key may take to count as Alt+key. Terminals
// send Alt+key as Esc and the key in one write, so ncurses has usually read
// it already while it waited the escape delay.
constexpr int kAltFollowMs = 5;
constexpr std::chrono::microseconds kKeyTestInterval{1000};

// Motion reports without a button held ("any-motion" tracking); curses only
// asks for button tracking.
constexpr std::string_view kAnyMotionOn = "\033[?1003h";
constexpr std::string_view kAnyMotionOff = "\033[?1003l";
// Every mouse mode curses may have turned on, for the crash path.
constexpr std::string_view kMouseModesOff = "\033[?1003l\033[?1006l\033[?1002l\033[?1000l";

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A terminfo string without its padding marks ("$<5>"), which only tputs
// understands; empty when the terminal lacks it.
std::string CapabilityText(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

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
  void ShowNow(const Console& console) override { Present(console); }
  void ToneOn(int hz) override { speaker_.ToneOn(hz); }
  void ToneOff() override { speaker_.ToneOff(); }
  void Bell() override { beep(); }
  bool BreakRequested() override { return terminal_signals::BreakRequested() || input_lost_; }
  void DropWaitingInput() override { flushinp(); }
  bool Monochrome() const override { return painter_.Depth() == ColourDepth::kNone; }
  bool HasMouse() const override { return has_mouse_; }
  void Close() override;

 private:
  void SetUpInput();
  std::string CrashResetText() const;

  // Output.
  void Present(const Console& console);
  void DrawTooSmallNotice();
  bool PlaceCursor(const Console& console, bool cells_handed);
  void ShowCursor(bool visible);
  void HandleSignals();
  void Resize();

  // Input.
  bool ReadAvailable(Console& console);
  void Deliver(Console& console, int kind, wint_t value);
  void DeliverKeyCode(Console& console, int code);
  void DeliverMouse(Console& console);
  void WaitForTerminal(int timeout_ms);

  SCREEN* screen_;
  termios saved_modes_;
  int out_fd_;
  int in_fd_;
  CellPainter painter_;
  ScreenHandover handover_{painter_};
  bool has_mouse_ = false;
  bool closed_ = false;
  bool input_lost_ = false;
  bool any_motion_sent_ = false;
  bool too_small_ = false;
  bool redraw_all_ = true;
  int cursor_visible_ = -1;  // as last told to curses; -1 not yet
  int cursor_row_ = -1;      // where the visible cursor was last shown
  int cursor_column_ = -1;
  std::uint64_t shown_generation_ = 0;
  Clock::time_point input_checked_{};  // when the terminal's input was last read
  Speaker speaker_;
};

CursesTerminal::CursesTerminal(SCREEN* screen, const termios& saved_modes)
    : screen_(screen),
      saved_modes_(saved_modes),
      out_fd_(STDOUT_FILENO),
      in_fd_(STDIN_FILENO),
      painter_(ColourDepth::kNone, LocaleIsUtf8()) {
  if (has_colors()) start_color();
  painter_ = CellPainter(DetectColourDepth(), LocaleIsUtf8());
  painter_.DefinePairs();
  // Curses would otherwise break every refresh into pieces to look for
  // typed-ahead input between them, a poll and a write each; a refresh here
  // is small and is always finished.
  typeahead(-1);
  SetUpInput();
  too_small_ = LINES < kScreenRows || COLS < kScreenColumns;
  terminal_signals::ArmCrash(out_fd_, saved_modes_, CrashResetText());
}

void CursesTerminal::SetUpInput() {
  raw();  // Ctrl-C, Ctrl-\, Ctrl-Z, Ctrl-S and Ctrl-Q arrive as keys
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  for (const terminal_keys::Binding& binding : terminal_keys::BindingsToDefine())
    define_key(binding.sequence, binding.code);
  mouseinterval(0);  // no click detection: every press and release at once
  mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
  has_mouse_ = has_mouse();
}

std::string CursesTerminal::CrashResetText() const {
  std::string text;
  if (has_mouse_) text += kMouseModesOff;
  for (const char* name : {"rmkx", "sgr0", "cnorm", "rmcup"}) text += CapabilityText(name);
  return text;
}

void CursesTerminal::Close() {
  if (closed_) return;
  closed_ = true;
  speaker_.ToneOff();
  if (any_motion_sent_) WriteAll(out_fd_, kAnyMotionOff);
  curs_set(1);
  endwin();
  delscreen(screen_);
  terminal_signals::Disarm();
}

// ---- Output ---------------------------------------------------------------

// Refreshes the terminal only when the cells or the cursor changed since the
// last refresh: a refresh that finds nothing to do still costs curses a
// look at the whole screen and at the input.
void CursesTerminal::Present(const Console& console) {
  if (too_small_) {
    if (redraw_all_) DrawTooSmallNotice();
    redraw_all_ = false;
    return;
  }
  bool changed = redraw_all_;
  if (redraw_all_) handover_.Forget();
  if (changed || console.Generation() != shown_generation_) {
    changed = handover_.Hand(console.Memory()) || changed;
    shown_generation_ = console.Generation();
    redraw_all_ = false;
  }
  changed = PlaceCursor(console, changed) || changed;
  if (!changed) return;
  wrefresh(stdscr);
  // Sent after curses has written its own mouse set-up: turning button
  // tracking on would turn any-motion tracking off again.
  if (has_mouse_ && !any_motion_sent_) {
    WriteAll(out_fd_, kAnyMotionOn);
    any_motion_sent_ = true;
  }
}

void CursesTerminal::DrawTooSmallNotice() {
  std::string notice = "PageHaven needs an 80 x 25 terminal; this one is " + std::to_string(COLS) + " x " +
                       std::to_string(LINES) + ".";
  werase(stdscr);
  wattrset(stdscr, A_NORMAL);
  mvwaddnstr(stdscr, 0, 0, notice.c_str(), COLS);
  ShowCursor(false);
  wrefresh(stdscr);
}

// True when the cursor is to be shown elsewhere than at the last refresh.
// A hidden cursor is left wherever curses' output ends, which spares a
// cursor move at every refresh. `cells_handed`: handing cells over moved
// curses' cursor, so it is placed again.
bool CursesTerminal::PlaceCursor(const Console& console, bool cells_handed) {
  const bool visible = console.CursorVisible();
  const bool was_visible = cursor_visible_ == 1;
  ShowCursor(visible);
  leaveok(stdscr, visible ? FALSE : TRUE);
  if (!visible) return was_visible;
  const int row = console.CursorScreenRow() - 1;
  const int column = std::clamp(console.CursorScreenColumn(), 1, kScreenColumns) - 1;
  const bool moved = !was_visible || row != cursor_row_ || column != cursor_column_;
  // Only then: a move, even to the same place, makes curses refresh at its
  // next look at the input.
  if (moved || cells_handed) wmove(stdscr, row, column);
  cursor_row_ = row;
  cursor_column_ = column;
  return moved;
}

void CursesTerminal::ShowCursor(bool visible) {
  if (cursor_visible_ == static_cast<int>(visible)) return;
  curs_set(visible ? 1 : 0);
  cursor_visible_ = visible;
}

void CursesTerminal::HandleSignals() {
  if (terminal_signals::TakeResume()) {
    // Back from a stop: the terminal may have been used by others meanwhile.
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    any_motion_sent_ = false;
    cursor_visible_ = -1;
    clearok(curscr, TRUE);
    redraw_all_ = true;
  }
  if (terminal_signals::TakeResize()) Resize();
}

void CursesTerminal::Resize() {
  winsize size{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
    resizeterm(size.ws_row, size.ws_col);
  too_small_ = LINES < kScreenRows || COLS < kScreenColumns;
  werase(stdscr);
  clearok(curscr, TRUE);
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
    if (Clock::now() - input_checked_ >= kKeyTestInterval) ReadAvailable(console);
    return;
  }
  bool arrived = ReadAvailable(console);
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!BreakRequested()) {
    if (timeout_ms < 0 ? console.QueuedKeys() > 0 : arrived) return;
    int wait_ms = -1;
    if (timeout_ms > 0 && timeout_ms != kUntilInput) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return;
      wait_ms = static_cast<int>(left);
    }
    WaitForTerminal(wait_ms);
    HandleSignals();
    Present(console);
    arrived = ReadAvailable(console) || arrived;
  }
}

// Sleeps until the terminal has input, a wake-up signal comes or the time
// is up (-1: no limit). The signals are held from the check to the sleep so
// that one arriving in between still ends the sleep.
void CursesTerminal::WaitForTerminal(int timeout_ms) {
  sigset_t wake = terminal_signals::WakeSignals();
  sigset_t previous;
  sigprocmask(SIG_BLOCK, &wake, &previous);
  if (!terminal_signals::AnyPending()) {
    pollfd input{in_fd_, POLLIN, 0};
    timespec limit{timeout_ms / 1000, static_cast<long>(timeout_ms % 1000) * 1000000L};
    int ready = ::ppoll(&input, 1, timeout_ms < 0 ? nullptr : &limit, &previous);
    // A terminal that hung up wakes every poll at once; treat it as the
    // hang-up signal it usually comes with rather than spinning on it.
    if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL))) input_lost_ = true;
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

// Moves everything the terminal has sent into the console; true if anything
// (key or mouse report) came.
bool CursesTerminal::ReadAvailable(Console& console) {
  input_checked_ = Clock::now();
  bool arrived = false;
  wtimeout(stdscr, 0);
  wint_t value = 0;
  int kind;
  while ((kind = wget_wch(stdscr, &value)) != ERR) {
    arrived = true;
    Deliver(console, kind, value);
  }
  return arrived;
}

void CursesTerminal::Deliver(Console& console, int kind, wint_t value) {
  // Esc directly followed by a letter or digit is an Alt key; otherwise the
  // Esc is a key of its own and what followed is delivered after it.
  while (kind == OK && value == 27) {
    wint_t next = 0;
    wtimeout(stdscr, kAltFollowMs);
    int next_kind = wget_wch(stdscr, &next);
    wtimeout(stdscr, 0);
    if (next_kind == OK) {
      if (auto alt = terminal_keys::AltOf(static_cast<char32_t>(next))) {
        console.QueueKey(*alt);
        return;
      }
    }
    console.QueueKey(KeyEvent::Char(27));
    if (next_kind == ERR) return;
    kind = next_kind;
    value = next;
  }
  if (kind == KEY_CODE_YES) {
    DeliverKeyCode(console, static_cast<int>(value));
  } else if (auto key = terminal_keys::FromCharacter(static_cast<char32_t>(value))) {
    console.QueueKey(*key);
  }
}

void CursesTerminal::DeliverKeyCode(Console& console, int code) {
  if (code == KEY_MOUSE) {
    DeliverMouse(console);
  } else if (auto key = terminal_keys::FromKeyCode(code)) {
    console.QueueKey(*key);
  }
  // KEY_RESIZE and keys without a PC equivalent are dropped; resizes are
  // handled from the signal.
}

void CursesTerminal::DeliverMouse(Console& console) {
  MEVENT event{};
  if (getmouse(&event) != OK) return;
  MouseDriver& mouse = console.Mouse();
  if (event.bstate & REPORT_MOUSE_POSITION) mouse.ReportPosition(event.x, event.y);
  if (event.bstate & BUTTON1_PRESSED) mouse.ReportButton(false, true);
  if (event.bstate & BUTTON1_RELEASED) mouse.ReportButton(false, false);
  if (event.bstate & BUTTON3_PRESSED) mouse.ReportButton(true, true);
  if (event.bstate & BUTTON3_RELEASED) mouse.ReportButton(true, false);
  // The wheel (buttons 4 and 5) is no part of the PC mouse.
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
