// While a book is written, an interrupt, termination or hang-up signal only
// sets a flag, so that the run can take back what it wrote and then end;
// reaching the file size limit fails the write instead of ending the run.
#pragma once

#include <signal.h>

#include <array>

namespace ph::booktools {

class InterruptGuard {
 public:
  InterruptGuard();   // catches the signals
  ~InterruptGuard();  // puts back what was there before
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

  // The signal that came, or 0.
  static int Received();

 private:
  std::array<struct sigaction, 3> saved_{};
  struct sigaction saved_file_size_ {};
};

}  // namespace ph::booktools
