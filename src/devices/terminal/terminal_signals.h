// Signals while the terminal is ours. A terminal has no Ctrl-Break key, so
// an interrupt, termination, hang-up or quit signal is the program's
// Ctrl-Break; window-size changes and resumes are noted for the screen;
// every other signal that ends the process (a crash, SIGUSR1, SIGALRM, a
// real-time signal ...) puts the terminal back first, and a stop signal
// before the process stops. SIGPIPE and SIGXFSZ are ignored, so that the
// write that caused them fails with an error the caller reports.
#pragma once

#include <termios.h>

#include <string_view>

namespace ph::terminal_signals {

// Catches the Ctrl-Break signals and the window-size and resume signals.
void ArmBreakAndResize();
// From now on a signal that ends the process, or a stop signal, writes
// `reset` to `tty_fd` and restores `saved` there before the signal takes
// the course it had before (its default, or the handler that was there);
// back from a stop, the terminal gets `ours` again and a resume is noted.
// `reset` is copied.
void ArmReset(int tty_fd, const termios& saved, const termios& ours, std::string_view reset);
// Puts back the handlers that were there before; safe to call twice.
void Disarm();

bool BreakRequested();
// True once after the window size changed / the process was resumed.
bool TakeResize();
bool TakeResume();
// A descriptor that turns readable when any of the signals above comes, so
// that a wait (poll) on the terminal together with it ends for the signal
// even when it came just before the wait began. -1 while not armed.
int WakeFd();
// Takes what the signals left in it, after a wait it ended.
void DrainWake();

}  // namespace ph::terminal_signals
