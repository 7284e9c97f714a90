#include "devices/terminal/terminal_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace ph::terminal_signals {
namespace {

constexpr std::array<int, 4> kBreakSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
// Every other signal whose default action ends the process (the real-time
// signals besides): the terminal is put back before it ends.
constexpr std::array<int, 16> kEndingSignals = {
    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT, SIGTRAP,   SIGSYS, SIGUSR1,
    SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGIO,   SIGVTALRM, SIGPWR, SIGSTKFLT,
};
// Room for the real-time signals, SIGRTMIN to SIGRTMAX (32 on Linux).
constexpr std::size_t kMaxRealTimeSignals = 33;
// Signals that a failing write or a full disk would send: ignored, so that
// the write fails with an error that the code reports.
constexpr std::array<int, 2> kIgnoredSignals = {SIGPIPE, SIGXFSZ};

// The only mutable state at namespace scope: what the signal handlers read
// and write (a handler can reach nothing else), and the handlers they
// replaced. There is one terminal per process.
volatile sig_atomic_t break_requested = 0;
volatile sig_atomic_t resize_pending = 0;
volatile sig_atomic_t resume_pending = 0;
volatile sig_atomic_t reset_armed = 0;
int reset_fd = -1;
termios saved_termios{};
termios our_termios{};
std::array<char, 512> reset_text{};
std::size_t reset_length = 0;
int wake_read_fd = -1;
int wake_write_fd = -1;

struct SavedAction {
  int signal_number = 0;
  struct sigaction action {};
};
std::array<SavedAction, kBreakSignals.size() + kEndingSignals.size() + kMaxRealTimeSignals +
                            kIgnoredSignals.size() + 3>
    saved_actions{};
std::size_t saved_count = 0;

// Async-signal-safe: one write to a pipe that never blocks (a full pipe
// already wakes the waiter).
void Wake() {
  const int saved_errno = errno;
  if (wake_write_fd >= 0 && ::write(wake_write_fd, "", 1) < 0) {
    // Full: the wait ends anyway.
  }
  errno = saved_errno;
}

void OnBreak(int) {
  break_requested = 1;
  Wake();
}
void OnResize(int) {
  resize_pending = 1;
  Wake();
}
void OnResume(int) {
  resume_pending = 1;
  Wake();
}

// Async-signal-safe only: write, tcsetattr, signal, raise.
void ResetTerminal() {
  if (!reset_armed) return;
  if (::write(reset_fd, reset_text.data(), reset_length) < 0) {
    // Nothing more can be done for the screen; the modes still matter.
  }
  ::tcsetattr(reset_fd, TCSANOW, &saved_termios);
}

// The action the signal had before ours: the default (the process ends),
// or a handler of its own, such as a sanitizer's report of a crash, which
// then runs as it would have.
void RestoreAction(int signal_number) {
  for (std::size_t i = 0; i < saved_count; ++i) {
    if (saved_actions[i].signal_number == signal_number) {
      ::sigaction(signal_number, &saved_actions[i].action, nullptr);
      return;
    }
  }
  ::signal(signal_number, SIG_DFL);
}

// The signal is not held while this runs, so raising it again after the
// action before ours is back takes that action at once; a crash that
// returns here faults again into it.
void OnEnding(int signal_number) {
  ResetTerminal();
  RestoreAction(signal_number);
  ::raise(signal_number);
}

// The stop takes place inside the handler: the default action stops the
// process once the signal is let through, and the handler goes on when
// the process is continued.
void OnStop(int) {
  const int saved_errno = errno;
  ResetTerminal();
  struct sigaction stop {}, ours {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  ::sigaction(SIGTSTP, &stop, &ours);
  sigset_t stop_only;
  sigemptyset(&stop_only);
  sigaddset(&stop_only, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop_only, nullptr);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &stop_only, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  if (reset_armed) ::tcsetattr(reset_fd, TCSADRAIN, &our_termios);
  resume_pending = 1;
  Wake();
  errno = saved_errno;
}

void Catch(int signal_number, void (*handler)(int), int flags) {
  if (saved_count == saved_actions.size()) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  SavedAction& saved = saved_actions[saved_count];
  if (::sigaction(signal_number, &action, &saved.action) == 0) {
    saved.signal_number = signal_number;
    ++saved_count;
  }
}

bool Ignored(int signal_number) {
  struct sigaction action {};
  return ::sigaction(signal_number, nullptr, &action) == 0 && action.sa_handler == SIG_IGN;
}

}  // namespace

void ArmBreakAndResize() {
  int fds[2];
  if (wake_read_fd < 0 && ::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    wake_read_fd = fds[0];
    wake_write_fd = fds[1];
  }
  // A break interrupts whatever system call is under way (a read of a slow
  // file above all): the program is ending, and the call's caller checks
  // for the break. Size changes and resumes keep other libraries' calls
  // going; ppoll is never restarted, so a wait for input still wakes up.
  for (int s : kBreakSignals) Catch(s, OnBreak, 0);
  Catch(SIGWINCH, OnResize, SA_RESTART);
  Catch(SIGCONT, OnResume, SA_RESTART);
}

void ArmReset(int tty_fd, const termios& saved, const termios& ours, std::string_view reset) {
  reset_fd = tty_fd;
  saved_termios = saved;
  our_termios = ours;
  reset_length = std::min(reset.size(), reset_text.size());
  std::memcpy(reset_text.data(), reset.data(), reset_length);
  // A signal that was ignored when the program started stays ignored.
  for (int s : kEndingSignals)
    if (!Ignored(s)) Catch(s, OnEnding, SA_NODEFER);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s)
    if (!Ignored(s)) Catch(s, OnEnding, SA_NODEFER);
  for (int s : kIgnoredSignals) Catch(s, SIG_IGN, 0);
  // A stop signal that is ignored (a shell without job control) stays so.
  struct sigaction stop {};
  if (::sigaction(SIGTSTP, nullptr, &stop) == 0 && stop.sa_handler != SIG_IGN) Catch(SIGTSTP, OnStop, SA_RESTART);
  reset_armed = 1;
}

void Disarm() {
  reset_armed = 0;
  while (saved_count > 0) {
    const SavedAction& saved = saved_actions[--saved_count];
    ::sigaction(saved.signal_number, &saved.action, nullptr);
  }
  // The handlers that wrote to the pipe are gone now.
  for (int* fd : {&wake_write_fd, &wake_read_fd}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool BreakRequested() { return break_requested != 0; }

bool TakeResize() {
  if (!resize_pending) return false;
  resize_pending = 0;
  return true;
}

bool TakeResume() {
  if (!resume_pending) return false;
  resume_pending = 0;
  return true;
}

int WakeFd() { return wake_read_fd; }

void DrainWake() {
  char bytes[64];
  while (wake_read_fd >= 0 && ::read(wake_read_fd, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace ph::terminal_signals
