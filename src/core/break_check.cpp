#include "core/break_check.h"

#include <unistd.h>

#include <cerrno>

namespace ph {

ssize_t ReadAnsweringBreak(int fd, void* buffer, std::size_t size, BreakCheck* breaks) {
  ssize_t n;
  do {
    // A break signal interrupts the read; the check then ends the program.
    if (breaks != nullptr) breaks->StopIfBreakRequested();
    n = ::read(fd, buffer, size);
  } while (n < 0 && errno == EINTR);
  return n;
}

}  // namespace ph
