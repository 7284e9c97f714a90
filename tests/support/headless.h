// A console backend for tests: scripted input, a virtual clock, a tone log.
//
// Input is scripted in two ways. Typed-ahead input is in the keyboard buffer
// at once, as if typed while the program was busy. A scripted step arrives
// at the program's next wait: a key read on an empty buffer, a polling loop
// that found nothing, or a silent pause (a pause while a tone sounds is a
// cue playing: keys typed then wait in the buffer). A timed step arrives at
// the first wait once the virtual clock has reached its time. When the
// program waits with nothing left to deliver, ScriptExhausted is thrown.
#pragma once

#include <cstdint>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "core/keys.h"

namespace ph {

struct ScriptExhausted : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// One scripted input: a key, a mouse motion to a 1-based cell, a button, a
// notch of the mouse wheel, or pasted text (code page 437 bytes).
struct InputEvent {
  enum class Kind { Key, MouseTo, Button, Wheel, Paste } kind = Kind::Key;
  KeyEvent key{};
  int column = 0, row = 0;       // MouseTo
  bool right = false, down = false;  // Button; Wheel: down or up
  std::string text = {};         // Paste

  static InputEvent Char(std::uint8_t c) { return {Kind::Key, KeyEvent::Char(c)}; }
  static InputEvent Scan(std::uint8_t s) { return {Kind::Key, KeyEvent::Scan(s)}; }
  static InputEvent MouseTo(int column, int row) {
    InputEvent e;
    e.kind = Kind::MouseTo;
    e.column = column;
    e.row = row;
    return e;
  }
  static InputEvent Paste(std::string_view text) {
    InputEvent e;
    e.kind = Kind::Paste;
    e.text = text;
    return e;
  }
  static InputEvent Button(bool right, bool down) {
    InputEvent e;
    e.kind = Kind::Button;
    e.right = right;
    e.down = down;
    return e;
  }
  bool operator==(const InputEvent&) const = default;
  static InputEvent WheelUp() { return Wheel(false); }
  static InputEvent WheelDown() { return Wheel(true); }

 private:
  static InputEvent Wheel(bool down) {
    InputEvent e;
    e.kind = Kind::Wheel;
    e.down = down;
    return e;
  }
};
using InputStep = std::vector<InputEvent>;

// Common keys, for scripts.
namespace keys {
inline InputEvent Ch(char c) { return InputEvent::Char(static_cast<std::uint8_t>(c)); }
inline const InputEvent kEnter = InputEvent::Char(ph::kEnter);
inline const InputEvent kEsc = InputEvent::Char(ph::kEsc);
inline const InputEvent kBackspace = InputEvent::Char(ph::kBackspace);
inline const InputEvent kUp = InputEvent::Scan(kScanUp);
inline const InputEvent kDown = InputEvent::Scan(kScanDown);
inline const InputEvent kLeft = InputEvent::Scan(kScanLeft);
inline const InputEvent kRight = InputEvent::Scan(kScanRight);
inline const InputEvent kHome = InputEvent::Scan(kScanHome);
inline const InputEvent kEnd = InputEvent::Scan(kScanEnd);
inline const InputEvent kPgUp = InputEvent::Scan(kScanPgUp);
inline const InputEvent kPgDn = InputEvent::Scan(kScanPgDn);
inline const InputEvent kDel = InputEvent::Scan(kScanDel);
inline InputEvent F(int n) { return InputEvent::Scan(ScanF(n)); }
}  // namespace keys

struct ToneStep {
  int hz;
  int ms;
  bool operator==(const ToneStep&) const = default;
};

class HeadlessBackend : public ConsoleBackend {
 public:
  // Scripting.
  void TypeAhead(const InputStep& events);
  void TypeAheadText(std::string_view text);
  void AtNextWait(const InputStep& events);
  void AtNextWait(const InputEvent& event) { AtNextWait(InputStep{event}); }
  // Each byte of `text` as its own step.
  void AtNextWaitText(std::string_view text);
  void AtTime(std::uint64_t ms, const InputStep& events);
  bool ScriptDone() const { return steps_.empty() && timed_.empty(); }
  std::size_t StepsLeft() const { return steps_.size() + timed_.size(); }

  void SetMouse(bool present) { mouse_present_ = present; }
  bool MousePresentSetting() const { return mouse_present_; }
  void SetMonochrome(bool mono) { mono_ = mono; }
  // A terminal of 24 rows, which leaves out the spare row.
  void SetShownRows(int rows) { shown_rows_ = rows; }
  void RequestBreak() { break_ = true; }

  // Observations.
  std::uint64_t Now() const { return now_ms_; }
  const std::vector<ToneStep>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  bool ToneSounding() const { return tone_hz_ != 0; }
  int Bells() const { return bells_; }
  int ToneOffs() const { return tone_offs_; }
  int Waits() const { return waits_; }

  // ConsoleBackend.
  void Pump(Console& console, int timeout_ms) override;
  void Pause(Console& console, int ms) override;
  void ToneOn(int hz) override { tone_hz_ = hz; }
  void ToneOff() override {
    tone_hz_ = 0;
    ++tone_offs_;
  }
  void Bell() override { ++bells_; }
  bool BreakRequested() override { return break_; }
  bool Monochrome() const override { return mono_; }
  int ShownRows() const override { return shown_rows_; }

 private:
  struct Timed {
    std::uint64_t at;
    InputStep events;
  };
  void Deliver(Console& console, const InputStep& events);
  bool DeliverDue(Console& console);
  void DeliverTypedAhead(Console& console);
  bool DeliverNextStep(Console& console);

  std::deque<InputStep> steps_;
  std::deque<InputStep> ahead_;
  std::vector<Timed> timed_;
  std::uint64_t now_ms_ = 0;
  std::uint64_t idle_since_ms_ = 0;
  std::vector<ToneStep> tones_;
  int tone_hz_ = 0;
  int tone_offs_ = 0;
  int bells_ = 0;
  int waits_ = 0;
  bool mouse_present_ = true;
  bool mono_ = false;
  bool break_ = false;
  int shown_rows_ = kScreenRows;
};

// A console over a headless backend, for tests.
struct HeadlessConsole {
  HeadlessBackend backend;
  Console console{backend};
  HeadlessConsole() { console.Mouse().SetPresent(backend.MousePresentSetting()); }
  void SetMouse(bool present) {
    backend.SetMouse(present);
    console.Mouse().SetPresent(present);
  }
};

// Screen snapshots: text as Unicode (code page 437 glyphs), 1-based places.
std::string RowText(const Console& console, int row);
std::string ScreenText(const Console& console);  // 25 lines joined by '\n'
std::uint8_t CharAt(const Console& console, int column, int row);
std::uint8_t AttrAt(const Console& console, int column, int row);

}  // namespace ph
