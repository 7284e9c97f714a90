// A small program on the real terminal for the end-to-end tests of the
// terminal backend. It shows its process id, rows of glyphs and colour
// cells, then logs every key and mouse change it reads, numbered:
//   "#3 key 0 72"  an extended key (0, then the scan code)
//   "#4 key 27"    a plain key
//   "#5 mouse 336 108 1 0"  pointer x, y (driver units), left, right
// Keys with a job (logged first):
//   q  ends in order: prints "probe done", exit code 3
//   s  crashes with SIGSEGV
//   x  throws an exception out of the program
//   l  writes to the screen forever without reading keys
//   h  parks the cursor below the screen (the next log line brings it back)
//   b  switches between polling (the default; --blocking starts the other
//      way) and blocking key reads
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "core/console.h"
#include "devices/terminal/terminal_session.h"

namespace {

constexpr int kLogTop = 8;

struct Attributed {
  std::uint8_t character;
  std::uint8_t attribute;
};

// Puts bytes straight into display memory, so control bytes show as glyphs.
void Poke(ph::Console& console, int column, int row, std::uint8_t character, std::uint8_t attribute) {
  std::size_t at = ph::CellOffset(column, row);
  console.Memory()[at] = character;
  console.Memory()[at + 1] = attribute;
  console.MarkChanged();
}

void PokeText(ph::Console& console, int column, int row, const std::string& text) {
  for (char c : text) Poke(console, column++, row, static_cast<std::uint8_t>(c), 0x07);
}

void DrawSamples(ph::Console& console) {
  PokeText(console, 1, 1,
           "probe pid " + std::to_string(::getpid()) + " mono " + std::to_string(console.Monochrome()) +
               " mouse " + std::to_string(console.Mouse().Present()));
  // Row 2: the control range and 127; row 3: shades, lines and blocks.
  PokeText(console, 1, 2, "A:");
  int column = 3;
  for (int c = 1; c <= 31; ++c) Poke(console, column++, 2, static_cast<std::uint8_t>(c), 0x07);
  Poke(console, column, 2, 127, 0x07);
  PokeText(console, 1, 3, "B:");
  column = 3;
  for (int c = 176; c <= 223; ++c) Poke(console, column++, 3, static_cast<std::uint8_t>(c), 0x07);
  // Row 4: foregrounds 0-15 on black, as hex digits; row 5: backgrounds 0-7
  // under white; row 6: blinking bright yellow on blue, black on grey.
  PokeText(console, 1, 4, "C:");
  for (int fore = 0; fore < 16; ++fore)
    Poke(console, 3 + fore, 4, static_cast<std::uint8_t>("0123456789ABCDEF"[fore]), static_cast<std::uint8_t>(fore));
  PokeText(console, 1, 5, "D:");
  for (int back = 0; back < 8; ++back)
    Poke(console, 3 + back, 5, static_cast<std::uint8_t>('0' + back), static_cast<std::uint8_t>(back << 4 | 0x0F));
  PokeText(console, 1, 6, "E:");
  Poke(console, 3, 6, '*', 0x80 | 0x10 | 0x0E);
  Poke(console, 4, 6, 'R', 0x70);
  // The bottom-right cell.
  Poke(console, ph::kScreenColumns, ph::kScreenRows, 'Z', 0x07);
}

class Probe {
 public:
  Probe(ph::Console& console, bool blocking) : console_(console), blocking_(blocking) {}

  ph::ProgramExit Run() {
    DrawSamples(console_);
    console_.SetTextWindow(1, kLogTop, ph::kScreenColumns, ph::kScreenRows - 1);
    console_.ClearWindow();
    last_mouse_ = console_.Mouse().Read();
    for (;;) {
      std::uint8_t code = blocking_ ? ReadKeyBlocking() : PollKey();
      if (code == 0) {
        Log("key 0 " + std::to_string(console_.ReadKeyByte()));
        continue;
      }
      Log("key " + std::to_string(code));
      Act(code);
    }
  }

 private:
  // Mouse reports that came while blocked show before the key.
  std::uint8_t ReadKeyBlocking() {
    std::uint8_t code = console_.ReadKeyByte();
    LogMouseChange();
    return code;
  }

  std::uint8_t PollKey() {
    while (!console_.KeyWaiting()) {
      LogMouseChange();
      console_.WaitForInput();
    }
    LogMouseChange();
    return console_.ReadKeyByte();
  }

  void Act(std::uint8_t code) {
    switch (code) {
      case 'q':
        throw ph::ProgramExit{3, "probe done\n"};
      case 's':
        ::raise(SIGSEGV);
        break;
      case 'x':
        throw std::runtime_error("probe exception");
      case 'l':
        for (unsigned long n = 0;; ++n) console_.WriteText("loop " + std::to_string(n) + "\r");
      case 'h':
        console_.SetHardwareCursor(ph::kScreenRows, 0);
        break;
      case 'b':
        blocking_ = !blocking_;
        Log(blocking_ ? "blocking" : "polling");
        break;
      default:
        break;
    }
  }

  void LogMouseChange() {
    ph::MouseDriver::State now = console_.Mouse().Read();
    if (now.x == last_mouse_.x && now.y == last_mouse_.y && now.left == last_mouse_.left &&
        now.right == last_mouse_.right)
      return;
    last_mouse_ = now;
    Log("mouse " + std::to_string(now.x) + " " + std::to_string(now.y) + " " + std::to_string(now.left) + " " +
        std::to_string(now.right));
  }

  void Log(const std::string& text) {
    console_.WriteText("#" + std::to_string(++events_) + " " + text);
    console_.WriteLineEnd();
  }

  ph::Console& console_;
  bool blocking_;
  int events_ = 0;
  ph::MouseDriver::State last_mouse_{};
};

}  // namespace

int main(int argc, char** argv) {
  bool blocking = argc > 1 && std::string(argv[1]) == "--blocking";
  return ph::RunOnTerminal([blocking](ph::Console& console) {
    Probe probe(console, blocking);
    return probe.Run();
  });
}
