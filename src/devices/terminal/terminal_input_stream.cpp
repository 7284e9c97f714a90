#include "devices/terminal/terminal_input_stream.h"

#include <algorithm>
#include <array>
#include <cwchar>

#include "core/keys.h"

namespace ph::terminal_input {
namespace {

// X10 reports carry each value plus 32, coordinates 1-based.
constexpr int kX10Offset = 32;
constexpr std::size_t kX10Length = 6;
// Button code bits: the modifiers (Shift, Alt, Ctrl), motion, the wheel.
constexpr int kModifierBits = 4 | 8 | 16;
constexpr int kMotionBit = 32;
constexpr int kWheelUpCode = 64;
constexpr int kWheelDownCode = 65;
constexpr int kX10ReleaseCode = 3;
constexpr int kMaxSgrDigits = 5;
// The marks a terminal puts around pasted text once bracketed paste is on.
constexpr std::string_view kPasteStart = "\033[200~";
constexpr std::string_view kPasteEnd = "\033[201~";

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

}  // namespace

// What the bytes at the front come to.
struct InputStream::Step {
  enum class Kind { kNeedMore, kEvent, kSkip };
  Kind kind = Kind::kSkip;
  std::size_t used = 0;
  Event event{};
  Tail tail = Tail::kNone;

  static Step NeedMore() { return {Kind::kNeedMore, 0, {}}; }
  static Step Skip(std::size_t used) { return {Kind::kSkip, used, {}}; }
  static Step Key(std::optional<KeyEvent> key, std::size_t used) {
    if (!key) return Skip(used);
    return {Kind::kEvent, used, Event{Event::Kind::kKey, *key, {}}};
  }
  static Step Pasted(Step character) {
    if (character.kind == Kind::kEvent) character.event.kind = Event::Kind::kPasted;
    return character;
  }
  static Step Mouse(MouseReport report, std::size_t used) {
    if (report.changes == 0) return Skip(used);
    return {Kind::kEvent, used, Event{Event::Kind::kMouse, {}, report}};
  }
};

InputStream::InputStream(const std::vector<terminal_keys::DescribedKey>& described, bool mouse_reports)
    : mouse_reports_(mouse_reports) {
  for (const terminal_keys::DescribedKey& key : described) {
    // A key the PC lacks reads as what its string decodes to whole, if
    // that is a key; otherwise it is dropped whole.
    Entry entry{key.sequence, key.key};
    if (!entry.key && entry.sequence.front() == kEsc) {
      std::u32string chars(entry.sequence.begin(), entry.sequence.end());
      for (char32_t& c : chars) c = Byte(static_cast<char>(c));
      Decoded decoded = DecodeEscape(chars, false);
      if (decoded.kind == Decoded::Kind::kKey && decoded.used == chars.size()) entry.key = decoded.key;
    }
    if (ReadsAlikeWithout(entry)) continue;
    described_first_.set(Byte(entry.sequence.front()));
    described_.push_back(std::move(entry));
  }
}

// Whether the general forms alone read the entry's string as the entry
// says: then the entry need not be looked at.
bool InputStream::ReadsAlikeWithout(const Entry& entry) {
  InputStream plain({}, false);
  plain.Append(entry.sequence);
  Event event;
  Result first = plain.Next(false, event);
  if (!entry.key) return first == Result::kNone;
  return first == Result::kEvent && event.kind == Event::Kind::kKey && event.key == *entry.key &&
         plain.Next(false, event) == Result::kNone;
}

void InputStream::Clear() {
  ForgetTaken();
  tail_ = Tail::kNone;
  in_paste_ = false;
}

// The bytes taken so far go; a paste under way goes on in the next read.
void InputStream::ForgetTaken() {
  pending_.clear();
  start_ = 0;
}

// The bytes that go on a sequence dropped before its end go with it.
void InputStream::DropTail() {
  while (tail_ != Tail::kNone && !Empty()) {
    const TailStep step = ContinueTail(tail_, Byte(pending_[start_]));
    if (step.belongs) ++start_;
    tail_ = step.next;
  }
}

InputStream::Result InputStream::Next(bool more_may_come, Event& event) {
  for (DropTail(); !Empty(); DropTail()) {
    const std::string_view rest = Rest();
    Step step;
    if (!PasteStep(rest, more_may_come, step) && !(mouse_reports_ && MouseStep(rest, more_may_come, step)) &&
        !DescribedStep(rest, more_may_come, step))
      step = rest.front() == kEsc ? EscapeStep(rest, more_may_come) : CharacterStep(rest, more_may_come);
    if (step.kind == Step::Kind::kNeedMore) return Result::kNeedMore;
    start_ += step.used;
    tail_ = step.tail;
    if (step.kind == Step::Kind::kEvent) {
      event = step.event;
      return Result::kEvent;
    }
  }
  if (tail_ != Tail::kNone && more_may_come) return Result::kNeedMore;
  ForgetTaken();
  tail_ = Tail::kNone;
  return Result::kNone;
}

// The paste's marks, and the characters between them as pasted ones: an
// Esc there is a pasted (control) character unless the end mark follows.
bool InputStream::PasteStep(std::string_view rest, bool more_may_come, Step& step) {
  const std::string_view mark = in_paste_ ? kPasteEnd : kPasteStart;
  if (rest.starts_with(mark)) {
    in_paste_ = !in_paste_;
    step = Step::Skip(mark.size());
    return true;
  }
  if (!in_paste_) return false;
  if (more_may_come && mark.starts_with(rest)) {
    step = Step::NeedMore();
    return true;
  }
  step = Step::Pasted(CharacterStep(rest, more_may_come));
  return true;
}

// The shortest described string the bytes begin with; while more may come,
// bytes that begin a described string wait for the rest of it.
bool InputStream::DescribedStep(std::string_view rest, bool more_may_come, Step& step) const {
  if (!described_first_[Byte(rest.front())]) return false;
  const Entry* match = nullptr;
  bool begun = false;
  for (const Entry& entry : described_) {
    if (rest.starts_with(entry.sequence)) {
      if (match == nullptr || entry.sequence.size() < match->sequence.size()) match = &entry;
    } else if (std::string_view(entry.sequence).starts_with(rest)) {
      begun = true;
    }
  }
  if (match != nullptr) {
    step = Step::Key(match->key, match->sequence.size());
    return true;
  }
  if (!begun || !more_may_come) return false;
  step = Step::NeedMore();
  return true;
}

InputStream::Step InputStream::EscapeStep(std::string_view rest, bool more_may_come) {
  // The decoder never needs more than kMaxSequence characters to decide.
  std::array<char32_t, kMaxSequence + 1> chars;
  const std::size_t count = std::min(rest.size(), chars.size());
  for (std::size_t i = 0; i < count; ++i) chars[i] = Byte(rest[i]);
  const Decoded decoded = DecodeEscape({chars.data(), count}, more_may_come || count < rest.size());
  switch (decoded.kind) {
    case Decoded::Kind::kNeedMore: return Step::NeedMore();
    case Decoded::Kind::kKey: return Step::Key(decoded.key, decoded.used);
    case Decoded::Kind::kEscape: return Step::Key(KeyEvent::Char(kEsc), 1);
    case Decoded::Kind::kDrop: break;
  }
  Step skip = Step::Skip(decoded.used);
  skip.tail = decoded.tail;
  return skip;
}

// One character in the locale's encoding; bytes that are none are dropped
// one by one.
InputStream::Step InputStream::CharacterStep(std::string_view rest, bool more_may_come) {
  const unsigned char first = Byte(rest.front());
  if (first < 0x80) return Step::Key(terminal_keys::FromCharacter(first), 1);
  std::mbstate_t state{};
  wchar_t character = 0;
  const std::size_t used = std::mbrtowc(&character, rest.data(), rest.size(), &state);
  if (used == static_cast<std::size_t>(-2)) return more_may_come ? Step::NeedMore() : Step::Skip(1);
  if (used == static_cast<std::size_t>(-1) || used == 0) return Step::Skip(1);
  return Step::Key(terminal_keys::FromCharacter(static_cast<char32_t>(character)), used);
}

bool InputStream::MouseStep(std::string_view rest, bool more_may_come, Step& step) {
  if (rest.size() < 3 || rest[0] != kEsc || rest[1] != '[') return false;
  if (rest[2] == 'M') {
    if (rest.size() < kX10Length) {
      if (!more_may_come) return false;
      step = Step::NeedMore();
      return true;
    }
    MouseReport report;
    report.changes = ButtonChanges(Byte(rest[3]) - kX10Offset, false);
    report.column = Byte(rest[4]) - kX10Offset - 1;
    report.row = Byte(rest[5]) - kX10Offset - 1;
    step = Step::Mouse(report, kX10Length);
    return true;
  }
  if (rest[2] != '<') return false;
  // Three numbers: the button code, the column and the row (1-based).
  std::array<int, 3> numbers{};
  std::size_t i = 3;
  for (std::size_t n = 0; n < numbers.size(); ++n) {
    const std::size_t digits_start = i;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && i - digits_start < kMaxSgrDigits)
      numbers[n] = numbers[n] * 10 + (rest[i++] - '0');
    if (i == rest.size()) {
      if (!more_may_come) return false;
      step = Step::NeedMore();
      return true;
    }
    const char expected = n + 1 < numbers.size() ? ';' : 'M';
    const bool ends = rest[i] == expected || (expected == 'M' && rest[i] == 'm');
    if (i == digits_start || !ends) return false;  // not a report: the general forms drop it
    ++i;
  }
  MouseReport report;
  report.changes = ButtonChanges(numbers[0], rest[i - 1] == 'm');
  report.column = numbers[1] - 1;
  report.row = numbers[2] - 1;
  step = Step::Mouse(report, i);
  return true;
}

// The buttons of a report's code. A report while a button is held is a
// motion report whatever the button; X10's release names no button, so
// it releases all that are held. A release of a button not held only
// tells where the pointer is.
unsigned InputStream::ButtonChanges(int code, bool sgr_release) {
  if (code & kMotionBit) return kMoved;
  switch (code & ~kModifierBits) {
    case 0: return sgr_release ? Release(kLeft) : Press(kLeft);
    case 1: return sgr_release ? Release(kMiddle) : Press(kMiddle);
    case 2: return sgr_release ? Release(kRight) : Press(kRight);
    case kX10ReleaseCode: {
      if (!held_[kLeft] && !held_[kMiddle] && !held_[kRight]) return kMoved;
      unsigned changes = (held_[kLeft] ? kLeftUp : 0u) | (held_[kRight] ? kRightUp : 0u);
      held_ = {};
      return changes;
    }
    case kWheelUpCode: return sgr_release ? 0u : kWheelUp;
    case kWheelDownCode: return sgr_release ? 0u : kWheelDown;
    default: return 0;  // the horizontal wheel and the extra buttons
  }
}

unsigned InputStream::Press(Button button) {
  held_[button] = true;
  return button == kLeft ? kLeftDown : button == kRight ? kRightDown : 0u;
}

unsigned InputStream::Release(Button button) {
  if (!held_[button]) return kMoved;
  held_[button] = false;
  return button == kLeft ? kLeftUp : button == kRight ? kRightUp : 0u;
}

}  // namespace ph::terminal_input
