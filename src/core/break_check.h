// Ctrl-Break for work that runs long without touching the console: reading
// a file line by line, counting the lines of a huge one. Such work asks
// between its steps, and the program ends there when a break was requested.
#pragma once

#include <sys/types.h>

#include <cstddef>

namespace ph {

class BreakCheck {
 public:
  // Ends the program the Ctrl-Break way (throws ProgramExit) when a break
  // was requested; returns otherwise.
  virtual void StopIfBreakRequested() = 0;
  // Whether a break was requested, for work that cannot stop by throwing
  // (a callback from a C library): it gives up and lets its caller stop.
  virtual bool BreakPending() = 0;

 protected:
  ~BreakCheck() = default;
};

// read(2) that answers Ctrl-Break: `breaks` (may be null) is asked before
// every try, and a read interrupted by a signal is tried again only when no
// break was requested. Returns what read returns, errno set on failure.
ssize_t ReadAnsweringBreak(int fd, void* buffer, std::size_t size, BreakCheck* breaks);

}  // namespace ph
