// The headless console backend: scripted steps delivered at the program's
// waits, a virtual clock, and screen snapshots as text.
#include "support/headless.h"

#include <algorithm>

#include "core/cp437.h"

namespace ph {
namespace {

// A program that keeps pausing with nothing left to deliver is waiting for
// input that will never come.
constexpr std::uint64_t kIdleLimitMs = 3'600'000;

}  // namespace

// Typed-ahead input goes out at the start of the next Pump or Pause, ahead of steps and timed
// input, and even when that Pump is only a poll.
void HeadlessBackend::TypeAhead(const InputStep& events) { ahead_.push_back(events); }

// The whole text forms one step, unlike AtNextWaitText, where "abc" takes three waits to arrive.
void HeadlessBackend::TypeAheadText(std::string_view text) {
  InputStep step;
  for (char c : text) step.push_back(keys::Ch(c));
  TypeAhead(step);
}

void HeadlessBackend::AtNextWait(const InputStep& events) { steps_.push_back(events); }

void HeadlessBackend::AtNextWaitText(std::string_view text) {
  for (char c : text) AtNextWait(keys::Ch(c));
}

void HeadlessBackend::AtTime(std::uint64_t ms, const InputStep& events) {
  timed_.push_back({ms, events});
  // Pump and DeliverDue look only at the front, so the earliest step must be there. The stable
  // sort keeps steps of equal time in the order they were added.
  std::stable_sort(timed_.begin(), timed_.end(),
                   [](const Timed& a, const Timed& b) { return a.at < b.at; });
}

void HeadlessBackend::Deliver(Console& console, const InputStep& events) {
  for (const InputEvent& e : events) {
    switch (e.kind) {
      case InputEvent::Kind::Key:
        console.QueueKey(e.key);
        break;
      case InputEvent::Kind::MouseTo:
        // Scripts name cells from 1, the mouse driver from 0: cell (1, 1) is reported as (0, 0).
        console.Mouse().ReportPosition(e.column - 1, e.row - 1);
        break;
      case InputEvent::Kind::Button:
        console.Mouse().ReportButton(e.right, e.down);
        break;
      case InputEvent::Kind::Wheel:
        console.Mouse().ReportWheel(e.down ? MouseDriver::Notch::kDown : MouseDriver::Notch::kUp);
        break;
      case InputEvent::Kind::Paste:
        for (char c : e.text) console.QueuePasted(static_cast<std::uint8_t>(c));
        break;
    }
  }
  // Each delivery restarts the idle time that Pause measures against kIdleLimitMs.
  idle_since_ms_ = now_ms_;
}

// Delivers every timed step whose time has come, not just one, so a long pause may bring several
// at a single wait.
bool HeadlessBackend::DeliverDue(Console& console) {
  bool any = false;
  while (!timed_.empty() && timed_.front().at <= now_ms_) {
    Deliver(console, timed_.front().events);
    timed_.erase(timed_.begin());
    any = true;
  }
  return any;
}

void HeadlessBackend::DeliverTypedAhead(Console& console) {
  while (!ahead_.empty()) {
    Deliver(console, ahead_.front());
    ahead_.pop_front();
  }
}

bool HeadlessBackend::DeliverNextStep(Console& console) {
  if (steps_.empty()) return false;
  InputStep step = steps_.front();
  steps_.pop_front();
  Deliver(console, step);
  return true;
}

void HeadlessBackend::Pump(Console& console, int timeout_ms) {
  DeliverTypedAhead(console);
  // A zero timeout is a poll and not a wait: it uses up no step and is not counted.
  if (timeout_ms == 0) return;
  ++waits_;
  if (DeliverDue(console) || DeliverNextStep(console)) return;
  if (!timed_.empty()) {  // nothing else to do: the clock runs to the next step
    // DeliverDue has just found nothing, so the front step lies in the future. With the clock at
    // 100 and a step at 5000, the clock jumps to 5000.
    now_ms_ = std::max(now_ms_, timed_.front().at);
    DeliverDue(console);
    return;
  }
  throw ScriptExhausted("the program waits for input, but the script is used up");
}

void HeadlessBackend::Pause(Console& console, int ms) {
  DeliverTypedAhead(console);
  now_ms_ += static_cast<std::uint64_t>(ms);
  if (tone_hz_ != 0) {  // a cue playing: keys typed now wait in the buffer
    tones_.push_back({tone_hz_, ms});
    DeliverDue(console);
    return;
  }
  // Only silent pauses count as waits; under a tone the scripted steps stay queued for a later
  // wait.
  ++waits_;
  if (DeliverDue(console) || DeliverNextStep(console)) return;
  // A pending timed step holds the exception back, since further pauses will bring the clock to
  // it.
  if (timed_.empty() && now_ms_ - idle_since_ms_ > kIdleLimitMs)
    throw ScriptExhausted("the program kept waiting for an hour of virtual time with the script used up");
}

std::string RowText(const Console& console, int row) {
  std::string out;
  const ScreenMemory& m = console.Memory();
  for (int col = 1; col <= kScreenColumns; ++col)
    out += Utf8(Cp437ToUnicode(m[CellOffset(col, row)]));
  return out;
}

std::string ScreenText(const Console& console) {
  std::string out;
  for (int row = 1; row <= kScreenRows; ++row) {
    out += RowText(console, row);
    // Rows are separated, not ended, so the text has no final newline.
    if (row < kScreenRows) out += '\n';
  }
  return out;
}

std::uint8_t CharAt(const Console& console, int column, int row) {
  return console.Memory()[CellOffset(column, row)];
}

std::uint8_t AttrAt(const Console& console, int column, int row) {
  // A cell is two bytes, the character first and its attribute next.
  return console.Memory()[CellOffset(column, row) + 1];
}

}  // namespace ph
