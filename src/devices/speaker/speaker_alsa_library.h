// ALSA for the speaker, loaded at the first tone instead of at start-up: a
// book without sound, or a run that never sounds, does not load it at all.
#pragma once

#include <alsa/asoundlib.h>

namespace ph {

// The library's functions that the speaker calls.
#define PH_ALSA_FUNCTIONS(X)                                                                    \
  X(snd_pcm_open) X(snd_pcm_nonblock) X(snd_pcm_set_params) X(snd_pcm_close) X(snd_pcm_prepare) \
  X(snd_pcm_writei) X(snd_pcm_recover) X(snd_pcm_drain) X(snd_lib_error_set_handler)

struct AlsaLibrary {
  // The library the Debian package libasound2 installs.
  static constexpr const char* kName = "libasound.so.2";

  // The library with all of its functions above, loaded at the first call
  // and kept for the rest of the run; nullptr when it cannot be loaded, and
  // the speaker then stays silent as it does without a sound device.
  static const AlsaLibrary* Get();

#define PH_ALSA_MEMBER(function) decltype(&::function) function = nullptr;
  PH_ALSA_FUNCTIONS(PH_ALSA_MEMBER)
#undef PH_ALSA_MEMBER

  template <typename Visit>
  void ForEachFunction(Visit visit) {
#define PH_ALSA_VISIT(function) visit(#function, function);
    PH_ALSA_FUNCTIONS(PH_ALSA_VISIT)
#undef PH_ALSA_VISIT
  }
};

}  // namespace ph
