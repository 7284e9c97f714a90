// An emulated PC mouse driver fed by the terminal's (or a test script's)
// mouse reports. Positions are in driver units: 8 per cell, 640 x 200.
#pragma once

#include <algorithm>
#include <deque>

namespace ph {

class MouseDriver {
 public:
  static constexpr int kUnitsPerCell = 8;
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 200;

  bool Present() const { return present_; }
  void SetPresent(bool present) { present_ = present; }

  // Driver function 2: the pointer is never drawn, so hiding only records it.
  void HidePointer() { hidden_ = true; }
  bool PointerHidden() const { return hidden_; }

  // Driver function 3.
  struct State {
    bool left;
    bool right;
    int x;
    int y;
  };
  // A press counts as down at the next read even when its release came
  // before that read (both in one read from the terminal): no click is lost.
  State Read() {
    State state{left_ || left_unseen_, right_ || right_unseen_, x_, y_};
    left_unseen_ = right_unseen_ = false;
    return state;
  }

  // Driver function 4.
  void MovePointer(int x, int y) {
    x_ = std::clamp(x, 0, kWidth - 1);
    y_ = std::clamp(y, 0, kHeight - 1);
  }

  // A motion report at a 0-based cell: the pointer moves by 8 units for every
  // cell moved since the previous report.
  void ReportPosition(int column, int row) {
    if (has_report_) MovePointer(x_ + (column - last_column_) * kUnitsPerCell,
                                 y_ + (row - last_row_) * kUnitsPerCell);
    last_column_ = column;
    last_row_ = row;
    has_report_ = true;
  }
  void ReportButton(bool right_button, bool down) {
    (right_button ? right_ : left_) = down;
    if (down) (right_button ? right_unseen_ : left_unseen_) = true;
  }
  // Forgets presses that no read has seen: they came before a wait that
  // drops earlier input. A button still down stays down.
  void ForgetUnseenPresses() { left_unseen_ = right_unseen_ = false; }
  // Takes both buttons as up: a release the terminal never reported.
  void ForgetButtons() { left_ = right_ = left_unseen_ = right_unseen_ = false; }

  // The wheel, which the PC mouse lacked: no driver function reports it.
  // Notches wait here in the order they came until a read that takes the
  // wheel uses them, or a read that ignores it drops them.
  enum class Notch { kUp, kDown };
  void ReportWheel(Notch notch) { notches_.push_back(notch); }
  bool WheelPending() const { return !notches_.empty(); }
  Notch TakeNotch() {
    const Notch notch = notches_.front();
    notches_.pop_front();
    return notch;
  }
  void DropNotches() { notches_.clear(); }

 private:
  bool present_ = false;
  bool hidden_ = false;
  bool left_ = false;
  bool right_ = false;
  bool left_unseen_ = false;  // pressed since the last read
  bool right_unseen_ = false;
  int x_ = kWidth / 2;
  int y_ = kHeight / 2;
  bool has_report_ = false;
  int last_column_ = 0;
  int last_row_ = 0;
  std::deque<Notch> notches_;
};

}  // namespace ph
