// Work that may take long while the reader waits, and that the reader may
// stop: unpacking a chapter from an archive. The work tells when it begins
// and ends, and asks between its steps whether to go on.
#pragma once

#include <string_view>

namespace ph {

class LongWork {
 public:
  // The work on `what` begins.
  virtual void Begin(std::string_view what) = 0;
  // Between two steps: false when the reader asked to stop. May end the
  // program the Ctrl-Break way (see BreakCheck).
  virtual bool GoOn() = 0;
  // The work is over, done or stopped.
  virtual void End() = 0;

 protected:
  ~LongWork() = default;
};

}  // namespace ph
