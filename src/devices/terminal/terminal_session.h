// One run of a program on the real terminal, with the terminal given back
// on every way out.
#pragma once

#include <functional>

#include "core/console.h"

namespace ph {

// Takes over the terminal, builds the console on it and calls `run`. When
// `run` returns or throws ProgramExit, the terminal is given back, the end
// message printed on standard output (and its error text on standard error)
// and the exit code returned. Any other exception gives the terminal back
// before it travels on. A terminal that cannot be used is reported on
// standard error ("pagehaven: reason") with exit code 1.
int RunOnTerminal(const std::function<ProgramExit(Console&)>& run);

}  // namespace ph
