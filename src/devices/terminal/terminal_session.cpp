/*
 * Runs a program on a console over the opened terminal, printing its end texts only after closing
 * that terminal.
 */
#include "devices/terminal/terminal_session.h"

#include <cstdio>
#include <memory>
#include <string>

#include "devices/terminal/terminal.h"

namespace ph {

int RunOnTerminal(const std::function<ProgramExit(Console&)>& run) {
  std::string error;
  std::unique_ptr<TerminalBackend> terminal = TerminalBackend::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "pagehaven: %s\n", error.c_str());
    return 1;
  }
  ProgramExit end{0, ""};
  try {
    // Scoped to the try block, so it is destroyed before either Close below.
    Console console(*terminal);
    console.Mouse().SetPresent(terminal->HasMouse());
    end = run(console);
  } catch (const ProgramExit& exit) {
    end = exit;
  } catch (...) {
    terminal->Close();
    throw;
  }
  terminal->Close();
  std::fputs(end.message.c_str(), stdout);
  // Buffered output would otherwise appear after the unbuffered error text.
  std::fflush(stdout);
  std::fputs(end.error.c_str(), stderr);
  return end.code;
}

}  // namespace ph
