// The four sound cues: fixed tone sequences played to the end before they
// return, silent and instant unless SoundOn is exactly 1.
#include <span>

#include "toolkit/toolkit.h"

namespace ph {
namespace {

// A run of tone steps from one frequency to another in 100 Hz steps (up or
// down), each held for the same time. A single tone is a run of one step.
struct ToneRun {
  int from_hz;
  int to_hz;
  int ms;
};

constexpr int kRunStepHz = 100;

constexpr ToneRun kClick[] = {{200, 200, 10}};
constexpr ToneRun kTriple[] = {{1000, 1000, 80}, {2000, 2000, 80}, {4000, 4000, 80}};
constexpr ToneRun kRise[] = {{100, 900, 5}, {1000, 2000, 3}, {2100, 5000, 2}, {5100, 6000, 3}};
// Not the rise backwards: its lowest steps are shorter.
constexpr ToneRun kFall[] = {{6000, 5100, 3}, {5000, 2100, 2}, {2000, 1000, 3}, {900, 100, 2}};

// The speaker only changes frequency between steps, so a sweep is one
// continuous tone; it goes off once, after the last step.
void PlayCue(Console& console, std::span<const ToneRun> runs) {
  for (const ToneRun& run : runs) {
    const int step = run.to_hz >= run.from_hz ? kRunStepHz : -kRunStepHz;
    for (int hz = run.from_hz;; hz += step) {
      console.ToneOn(hz);
      console.PauseMs(run.ms);
      if (hz == run.to_hz) break;
    }
  }
  console.ToneOff();
}

}  // namespace

void Toolkit::SoundClick() {
  if (SoundOn == 1) PlayCue(console_, kClick);
}

void Toolkit::SoundTriple() {
  if (SoundOn == 1) PlayCue(console_, kTriple);
}

void Toolkit::SoundRise() {
  if (SoundOn == 1) PlayCue(console_, kRise);
}

void Toolkit::SoundFall() {
  if (SoundOn == 1) PlayCue(console_, kFall);
}

}  // namespace ph
