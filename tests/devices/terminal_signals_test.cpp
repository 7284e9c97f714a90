// Signals while the terminal is taken over, each in a child process whose
// "terminal" is a pipe: every signal that ends the process writes the reset
// text first, the two that a failing write sends are ignored so that the
// write reports its error, and a handler that was there before (as a
// sanitizer's is) still runs after the reset.
#include "devices/terminal/terminal_signals.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace ph::terminal_signals {
namespace {

constexpr char kReset[] = "<reset>";
constexpr int kSurvived = 40;
constexpr int kWriteFailed = 41;
constexpr int kOwnHandlerRan = 42;

struct ChildEnd {
  std::string written;  // to the "terminal"
  int status = 0;
};

// Runs `body` in a child whose terminal is armed on a pipe, and collects
// what reached the pipe and how the child ended.
ChildEnd RunArmed(const std::function<void()>& before_arming, const std::function<void(int)>& body) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    before_arming();
    termios modes{};
    ArmBreakAndResize();
    ArmReset(fds[1], modes, modes, kReset);
    body(fds[1]);
    ::_exit(kSurvived);
  }
  ::close(fds[1]);
  ChildEnd end;
  char bytes[256];
  ssize_t n;
  while ((n = ::read(fds[0], bytes, sizeof bytes)) > 0) end.written.append(bytes, static_cast<std::size_t>(n));
  ::close(fds[0]);
  EXPECT_EQ(::waitpid(child, &end.status, 0), child);
  return end;
}

void Nothing() {}

TEST(TerminalSignals, EverySignalThatEndsTheProcessResetsTheTerminalFirst) {
  const int signals[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,  SIGVTALRM, SIGPROF, SIGIO,
                         SIGPWR,  SIGSYS,  SIGTRAP, SIGABRT,  SIGSEGV,   SIGBUS,  SIGFPE,
                         SIGILL,  SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX};
  for (int s : signals) {
    const ChildEnd end = RunArmed(Nothing, [s](int) { ::raise(s); });
    EXPECT_EQ(end.written, kReset) << strsignal(s);
    // Killed by it; a sanitizer's own crash handler exits with its code instead.
    EXPECT_TRUE(WIFSIGNALED(end.status) ? WTERMSIG(end.status) == s
                                        : WIFEXITED(end.status) && WEXITSTATUS(end.status) != kSurvived)
        << strsignal(s) << ": status " << end.status;
  }
}

TEST(TerminalSignals, AFailingWriteIsReportedInsteadOfEndingTheProcess) {
  // SIGXFSZ and SIGPIPE as a file size limit or a closed pipe send them.
  for (int s : {SIGXFSZ, SIGPIPE}) {
    const ChildEnd end = RunArmed(Nothing, [s](int) { ::raise(s); });
    EXPECT_EQ(end.written, "") << strsignal(s);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == kSurvived) << strsignal(s);
  }
  const ChildEnd end = RunArmed(Nothing, [](int) {
    int fds[2];
    if (::pipe(fds) != 0) ::_exit(1);
    ::close(fds[0]);
    if (::write(fds[1], "x", 1) < 0 && errno == EPIPE) ::_exit(kWriteFailed);
  });
  EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == kWriteFailed) << "status " << end.status;
}

// The handler that was there when the terminal was taken (a sanitizer's,
// or an embedding program's) runs after the reset; an ignored signal stays
// ignored.
TEST(TerminalSignals, AHandlerThatWasThereBeforeStillRuns) {
  for (int s : {SIGSEGV, SIGUSR1}) {
    const ChildEnd end = RunArmed(
        [s] {
          struct sigaction own {};
          own.sa_handler = [](int) { ::_exit(kOwnHandlerRan); };
          sigemptyset(&own.sa_mask);
          ::sigaction(s, &own, nullptr);
        },
        [s](int) { ::raise(s); });
    EXPECT_EQ(end.written, kReset) << strsignal(s);
    EXPECT_TRUE(WIFEXITED(end.status) && WEXITSTATUS(end.status) == kOwnHandlerRan) << strsignal(s);
  }
  const ChildEnd ignored = RunArmed([] { ::signal(SIGUSR2, SIG_IGN); }, [](int) { ::raise(SIGUSR2); });
  EXPECT_EQ(ignored.written, "");
  EXPECT_TRUE(WIFEXITED(ignored.status) && WEXITSTATUS(ignored.status) == kSurvived);
}

// Disarmed, the signals have their earlier actions again.
TEST(TerminalSignals, DisarmPutsBackTheEarlierActions) {
  const ChildEnd end = RunArmed(Nothing, [](int) {
    Disarm();
    ::raise(SIGUSR1);
  });
  EXPECT_EQ(end.written, "");
  EXPECT_TRUE(WIFSIGNALED(end.status) && WTERMSIG(end.status) == SIGUSR1);
}

}  // namespace
}  // namespace ph::terminal_signals
