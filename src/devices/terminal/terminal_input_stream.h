// The bytes a terminal sends, turned into the keys and mouse reports they
// stand for: UTF-8 (or the locale's) characters, the key strings of the
// terminal's description, the escape sequences of the common terminals
// (see terminal_input_decoder.h) and mouse reports in both the X10 form
// (ESC [ M and three bytes) and the SGR form (ESC [ < b ; x ; y M or m);
// text pasted between ESC [ 200 ~ and ESC [ 201 ~ (bracketed paste) comes
// as characters of their own kind, never as keys.
// Bytes come in as the terminal sends them, a sequence maybe split across
// reads; the caller waits while an unfinished one may still be completed.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/console.h"
#include "devices/terminal/terminal_input_decoder.h"
#include "devices/terminal/terminal_keys.h"

namespace ph::terminal_input {

// What one mouse report changes, as bits.
enum MouseChange : unsigned {
  kMoved = 1,  // a motion report: the pointer is at `column`, `row`
  kLeftDown = 2,
  kLeftUp = 4,
  kRightDown = 8,
  kRightUp = 16,
  kWheelUp = 32,  // one notch; the wheel has no releases
  kWheelDown = 64,
};

struct MouseReport {
  unsigned changes = 0;
  int column = 0;  // 0-based cell
  int row = 0;
};

struct Event {
  // kPasted: `key` is a character of pasted text.
  enum class Kind { kKey, kMouse, kPasted };
  Kind kind = Kind::kKey;
  KeyEvent key{};
  MouseReport mouse{};
};

class InputStream {
 public:
  // `described`: the key strings of the terminal's description; they are
  // read before the general forms. `mouse_reports`: tracking is on, so
  // ESC [ M and ESC [ < begin reports.
  InputStream(const std::vector<terminal_keys::DescribedKey>& described, bool mouse_reports);

  void Append(std::string_view bytes) { pending_.append(bytes); }
  bool Empty() const { return pending_.size() == start_; }
  // Forgets the bytes not yet decoded.
  void Clear();

  enum class Result { kEvent, kNeedMore, kNone };
  // The next event of the bytes received. While `more_may_come`, an
  // unfinished sequence at the end gives kNeedMore and stays; once not, it
  // is decided on (a sequence too long to hold waits for its tail in the
  // same way). kNone: every byte is used.
  Result Next(bool more_may_come, Event& event);

  // Whether the left or the right button was pressed and not yet released.
  bool ButtonHeld() const { return held_[kLeft] || held_[kRight]; }

 private:
  enum Button { kLeft, kMiddle, kRight };
  struct Step;
  struct Entry {
    std::string sequence;
    std::optional<KeyEvent> key;  // none: dropped whole
  };

  std::string_view Rest() const { return std::string_view(pending_).substr(start_); }
  void DropTail();
  void ForgetTaken();
  bool PasteStep(std::string_view rest, bool more_may_come, Step& step);
  bool DescribedStep(std::string_view rest, bool more_may_come, Step& step) const;
  bool MouseStep(std::string_view rest, bool more_may_come, Step& step);
  unsigned ButtonChanges(int code, bool sgr_release);
  unsigned Press(Button button);
  unsigned Release(Button button);
  static Step EscapeStep(std::string_view rest, bool more_may_come);
  static Step CharacterStep(std::string_view rest, bool more_may_come);
  static bool ReadsAlikeWithout(const Entry& entry);

  std::vector<Entry> described_;  // only those the general forms read otherwise
  std::bitset<256> described_first_;
  bool mouse_reports_;
  std::array<bool, 3> held_{};
  std::string pending_;
  std::size_t start_ = 0;  // bytes of pending_ already decoded
  Tail tail_ = Tail::kNone;  // of a sequence dropped before its end
  bool in_paste_ = false;    // between the paste's start and end marks
};

}  // namespace ph::terminal_input
