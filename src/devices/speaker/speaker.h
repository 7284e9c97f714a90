// The speaker: a square-wave tone generator on the "default" ALSA device.
// Without a usable device it stays silent, and waits still take their time.
#pragma once

#include <memory>

namespace ph {

class Speaker {
 public:
  Speaker();
  ~Speaker();
  Speaker(const Speaker&) = delete;
  Speaker& operator=(const Speaker&) = delete;

  // A steady tone from now on; a new frequency continues the wave's phase.
  void ToneOn(int hz);
  // Plays out what is queued, then silence.
  void ToneOff();
  // Waits `ms` milliseconds, sounding the current tone meanwhile.
  void Pause(int ms);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace ph
