#include "devices/speaker/speaker.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <thread>

#include "devices/speaker/speaker_alsa_library.h"

namespace ph {
namespace {

constexpr unsigned kRate = 48000;
constexpr unsigned kLatencyUs = 50000;
constexpr std::int16_t kAmplitude = 8000;
constexpr std::size_t kChunkFrames = 1024;

using Clock = std::chrono::steady_clock;

}  // namespace

struct Speaker::Impl {
  const AlsaLibrary* alsa = nullptr;  // loaded with the first device opened
  snd_pcm_t* pcm = nullptr;
  bool device_failed = false;  // this tone sequence gave up on the device
  int hz = 0;                  // the tone sounding, 0 for silence
  bool in_sequence = false;    // from the first ToneOn to the ToneOff
  Clock::time_point deadline;  // start of the sequence plus its pauses
  // Square-wave phase in 1/kRate of a cycle, so a new frequency continues
  // the wave exactly where the last one left it.
  std::uint32_t phase = 0;
  // Milliseconds times kRate not yet rendered as whole frames (times 1000).
  std::uint64_t owed_frame_millis = 0;
  std::array<std::int16_t, kChunkFrames> chunk{};

  ~Impl() {
    if (pcm != nullptr) alsa->snd_pcm_close(pcm);
  }

  void Open() {
    if (alsa == nullptr) alsa = AlsaLibrary::Get();
    if (alsa == nullptr) return;
    snd_pcm_t* handle = nullptr;
    // Non-blocking for the open only: a busy device answers at once.
    if (alsa->snd_pcm_open(&handle, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
    if (alsa->snd_pcm_nonblock(handle, 0) < 0 ||
        alsa->snd_pcm_set_params(handle, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                           kLatencyUs) < 0) {
      alsa->snd_pcm_close(handle);
      return;
    }
    pcm = handle;
  }

  void Drop() {
    if (pcm != nullptr) alsa->snd_pcm_close(pcm);
    pcm = nullptr;
    device_failed = true;
  }

  void BeginSequence() {
    in_sequence = true;
    deadline = Clock::now();
    phase = 0;
    owed_frame_millis = 0;
    device_failed = false;
    if (pcm == nullptr) Open();  // at most one attempt per sequence
    if (pcm == nullptr) {
      device_failed = true;
      return;
    }
    if (alsa->snd_pcm_prepare(pcm) < 0) Drop();
  }

  void FillChunk(std::size_t frames) {
    const std::uint32_t step = static_cast<std::uint32_t>(hz);
    for (std::size_t i = 0; i < frames; ++i) {
      chunk[i] = phase < kRate / 2 ? kAmplitude : static_cast<std::int16_t>(-kAmplitude);
      phase = (phase + step) % kRate;
    }
  }

  // Writes all of `frames`, recovering from underruns; false when the device
  // is lost.
  bool WriteChunk(std::size_t frames) {
    const std::int16_t* data = chunk.data();
    while (frames > 0) {
      snd_pcm_sframes_t n = alsa->snd_pcm_writei(pcm, data, frames);
      if (n < 0) {
        if (alsa->snd_pcm_recover(pcm, static_cast<int>(n), 1) < 0) return false;
        continue;
      }
      data += n;
      frames -= static_cast<std::size_t>(n);
    }
    return true;
  }

  void Render(int ms) {
    owed_frame_millis += static_cast<std::uint64_t>(ms) * kRate;
    std::uint64_t frames = owed_frame_millis / 1000;
    owed_frame_millis %= 1000;
    while (frames > 0 && !device_failed) {
      std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, kChunkFrames));
      FillChunk(n);
      if (!WriteChunk(n)) Drop();
      frames -= n;
    }
  }

  void EndSequence() {
    if (!device_failed) alsa->snd_pcm_drain(pcm);
    in_sequence = false;
    hz = 0;
    std::this_thread::sleep_until(deadline);
  }
};

Speaker::Speaker() : impl_(std::make_unique<Impl>()) {}

Speaker::~Speaker() = default;

void Speaker::ToneOn(int hz) {
  if (hz <= 0) return;
  if (!impl_->in_sequence) impl_->BeginSequence();
  impl_->hz = hz;
}

void Speaker::ToneOff() {
  if (impl_->in_sequence) impl_->EndSequence();
}

void Speaker::Pause(int ms) {
  if (ms <= 0) return;
  if (impl_->hz == 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  impl_->deadline += std::chrono::milliseconds(ms);
  impl_->Render(ms);
}

}  // namespace ph
