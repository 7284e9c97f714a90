// The speaker on a real ALSA device: the "default" device is replaced by one
// that writes the samples to a file, and the four cues are played through the
// toolkit and analysed. ALSA reads ALSA_CONFIG_PATH when the device is first
// opened, so each test sets it before it makes a speaker.
#include "devices/speaker/speaker.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "core/console.h"
#include "support/headless.h"
#include "support/test_support.h"
#include "toolkit/toolkit.h"

namespace ph {
namespace {

using test::TempDir;
using Clock = std::chrono::steady_clock;

constexpr int kRate = 48000;
constexpr int kFramesPerMs = kRate / 1000;

struct Step {
  int hz;
  int ms;
};

// Steps of s x 100 Hz for s from `first` to `last` (either way), `ms` each.
std::vector<Step> Sweep(int first, int last, int ms) {
  std::vector<Step> steps;
  const int dir = last >= first ? 1 : -1;
  for (int s = first;; s += dir) {
    steps.push_back({s * 100, ms});
    if (s == last) break;
  }
  return steps;
}

std::vector<Step> Joined(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> all;
  for (const std::vector<Step>& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

struct CueCase {
  const char* name;
  void (Toolkit::*play)();
  std::vector<Step> steps;
  int total_ms;
};

void PrintTo(const CueCase& cue, std::ostream* os) { *os << cue.name; }

const std::vector<CueCase>& Cues() {
  static const std::vector<CueCase> cues = {
      {"Click", &Toolkit::SoundClick, {{200, 10}}, 10},
      {"Triple", &Toolkit::SoundTriple, {{1000, 80}, {2000, 80}, {4000, 80}}, 240},
      {"Rise", &Toolkit::SoundRise,
       Joined({Sweep(1, 9, 5), Sweep(10, 20, 3), Sweep(21, 50, 2), Sweep(51, 60, 3)}), 168},
      {"Fall", &Toolkit::SoundFall,
       Joined({Sweep(60, 51, 3), Sweep(50, 21, 2), Sweep(20, 10, 3), Sweep(9, 1, 2)}), 141},
  };
  return cues;
}

// A headless console whose tones also go to a real speaker.
class SpeakerBackend : public HeadlessBackend {
 public:
  explicit SpeakerBackend(Speaker& speaker) : speaker_(speaker) {}
  void ToneOn(int hz) override {
    HeadlessBackend::ToneOn(hz);
    speaker_.ToneOn(hz);
  }
  void ToneOff() override {
    HeadlessBackend::ToneOff();
    speaker_.ToneOff();
  }
  void Pause(Console& console, int ms) override {
    HeadlessBackend::Pause(console, ms);
    speaker_.Pause(ms);
  }

 private:
  Speaker& speaker_;
};

// Plays one cue through the toolkit on a fresh speaker (so the device is
// opened, and closed, for this cue alone); returns the wall-clock time taken.
long PlayCue(const CueCase& cue) {
  Speaker speaker;
  SpeakerBackend backend(speaker);
  Console console(backend);
  Toolkit toolkit(console);
  const Clock::time_point start = Clock::now();
  (toolkit.*cue.play)();
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// An ALSA configuration whose default device writes raw samples to `file`.
std::string CaptureConfig(const std::string& file) {
  return "pcm.!default {\n"
         "  type file\n"
         "  slave.pcm { type null }\n"
         "  file \"" + file + "\"\n"
         "  format \"raw\"\n"
         "}\n";
}

std::vector<std::int16_t> ReadSamples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::int16_t> samples(bytes.size() / sizeof(std::int16_t));
  std::copy_n(bytes.data(), samples.size() * sizeof(std::int16_t), reinterpret_cast<char*>(samples.data()));
  return samples;
}

// The sounding part of a capture: from the first to the last non-zero sample.
std::vector<std::int16_t> Sounding(const std::vector<std::int16_t>& samples) {
  auto nonzero = [](std::int16_t s) { return s != 0; };
  auto first = std::find_if(samples.begin(), samples.end(), nonzero);
  auto last = std::find_if(samples.rbegin(), samples.rend(), nonzero).base();
  if (first >= last) return {};
  return {first, last};
}

// Indices where the wave changes sign.
std::vector<long> Edges(const std::vector<std::int16_t>& wave) {
  std::vector<long> edges;
  for (std::size_t i = 1; i < wave.size(); ++i)
    if ((wave[i] > 0) != (wave[i - 1] > 0)) edges.push_back(static_cast<long>(i));
  return edges;
}

double HalfPeriod(int hz) { return kRate / (2.0 * hz); }

struct StepSpan {
  long begin, end;  // sample range in the sounding part
  int hz;
};

std::vector<StepSpan> Spans(const std::vector<Step>& steps) {
  std::vector<StepSpan> spans;
  long at = 0;
  for (const Step& s : steps) {
    spans.push_back({at, at + static_cast<long>(s.ms) * kFramesPerMs, s.hz});
    at = spans.back().end;
  }
  return spans;
}

// Each step's frequency from its zero crossings: half-cycles over the time
// from the first to the last edge, good to about one sample over that time.
// Steps too short for two half-cycles are left to the length and run checks.
void ExpectStepFrequencies(const std::vector<long>& edges, const std::vector<StepSpan>& spans) {
  for (const StepSpan& span : spans) {
    std::vector<long> inside;
    for (long e : edges)
      if (e > span.begin && e < span.end) inside.push_back(e);
    const double expected_half_cycles = (span.end - span.begin) / HalfPeriod(span.hz);
    EXPECT_NEAR(static_cast<double>(inside.size()), expected_half_cycles, 2.0) << span.hz << " Hz step";
    if (inside.size() < 3) continue;
    const double edge_span = static_cast<double>(inside.back() - inside.front());
    const double measured = (inside.size() - 1) / 2.0 / (edge_span / kRate);
    EXPECT_NEAR(measured, span.hz, span.hz * 1.5 / edge_span) << span.hz << " Hz step";
  }
}

// Between two sign changes the wave lasts half a period of the steps it
// spans, give or take a sample: a wave that restarted its phase at a step, or
// paused, would show a half-cycle too long or too short. The last run is cut
// off by the end of the tone and is not checked.
void ExpectContinuousWave(const std::vector<long>& edges, const std::vector<StepSpan>& spans) {
  long run_start = 0;
  for (long edge : edges) {
    double shortest = 1e9, longest = 0;
    for (const StepSpan& span : spans) {
      if (span.end <= run_start || span.begin >= edge) continue;
      shortest = std::min(shortest, HalfPeriod(span.hz));
      longest = std::max(longest, HalfPeriod(span.hz));
    }
    const double length = static_cast<double>(edge - run_start);
    EXPECT_GE(length, shortest - 1) << "half-cycle at sample " << run_start;
    EXPECT_LE(length, longest + 1) << "half-cycle at sample " << run_start;
    run_start = edge;
  }
}

class CueCapture : public ::testing::TestWithParam<CueCase> {};

TEST_P(CueCapture, SoundsEveryStepAsOneContinuousToneOfExactLength) {
  const CueCase& cue = GetParam();
  TempDir dir;
  const std::string capture = dir.File("capture.raw");
  dir.Write("asound.conf", CaptureConfig(capture));
  ::setenv("ALSA_CONFIG_PATH", dir.File("asound.conf").c_str(), 1);

  const long wall_ms = PlayCue(cue);

  const std::vector<std::int16_t> wave = Sounding(ReadSamples(capture));
  ASSERT_FALSE(wave.empty()) << "nothing was captured";
  EXPECT_EQ(static_cast<long>(wave.size()), static_cast<long>(cue.total_ms) * kFramesPerMs);
  EXPECT_EQ(std::count(wave.begin(), wave.end(), 0), 0) << "silence inside the tone";
  const std::vector<long> edges = Edges(wave);
  const std::vector<StepSpan> spans = Spans(cue.steps);
  ExpectStepFrequencies(edges, spans);
  ExpectContinuousWave(edges, spans);
  // A file device takes the samples at once; the cue still lasts its time.
  EXPECT_GE(wall_ms, cue.total_ms);
}

INSTANTIATE_TEST_SUITE_P(Cues, CueCapture, ::testing::ValuesIn(Cues()),
                         [](const auto& info) { return std::string(info.param.name); });

// Redirects standard error (the file descriptor, as ALSA writes there) to a
// file until Stop.
class StderrCapture {
 public:
  explicit StderrCapture(const std::string& path) : path_(path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~StderrCapture() { Stop(); }
  std::string Stop() {
    if (saved_ >= 0) {
      std::fflush(stderr);
      ::dup2(saved_, 2);
      ::close(saved_);
      saved_ = -1;
    }
    std::ifstream in(path_, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string path_;
  int saved_ = -1;
};

TEST(SpeakerWithoutDevice, EveryCueKeepsItsTimeAndNothingReachesTheTerminal) {
  TempDir dir;
  ::setenv("ALSA_CONFIG_PATH", "/dev/null", 1);  // no device can be opened
  StderrCapture err(dir.File("stderr"));
  std::vector<long> wall_ms;
  for (const CueCase& cue : Cues()) wall_ms.push_back(PlayCue(cue));
  const std::string written = err.Stop();

  EXPECT_EQ(written, "");
  for (std::size_t i = 0; i < Cues().size(); ++i) {
    EXPECT_GE(wall_ms[i], Cues()[i].total_ms) << Cues()[i].name;
    EXPECT_LT(wall_ms[i], Cues()[i].total_ms + 2000) << Cues()[i].name;
  }
}

TEST(SpeakerSequence, ASilentPauseSoundsNothingButTakesItsTime) {
  TempDir dir;
  const std::string capture = dir.File("capture.raw");
  dir.Write("asound.conf", CaptureConfig(capture));
  ::setenv("ALSA_CONFIG_PATH", dir.File("asound.conf").c_str(), 1);

  const Clock::time_point start = Clock::now();
  {
    Speaker speaker;
    speaker.ToneOn(1000);
    speaker.Pause(7);
    speaker.ToneOff();
    speaker.Pause(30);
    speaker.ToneOn(3000);
    speaker.Pause(7);
    speaker.ToneOff();
  }
  const auto wall = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();

  const std::vector<std::int16_t> samples = ReadSamples(capture);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), 0), 0);
  EXPECT_EQ(static_cast<long>(samples.size()), 14L * kFramesPerMs);
  EXPECT_GE(wall, 44);
}

}  // namespace
}  // namespace ph
