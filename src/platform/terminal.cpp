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
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/speaker.h"
#include "platform/terminal_capabilities.h"
#include "platform/terminal_cells.h"
#include "platform/terminal_curses.h"
#include "platform/terminal_input_decoder.h"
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
  static std::optional<ScreenPlace> CursorPlace(const Console& console);
  void ShowCursor(bool visible);
  void TellCurses();
  void ParkCursorForCurses();
  void HandleSignals();
  void Resize();

  // Input.
  struct Input {
    wint_t value = 0;
    bool key_code = false;  // a curses key code, else a character
  };
  bool ReadAvailable(Console& console);
  bool NextInput(int timeout_ms, Input& input);
  void Deliver(Console& console, const Input& input);
  void DeliverEscape(Console& console);
  void DeliverKeyCode(Console& console, int code);
  void DeliverMouse(Console& console);
  static std::optional<KeyEvent> KeyOfBoundSequence(int code);
  void NoteButtons(mmask_t state);
  // Leaving.
  void AwaitRelease();
  void DiscardPendingInput();
  void WaitForTerminal(int timeout_ms);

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
  bool any_motion_sent_ = false;
  bool too_small_ = false;
  bool redraw_all_ = true;
  int cursor_visible_ = -1;  // as last told to curses; -1 not yet
  std::optional<ScreenPlace> cursor_place_;  // where the visible cursor was last put
  bool curses_told_ = false;  // of the rendition the writer may leave
  std::uint64_t shown_generation_ = 0;
  Clock::time_point input_checked_{};  // when the terminal's input was last read
  mmask_t buttons_down_ = 0;  // BUTTON1_PRESSED / BUTTON3_PRESSED of presses not yet released
  std::deque<Input> unread_;  // characters after an Esc that the decoding left over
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
  if (has_colors()) start_color();
  if (painter_.Depth() != ColourDepth::kNone) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  typeahead(-1);  // its few refreshes are never broken up to look for input
  SetUpInput();
  // Curses' first refresh sends the set-up it has gathered. The screen
  // writer's bytes come after it; curses refreshes again only for the
  // notice and a resize, as its standard screen is not touched otherwise.
  wrefresh(stdscr);
  too_small_ = LINES < kScreenRows || COLS < kScreenColumns;
  writer_.SetSize(LINES, COLS);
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
  if (any_motion_sent_) WriteAll(out_fd_, kAnyMotionOff);
  if (has_mouse_) mousemask(0, nullptr);
  if (!input_lost_) DiscardPendingInput();
  ParkCursorForCurses();
  curs_set(1);
  endwin();
  delscreen(screen_);
  terminal_signals::Disarm();
}

void CursesTerminal::AwaitRelease() {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(kReleaseWaitMs);
  Input input;
  while (buttons_down_ != 0 && !terminal_signals::BreakRequested()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || !NextInput(static_cast<int>(left), input)) return;
    if (!input.key_code || static_cast<int>(input.value) != KEY_MOUSE) continue;
    MEVENT event{};
    if (getmouse(&event) == OK) NoteButtons(event.bstate);
  }
}

// Asks the terminal for its status and drops everything it sends before the
// answer: reports it sent before tracking went off are then all in. A
// terminal that does not answer in time still has its input dropped.
void CursesTerminal::DiscardPendingInput() {
  WriteAll(out_fd_, kStatusRequest);
  flushinp();
  unread_.clear();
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
  // Sent after curses has written its own mouse set-up: turning button
  // tracking on would turn any-motion tracking off again.
  if (has_mouse_ && !any_motion_sent_) {
    WriteAll(out_fd_, kAnyMotionOn);
    any_motion_sent_ = true;
  }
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

void CursesTerminal::DrawTooSmallNotice() {
  std::string notice = "PageHaven needs an 80 x 25 terminal; this one is " + std::to_string(COLS) + " x " +
                       std::to_string(LINES) + ".";
  werase(stdscr);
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
    mousemask(ALL_MOUSE_EVENTS | REPORT_MOUSE_POSITION, nullptr);
    any_motion_sent_ = false;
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
    if (!unread_.empty() || Clock::now() - input_checked_ >= kKeyTestInterval) ReadAvailable(console);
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
  Input input;
  while (NextInput(0, input)) {
    arrived = true;
    Deliver(console, input);
  }
  return arrived;
}

// The next character or key code: one put back by the escape decoding
// first, then what curses has, waiting up to `timeout_ms` for it.
bool CursesTerminal::NextInput(int timeout_ms, Input& input) {
  if (!unread_.empty()) {
    input = unread_.front();
    unread_.pop_front();
    return true;
  }
  wtimeout(stdscr, timeout_ms);
  int kind = wget_wch(stdscr, &input.value);
  wtimeout(stdscr, 0);
  input.key_code = kind == KEY_CODE_YES;
  return kind != ERR;
}

void CursesTerminal::Deliver(Console& console, const Input& input) {
  if (input.key_code) {
    DeliverKeyCode(console, static_cast<int>(input.value));
  } else if (input.value == 27) {
    DeliverEscape(console);
  } else if (auto key = terminal_keys::FromCharacter(static_cast<char32_t>(input.value))) {
    console.QueueKey(*key);
  }
}

// An Esc that curses did not turn into a key: a key sequence its terminal
// description lacks, Alt+key, another sequence or the Esc key. The
// characters after it are gathered while they come within the delays; what
// the decoding leaves over is read again as keys of their own.
void CursesTerminal::DeliverEscape(Console& console) {
  using terminal_input::Decoded;
  std::u32string sequence(1, U'\033');
  Decoded decoded;
  Input next;
  bool ended_by_other = false;
  for (;;) {
    decoded = terminal_input::DecodeEscape(sequence, true);
    if (decoded.kind != Decoded::Kind::kNeedMore) break;
    int wait_ms = sequence.size() == 1 ? kAltFollowMs : kEscapeDelayMs;
    if (!NextInput(wait_ms, next)) {
      decoded = terminal_input::DecodeEscape(sequence, false);
      break;
    }
    if (next.key_code) {  // a key curses decoded ends what came before it
      decoded = terminal_input::DecodeEscape(sequence, false);
      ended_by_other = true;
      break;
    }
    sequence += static_cast<char32_t>(next.value);
  }
  if (ended_by_other) unread_.push_front(next);
  for (std::size_t i = sequence.size(); i > decoded.used; --i) unread_.push_front(Input{sequence[i - 1], false});
  if (decoded.kind == Decoded::Kind::kKey) console.QueueKey(decoded.key);
  if (decoded.kind == Decoded::Kind::kEscape) console.QueueKey(KeyEvent::Char(27));
}

void CursesTerminal::DeliverKeyCode(Console& console, int code) {
  if (code == KEY_MOUSE) {
    DeliverMouse(console);
  } else if (auto key = terminal_keys::FromKeyCode(code)) {
    console.QueueKey(*key);
  } else if (auto bound = KeyOfBoundSequence(code)) {
    console.QueueKey(*bound);
  }
  // KEY_RESIZE and keys without a PC equivalent are dropped; resizes are
  // handled from the signal.
}

// A key curses knows by a code of its own (a modified cursor key such as
// Ctrl+Page Down under TERM=xterm) is what its sequence decodes to, so that
// it reads the same whether or not the terminal description names it.
std::optional<KeyEvent> CursesTerminal::KeyOfBoundSequence(int code) {
  char* bound = keybound(code, 0);
  if (bound == nullptr) return std::nullopt;
  std::u32string sequence;
  for (const char* p = bound; *p != '\0'; ++p) sequence += static_cast<char32_t>(static_cast<unsigned char>(*p));
  std::free(bound);
  terminal_input::Decoded decoded = terminal_input::DecodeEscape(sequence, false);
  if (decoded.kind != terminal_input::Decoded::Kind::kKey || decoded.used != sequence.size()) return std::nullopt;
  return decoded.key;
}

void CursesTerminal::NoteButtons(mmask_t state) {
  if (state & (BUTTON1_PRESSED | BUTTON3_PRESSED)) buttons_down_ |= state & (BUTTON1_PRESSED | BUTTON3_PRESSED);
  if (state & BUTTON1_RELEASED) buttons_down_ &= ~static_cast<mmask_t>(BUTTON1_PRESSED);
  if (state & BUTTON3_RELEASED) buttons_down_ &= ~static_cast<mmask_t>(BUTTON3_PRESSED);
}

void CursesTerminal::DeliverMouse(Console& console) {
  MEVENT event{};
  if (getmouse(&event) != OK) return;
  NoteButtons(event.bstate);
  MouseDriver& mouse = console.Mouse();
  if (event.bstate & REPORT_MOUSE_POSITION) mouse.ReportPosition(event.x, event.y);
  // A press and release that curses took for one click are both passed on.
  for (bool right : {false, true}) {
    if (event.bstate & (right ? BUTTON3_CLICKED : BUTTON1_CLICKED)) {
      mouse.ReportButton(right, true);
      mouse.ReportButton(right, false);
    }
  }
  if (event.bstate & BUTTON1_PRESSED) mouse.ReportButton(false, true);
  if (event.bstate & BUTTON1_RELEASED) mouse.ReportButton(false, false);
  if (event.bstate & BUTTON3_PRESSED) mouse.ReportButton(true, true);
  if (event.bstate & BUTTON3_RELEASED) mouse.ReportButton(true, false);
  // The wheel: buttons 4 (up) and 5 (down), a press for each notch.
  if (event.bstate & BUTTON4_PRESSED) mouse.ReportWheel(MouseDriver::Notch::kUp);
  if (event.bstate & BUTTON5_PRESSED) mouse.ReportWheel(MouseDriver::Notch::kDown);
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
