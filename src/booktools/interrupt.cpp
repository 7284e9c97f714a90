#include "booktools/interrupt.h"

namespace ph::booktools {
namespace {

constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};

// The one piece of mutable state at namespace scope: what the handler sets.
volatile sig_atomic_t received = 0;

void OnSignal(int signal_number) { received = signal_number; }

}  // namespace

InterruptGuard::InterruptGuard() {
  received = 0;
  // A file size limit reached fails the write, which is reported and taken
  // back, instead of ending the run with its files in place.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGXFSZ, &ignore, &saved_file_size_);
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(kSignals[i], &action, &saved_[i]);
  }
}

InterruptGuard::~InterruptGuard() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
  ::sigaction(SIGXFSZ, &saved_file_size_, nullptr);
}

int InterruptGuard::Received() { return received; }

}  // namespace ph::booktools
