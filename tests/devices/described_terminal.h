// An installed terminal description, loaded for a test as if for a terminal
// on /dev/null, and freed again at the end of the scope.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include "devices/terminal/terminal_capabilities.h"

namespace ph {

class DescribedTerminal {
 public:
  explicit DescribedTerminal(const char* term)
      : null_fd_(::open("/dev/null", O_WRONLY)), ok_(LoadTerminalDescription(term, null_fd_)) {}
  ~DescribedTerminal() {
    if (ok_) FreeTerminalDescription();
    ::close(null_fd_);
  }
  DescribedTerminal(const DescribedTerminal&) = delete;
  DescribedTerminal& operator=(const DescribedTerminal&) = delete;
  bool Ok() const { return ok_; }

 private:
  int null_fd_;
  bool ok_;
};

}  // namespace ph
