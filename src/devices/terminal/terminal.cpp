#include "devices/terminal/terminal.h"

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

#include "core/short_screen.h"
#include "devices/speaker/speaker.h"
#include "devices/terminal/escape_delay.h"
#include "devices/terminal/gpm_mouse.h"
#include "devices/terminal/terminal_capabilities.h"
#include "devices/terminal/terminal_cells.h"
#include "devices/terminal/terminal_input_stream.h"
#include "devices/terminal/terminal_keys.h"
#include "devices/terminal/terminal_signals.h"
#include "devices/terminal/screen_writer.h"

namespace ph {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::chrono::microseconds kKeyTestInterval{1000};
// How long a screen shown outside a wait is held back: about one frame of
// a terminal's display. A message replaced sooner would reach the
// terminal and be overwritten before it could be drawn, at the cost of its
// bytes twice (the loading line around a quick End or Home).
constexpr std::chrono::milliseconds kUnseenFlash{16};
// The most read from the terminal at a time.
constexpr std::size_t kReadSize = 4096;

// Motion reports without a button held ("any-motion" tracking); the
// description only gives button tracking.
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
// Every mouse mode that may be on, for the crash path.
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

// Every byte typed reaches the program as it is typed, unechoed: Ctrl-C,
// Ctrl-\\, Ctrl-Z, Ctrl-S and Ctrl-Q as keys, Enter as CR. The output keeps
// its processing but for turning LF into CR LF.
termios RawModes(termios modes) {
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK | ICRNL);
  modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO);
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return modes;
}

bool LocaleIsUtf8() {
  std::string_view codeset = nl_langinfo(CODESET);
  return codeset == "UTF-8" || codeset == "utf8";
}

class TerminfoTerminal final : public TerminalBackend {
 public:
  TerminfoTerminal(const termios& saved_modes, const termios& our_modes);
  ~TerminfoTerminal() override { Close(); }
  TerminfoTerminal(const TerminfoTerminal&) = delete;
  TerminfoTerminal& operator=(const TerminfoTerminal&) = delete;

  void Pump(Console& console, int timeout_ms) override;
  void Pause(Console& console, int ms) override;
  void ShowNow(const Console& console) override;
  void ToneOn(int hz) override { speaker_.ToneOn(hz); }
  void ToneOff() override { speaker_.ToneOff(); }
  void Bell() override { WriteAll(out_fd_, bell_); }
  bool BreakRequested() override {
    if (show_due_) ShowIfDue();
    return terminal_signals::BreakRequested() || input_lost_;
  }
  void DropWaitingInput() override { DropInput(); }
  bool Monochrome() const override { return painter_.Depth() == ColourDepth::kNone; }
  bool HasMouse() const override { return has_mouse_ || gpm_ != nullptr; }
  int ShownRows() const override { return Short() ? kShortScreenRows : kScreenRows; }
  void Close() override;

 private:
  std::string EnterText() const;
  std::string MouseText(bool on) const;
  std::string LeaveText() const;
  std::string CrashResetText() const;

  // Output.
  void Present(const Console& console);
  void DrawTooSmallNotice();
  void ShowIfDue();
  std::optional<ScreenPlace> ShownCursor(const Console& console) const;
  std::optional<ScreenPlace> ParkedCursor() const;
  void ShowCursor(bool visible, std::string& out);
  void HandleSignals();
  void ReadSize();
  void Resize();
  // A terminal of exactly 24 rows: the screen is shown without its spare row.
  bool Short() const { return rows_ == kShortScreenRows; }

  // Input.
  enum class Woken { kInput, kMouse, kSignal, kTimeout };
  bool TakeInput(Console* console, int timeout_ms);
  bool AwaitRestOfSequence();
  bool ReadTerminal();
  bool Decode(Console* console, bool more_may_come);
  void Deliver(Console& console, const terminal_input::Event& event);
  void DeliverMouse(Console& console, terminal_input::MouseReport report) const;
  Woken WaitForTerminal(int timeout_ms, bool with_gpm = true);
  bool TakeGpmEvent(Console* console);
  void DropInput();
  // Leaving.
  void AwaitRelease();
  void DiscardPendingInput();

  termios saved_modes_;
  int out_fd_;
  int in_fd_;
  CellPainter painter_;
  ScreenWriter writer_;
  std::string bell_;
  std::string output_;  // the bytes of one refresh, sent in one write
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  bool has_mouse_ = false;   // the terminal's own mouse reports
  std::unique_ptr<GpmMouse> gpm_;  // or on the Linux console, gpm's
  bool gpm_waiting_ = false;  // an event of gpm's is there to be read
  bool can_hide_cursor_ = false;
  std::string paste_on_;  // bracketed paste, where the terminal has it
  std::string paste_off_;
  int escape_delay_ms_ = terminal_input::kDefaultEscapeDelayMs;
  bool closed_ = false;
  std::atomic<bool> input_lost_ = false;  // also asked by the printer's break watch
  bool too_small_ = false;
  bool redraw_all_ = true;
  int cursor_visible_ = -1;  // as last written; -1 not yet
  std::optional<ScreenPlace> cursor_place_;  // where the visible cursor was last put
  std::uint64_t shown_generation_ = 0;
  int shown_spare_row_ = 0;
  Clock::time_point input_checked_{};  // when the terminal's input was last read
  // A screen asked for outside a wait, shown at the first look for a break
  // after this time unless a wait shows it first.
  std::optional<Clock::time_point> show_due_;
  const Console* show_console_ = nullptr;
  terminal_input::InputStream stream_{{}, false};
  bool stream_ready_ = false;  // stream_ knows the terminal's key strings
  Speaker speaker_;
};

// Pasted text marked as such, so that it is never read as keys: as the
// description says (BE, BD), or for an xterm (and the many terminals that
// pass for one) its well-known mode.
std::string BracketedPaste(bool on) {
  std::string text = CapabilityText(on ? "BE" : "BD");
  if (text.empty() && TerminalNamed("xterm")) text = on ? "\033[?2004h" : "\033[?2004l";
  return text;
}

// The mouse is read from the terminal's reports, which a terminal whose
// description has a mouse key, or any xterm, sends.
bool TerminalReportsMouse() { return !CapabilityText("kmous").empty() || TerminalNamed("xterm"); }

TerminfoTerminal::TerminfoTerminal(const termios& saved_modes, const termios& our_modes)
    : saved_modes_(saved_modes),
      out_fd_(STDOUT_FILENO),
      in_fd_(STDIN_FILENO),
      painter_(DetectColourDepth(), LocaleIsUtf8(), LineSetOfTerminal()),
      writer_(CapabilitiesOfTerminal(), painter_),
      bell_(CapabilityText("bel").empty() ? CapabilityText("flash") : CapabilityText("bel")),
      has_mouse_(TerminalReportsMouse()),
      can_hide_cursor_(!CapabilityText("civis").empty()),
      paste_on_(BracketedPaste(true)),
      paste_off_(BracketedPaste(false)),
      escape_delay_ms_(terminal_input::EscapeDelayMs(std::getenv("ESCDELAY"))) {
  ReadSize();
  writer_.SetSize(rows_, columns_);
  // On the Linux console gpm's events are read rather than the reports the
  // console's description names.
  gpm_ = GpmMouse::Open();
  if (gpm_) has_mouse_ = false;
  ::tcsetattr(out_fd_, TCSADRAIN, &our_modes);
  WriteAll(out_fd_, EnterText());
  terminal_signals::ArmReset(out_fd_, saved_modes_, our_modes, CrashResetText());
}

// What the program needs of the terminal, sent at the start and again after
// a stop: the line-drawing set ready, the alternate screen, the whole
// screen to scroll, no insert mode, wrapping at the margin, the keypad's
// transmit mode and mouse reports. The screen writer clears the screen.
std::string TerminfoTerminal::EnterText() const {
  std::string text = CapabilityText("enacs") + CapabilityText("smcup");
  const std::string csr = CapabilityText("csr");
  if (!csr.empty()) text += FilledIn(csr, 0, rows_ - 1);
  text += CapabilityText("rmir");
  if (CapabilityFlag("am")) text += CapabilityText("smam");
  text += CapabilityText("smkx") + paste_on_;
  if (has_mouse_) text += MouseText(true);
  return text;
}

// Button tracking as the description asks for it (with its encoding), then
// motion without a button held ("any-motion" tracking), which turning on
// button tracking after it would turn off again.
std::string TerminfoTerminal::MouseText(bool on) const {
  std::string buttons = CapabilityWith("XM", on ? 1 : 0);
  if (buttons.empty()) buttons = on ? "\033[?1000h" : "\033[?1000l";
  return on ? buttons + std::string(kAnyMotionOn) : std::string(kAnyMotionOff) + buttons;
}

// The terminal as it was: plain rendition, the last row blanked with the
// cursor at its start (where a terminal without an alternate screen has the
// shell go on), the cursor shown, the keypad's normal mode, the normal
// screen.
std::string TerminfoTerminal::LeaveText() const {
  std::string text = CapabilityText("rmacs") + CapabilityText("sgr0");
  const std::string cup = CapabilityText("cup");
  text += FilledIn(cup, rows_ - 1, 0) + CapabilityText("el");
  text += paste_off_;
  for (const char* name : {"cnorm", "rmkx", "rmcup"}) text += CapabilityText(name);
  return text;
}

std::string TerminfoTerminal::CrashResetText() const {
  std::string text;
  if (has_mouse_) text += kMouseModesOff;
  text += paste_off_;
  for (const char* name : {"rmkx", "rmacs", "sgr0", "cnorm", "rmcup"}) text += CapabilityText(name);
  return text;
}

// Nothing the terminal sent to the program may reach whatever reads the
// terminal next (the shell would run it): the release of a click that ended
// the program is taken first, then tracking is turned off and what is still
// on its way is read and dropped.
void TerminfoTerminal::Close() {
  if (closed_) return;
  closed_ = true;
  speaker_.ToneOff();
  if (!input_lost_) AwaitRelease();
  if (has_mouse_) WriteAll(out_fd_, MouseText(false));
  gpm_.reset();
  if (!input_lost_) DiscardPendingInput();
  WriteAll(out_fd_, LeaveText());
  ::tcsetattr(out_fd_, TCSADRAIN, &saved_modes_);
  terminal_signals::Disarm();
  FreeTerminalDescription();
}

void TerminfoTerminal::AwaitRelease() {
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
void TerminfoTerminal::DiscardPendingInput() {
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
void TerminfoTerminal::Present(const Console& console) {
  show_due_.reset();
  if (too_small_) {
    if (redraw_all_) DrawTooSmallNotice();
    redraw_all_ = false;
    return;
  }
  const bool repaint = redraw_all_;
  if (redraw_all_) {
    writer_.Forget();
    redraw_all_ = false;
  }
  const bool cells_changed = repaint || console.Generation() != shown_generation_ ||
                             (Short() && console.SpareRow() != shown_spare_row_);
  const std::optional<ScreenPlace> shown = ShownCursor(console);
  const std::optional<ScreenPlace> place = shown ? shown : ParkedCursor();
  output_.clear();
  ShowCursor(shown.has_value(), output_);
  if (!cells_changed && place == cursor_place_) {
    WriteAll(out_fd_, output_);
    return;
  }
  if (cells_changed) {
    if (Short()) writer_.Update(FoldedScreen(console.Memory(), console.SpareRow()), output_);
    else writer_.Update(console.Memory(), output_);
    shown_generation_ = console.Generation();
    shown_spare_row_ = console.SpareRow();
  }
  // A hidden cursor is left wherever the cells' bytes end.
  if (place) writer_.PlaceCursor(*place, output_);
  cursor_place_ = place;
  WriteAll(out_fd_, output_);
}

// The screen is shown once the work that follows has lasted about a frame:
// long work (a large file read to its end) is looked in on for a break
// often, and shows it then.
void TerminfoTerminal::ShowNow(const Console& console) {
  if (!show_due_) show_due_ = Clock::now() + kUnseenFlash;
  show_console_ = &console;
}

void TerminfoTerminal::ShowIfDue() {
  if (Clock::now() >= *show_due_) Present(*show_console_);
}

// The notice alone on a cleared screen, in the terminal's plain rendition,
// with the cursor hidden at the top left.
void TerminfoTerminal::DrawTooSmallNotice() {
  std::string notice = "PageHaven needs an 80 x 24 terminal; this one is " + std::to_string(columns_) + " x " +
                       std::to_string(rows_) + ".";
  notice.resize(std::min<std::size_t>(notice.size(), static_cast<std::size_t>(columns_)));
  output_.clear();
  ShowCursor(false, output_);
  output_ += CapabilityText("rmacs") + CapabilityText("sgr0") + CapabilityText("clear") + notice;
  output_ += FilledIn(CapabilityText("cup"), 0, 0);
  WriteAll(out_fd_, output_);
  cursor_place_.reset();
}

// Where the console's cursor is shown; none when it is parked off the screen
// (or on the row that a short terminal leaves out).
std::optional<ScreenPlace> TerminfoTerminal::ShownCursor(const Console& console) const {
  if (!console.CursorVisible()) return std::nullopt;
  int row = console.CursorScreenRow();
  if (Short() && (row = TerminalRowOf(row, console.SpareRow())) == 0) return std::nullopt;
  return ScreenPlace{row - 1, std::clamp(console.CursorScreenColumn(), 1, kScreenColumns) - 1};
}

// Where a cursor out of sight goes: nowhere when the terminal hides it;
// where it cannot, where the screen shows nothing (the first cell below the
// PC screen), or on a terminal no taller than that, the bottom-right corner,
// so that it never stands on text.
std::optional<ScreenPlace> TerminfoTerminal::ParkedCursor() const {
  if (can_hide_cursor_) return std::nullopt;
  if (rows_ > kScreenRows) return ScreenPlace{kScreenRows, 0};
  return ScreenPlace{rows_ - 1, columns_ - 1};
}

void TerminfoTerminal::ShowCursor(bool visible, std::string& out) {
  if (cursor_visible_ == static_cast<int>(visible)) return;
  out += CapabilityText(visible ? "cnorm" : "civis");
  cursor_visible_ = visible;
}

void TerminfoTerminal::HandleSignals() {
  if (terminal_signals::TakeResume()) {
    // Back from a stop: the terminal may have been used by others meanwhile.
    WriteAll(out_fd_, EnterText());
    cursor_visible_ = -1;
    redraw_all_ = true;
  }
  if (terminal_signals::TakeResize()) Resize();
}

// The terminal's size as it says; its description's where it cannot say.
void TerminfoTerminal::ReadSize() {
  winsize size{};
  if (::ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else if (CapabilityNumber("lines") > 0 && CapabilityNumber("cols") > 0) {
    rows_ = CapabilityNumber("lines");
    columns_ = CapabilityNumber("cols");
  }
  too_small_ = rows_ < kShortScreenRows || columns_ < kScreenColumns;
}

void TerminfoTerminal::Resize() {
  ReadSize();
  writer_.SetSize(rows_, columns_);
  redraw_all_ = true;
}

void TerminfoTerminal::Pause(Console& console, int ms) {
  HandleSignals();
  Present(console);
  speaker_.Pause(ms);
}

// ---- Input ----------------------------------------------------------------

void TerminfoTerminal::Pump(Console& console, int timeout_ms) {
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
bool TerminfoTerminal::TakeInput(Console* console, int timeout_ms) {
  bool arrived = WaitForTerminal(timeout_ms) == Woken::kInput && ReadTerminal();
  if (arrived) {
    while (Decode(console, true))
      if (!AwaitRestOfSequence()) Decode(console, false);
  }
  if (gpm_waiting_) arrived = TakeGpmEvent(console) || arrived;
  input_checked_ = Clock::now();
  return arrived;
}

// One event from gpm, which is known to be there; a server that has gone
// takes the mouse with it.
bool TerminfoTerminal::TakeGpmEvent(Console* console) {
  gpm_waiting_ = false;
  terminal_input::MouseReport report;
  if (!gpm_->Read(report)) {
    gpm_.reset();
    return false;
  }
  if (console != nullptr) DeliverMouse(*console, report);
  return true;
}

// Reads the next bytes of a begun sequence if they come within the escape
// delay; false when they do not (the sequence is then decided on).
bool TerminfoTerminal::AwaitRestOfSequence() {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(escape_delay_ms_);
  while (!BreakRequested()) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    Woken woken = WaitForTerminal(static_cast<int>(left), false);
    if (woken == Woken::kInput) return ReadTerminal();
    if (woken == Woken::kTimeout) return false;
  }
  return false;
}

// One read of what the terminal has sent, which is known to be there.
bool TerminfoTerminal::ReadTerminal() {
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
bool TerminfoTerminal::Decode(Console* console, bool more_may_come) {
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

void TerminfoTerminal::Deliver(Console& console, const terminal_input::Event& event) {
  switch (event.kind) {
    case terminal_input::Event::Kind::kKey: console.QueueKey(event.key); break;
    case terminal_input::Event::Kind::kPasted: console.QueuePasted(event.key.code); break;
    case terminal_input::Event::Kind::kMouse: DeliverMouse(console, event.mouse); break;
  }
}

void TerminfoTerminal::DeliverMouse(Console& console, terminal_input::MouseReport report) const {
  using namespace terminal_input;
  // The rows of a short terminal are the screen's rows without the spare one.
  if (Short()) report.row = ScreenRowAt(report.row + 1, console.SpareRow()) - 1;
  MouseDriver& mouse = console.Mouse();
  if (report.changes & kMoved) mouse.ReportPosition(report.column, report.row);
  if (report.changes & kLeftDown) mouse.ReportButton(false, true);
  if (report.changes & kLeftUp) mouse.ReportButton(false, false);
  if (report.changes & kRightDown) mouse.ReportButton(true, true);
  if (report.changes & kRightUp) mouse.ReportButton(true, false);
  if (report.changes & kWheelUp) mouse.ReportWheel(MouseDriver::Notch::kUp);
  if (report.changes & kWheelDown) mouse.ReportWheel(MouseDriver::Notch::kDown);
}

// Sleeps until the terminal (or `with_gpm`, gpm) has input, a wake-up signal
// comes or the time is up (-1: no limit). A signal that comes before the
// sleep has already made the wake-up descriptor readable, so it still ends
// the sleep.
TerminfoTerminal::Woken TerminfoTerminal::WaitForTerminal(int timeout_ms, bool with_gpm) {
  const int gpm_fd = with_gpm && gpm_ ? gpm_->Fd() : -1;  // poll passes over -1
  std::array<pollfd, 3> waited{
      {{in_fd_, POLLIN, 0}, {gpm_fd, POLLIN, 0}, {terminal_signals::WakeFd(), POLLIN, 0}}};
  // A look that does not wait has no sleep for a signal to end.
  int ready = ::poll(waited.data(), timeout_ms == 0 ? 2 : waited.size(), timeout_ms);
  if (ready == 0) return Woken::kTimeout;
  if (ready < 0) return Woken::kSignal;
  if (waited[2].revents != 0) terminal_signals::DrainWake();
  // A hang-up of gpm's shows at the read that follows.
  gpm_waiting_ = waited[1].revents != 0;
  // A terminal that hung up wakes every poll at once; treat it as the
  // hang-up signal it usually comes with rather than spinning on it.
  if (waited[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    input_lost_ = true;
    return Woken::kSignal;
  }
  if (waited[0].revents & POLLIN) return Woken::kInput;
  return gpm_waiting_ ? Woken::kMouse : Woken::kSignal;
}

// What the terminal has sent and the program has not taken goes.
void TerminfoTerminal::DropInput() {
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
  if (!LoadTerminalDescription(term, STDOUT_FILENO)) {
    terminal_signals::Disarm();
    error = std::string("unknown terminal type \"") + term + "\"";
    return nullptr;
  }
  if (CapabilityText("cup").empty()) {
    FreeTerminalDescription();
    terminal_signals::Disarm();
    error = std::string("terminal type \"") + term + "\" cannot position the cursor";
    return nullptr;
  }
  return std::make_unique<TerminfoTerminal>(saved_modes, RawModes(saved_modes));
}

}  // namespace ph
