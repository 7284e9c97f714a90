// The Linux console's mouse, read from the gpm server through libgpm
// (loaded at run time: only a run on the console needs it). Its events come
// as the same mouse reports as a terminal's (see terminal_input_stream.h).
#pragma once

#include <memory>

#include "devices/terminal/terminal_input_stream.h"

namespace ph {

class GpmMouse {
 public:
  // Connects to gpm when the terminal is the Linux console (TERM linux...)
  // and gpm answers; null otherwise (no libgpm, no server, another terminal).
  static std::unique_ptr<GpmMouse> Open();
  ~GpmMouse();
  GpmMouse(const GpmMouse&) = delete;
  GpmMouse& operator=(const GpmMouse&) = delete;

  // The descriptor that turns readable when an event is waiting.
  int Fd() const { return fd_; }
  // Reads the waiting event; false once the server has gone (then Fd() is -1).
  bool Read(terminal_input::MouseReport& report);

  struct Library;

 private:
  GpmMouse(std::unique_ptr<Library> library, int fd);

  std::unique_ptr<Library> library_;
  int fd_;
};

}  // namespace ph
