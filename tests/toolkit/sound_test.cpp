// The four sound cues in the tone log: their steps and times, silence unless
// SoundOn is 1, and keys pressed while a cue plays.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "support/headless.h"
#include "toolkit/toolkit.h"

namespace ph {
namespace {

// The sweeps as their step rule: frequency s x 100 Hz, the time of step s.
int RiseMs(int s) { return s <= 9 ? 5 : s <= 20 ? 3 : s <= 50 ? 2 : 3; }
int FallMs(int s) { return s <= 9 ? 2 : s <= 20 ? 3 : s <= 50 ? 2 : 3; }

std::vector<ToneStep> Sweep(bool rising, int (*ms)(int)) {
  std::vector<ToneStep> steps;
  for (int i = 1; i <= 60; ++i) {
    const int s = rising ? i : 61 - i;
    steps.push_back({s * 100, ms(s)});
  }
  return steps;
}

struct Cue {
  const char* name;
  void (Toolkit::*play)();
  std::vector<ToneStep> steps;
  int total_ms;
};

std::vector<Cue> Cues() {
  return {
      {"SoundClick", &Toolkit::SoundClick, {{200, 10}}, 10},
      {"SoundTriple", &Toolkit::SoundTriple, {{1000, 80}, {2000, 80}, {4000, 80}}, 240},
      {"SoundRise", &Toolkit::SoundRise, Sweep(true, RiseMs), 168},
      {"SoundFall", &Toolkit::SoundFall, Sweep(false, FallMs), 141},
  };
}

TEST(SoundCues, PlayTheirStepsInOrderAndEndSilent) {
  for (const Cue& cue : Cues()) {
    HeadlessConsole hc;
    Toolkit tk(hc.console);
    tk.SoundOn = 1;

    (tk.*cue.play)();

    EXPECT_EQ(hc.backend.Tones(), cue.steps) << cue.name;
    EXPECT_EQ(hc.backend.Now(), static_cast<std::uint64_t>(cue.total_ms)) << cue.name;
    EXPECT_FALSE(hc.backend.ToneSounding()) << cue.name;
    // The speaker goes off once, at the end: a sweep is one continuous tone.
    EXPECT_EQ(hc.backend.ToneOffs(), 1) << cue.name;
  }
}

TEST(SoundCues, MakeNoSoundAndTakeNoTimeUnlessSoundOnIsOne) {
  for (std::uint8_t sound_on : {0, 2, 255}) {
    for (const Cue& cue : Cues()) {
      HeadlessConsole hc;
      Toolkit tk(hc.console);
      tk.SoundOn = sound_on;

      (tk.*cue.play)();

      EXPECT_TRUE(hc.backend.Tones().empty()) << cue.name << " SoundOn " << int(sound_on);
      EXPECT_EQ(hc.backend.Now(), 0u) << cue.name;
      EXPECT_EQ(hc.backend.ToneOffs(), 0) << cue.name;
    }
  }
}

TEST(SoundCues, AKeyPressedDuringACueWaitsAndTheSpeakerEndsOff) {
  HeadlessConsole hc;
  Toolkit tk(hc.console);
  hc.backend.AtTime(50, {keys::Ch('x')});

  tk.SoundRise();

  EXPECT_FALSE(hc.backend.ToneSounding());
  EXPECT_EQ(hc.backend.Tones().size(), 60u);
  ASSERT_EQ(hc.console.QueuedKeys(), 1u);
  EXPECT_EQ(hc.console.ReadKeyByte(), 'x');
}

}  // namespace
}  // namespace ph
