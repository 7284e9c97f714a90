// Signals while the terminal is ours. A terminal has no Ctrl-Break key, so
// an interrupt, termination, hang-up or quit signal is the program's
// Ctrl-Break; window-size changes and resumes are noted for the screen; a
// crash puts the terminal's modes back before the process dies.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace ph::terminal_signals {

// Catches the Ctrl-Break signals and the window-size and resume signals.
// Done before curses starts, so that curses leaves these signals to us.
void ArmBreakAndResize();
// From now on a crash writes `reset` to `tty_fd` and restores `saved` there
// before the signal takes its default course. `reset` is copied.
void ArmCrash(int tty_fd, const termios& saved, std::string_view reset);
// Puts back the handlers that were there before; safe to call twice.
void Disarm();

bool BreakRequested();
// True once after the window size changed / the process was resumed.
bool TakeResize();
bool TakeResume();
// Whether any of the above is waiting to be handled.
bool AnyPending();

// The signals that end a wait. A waiter blocks them, checks AnyPending()
// and then sleeps with them unblocked in one step (ppoll), so that none is
// missed between the check and the sleep.
sigset_t WakeSignals();

}  // namespace ph::terminal_signals
