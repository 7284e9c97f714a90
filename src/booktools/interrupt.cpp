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
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    ::sigaction(kSignals[i], &action, &saved_[i]);
  }
}

InterruptGuard::~InterruptGuard() {
  for (std::size_t i = 0; i < kSignals.size(); ++i) ::sigaction(kSignals[i], &saved_[i], nullptr);
}

int InterruptGuard::Received() { return received; }

}  // namespace ph::booktools
