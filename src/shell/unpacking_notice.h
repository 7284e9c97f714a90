// The notice of a chapter being unpacked from an archive, shown once the
// unpacking has taken a moment: a line in row 25 that says so and that Esc
// stops it. The row is given back as it was when the unpacking ends.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/console.h"
#include "core/long_work.h"
#include "toolkit/toolkit.h"

namespace ph {

class UnpackingNotice final : public LongWork {
 public:
  // Shorter unpackings show nothing and read no keys.
  static constexpr std::chrono::milliseconds kQuietFor{250};

  UnpackingNotice(Console& console, Toolkit& toolkit) : console_(console), tk_(toolkit) {}

  void Begin(std::string_view what) override;
  bool GoOn() override;
  void End() override;

 private:
  void Show();

  Console& console_;
  Toolkit& tk_;
  std::string what_;
  std::chrono::steady_clock::time_point began_;
  bool shown_ = false;
  std::array<std::uint8_t, 2 * kScreenColumns> saved_row_{};
};

}  // namespace ph
