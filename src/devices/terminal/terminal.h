// The console backend on a real terminal, described by its terminfo entry.
#pragma once

#include <memory>
#include <string>

#include "core/console.h"

namespace ph {

class TerminalBackend : public ConsoleBackend {
 public:
  // Takes over the terminal. On failure (no terminal, an unknown or unusable
  // TERM) returns nullptr with a one-line reason in `error`.
  static std::unique_ptr<TerminalBackend> Open(std::string& error);
  ~TerminalBackend() override;

  // Whether the terminal reports the mouse.
  virtual bool HasMouse() const = 0;
  // Gives the terminal back in the modes it had; safe to call twice.
  virtual void Close() = 0;
};

}  // namespace ph
