// Runs a column menu on the real terminal, again and again, and shows what
// each run ended with on row 1: "LastKey=K MenuChoice=C". Then any key runs
// the menu once more, and "q" ends the probe, which prints "Ended with "
// and the last result on standard output.
//
//   probe_menu COLUMNS ENTRIES [START]
//
// The entries are "Entry 1" ... "Entry N"; the box stands at column 10,
// row 5; the bar starts on START (default 1) and then stays where the last
// run left it.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/console.h"
#include "devices/terminal/terminal.h"
#include "toolkit/toolkit.h"

namespace {

constexpr int kLeft = 10;
constexpr int kTop = 5;

void RunMenu(ph::Toolkit& tk, int columns, int entries) {
  for (int i = 1; i <= entries; ++i) tk.BoxLines[static_cast<std::size_t>(i)].Assign("Entry " + std::to_string(i));
  if (columns == 1) tk.Menu1Column(kLeft, kTop);
  if (columns == 2) tk.Menu2Columns(kLeft, kTop);
  if (columns == 3) tk.Menu3Columns(kLeft, kTop);
}

std::string Result(const ph::Toolkit& tk) {
  return "LastKey=" + std::to_string(tk.LastKey) + " MenuChoice=" + std::to_string(tk.MenuChoice);
}

void ShowResult(ph::Console& console, const std::string& result) {
  console.SetTextWindow(1, 1, ph::kScreenColumns, ph::kScreenRows);
  console.MoveCursor(1, 1);
  console.WriteText(result + std::string(40 - result.size(), ' '));
}

ph::ProgramExit Probe(ph::Console& console, int columns, int entries, int start) {
  ph::Toolkit tk(console);
  tk.InitToolkit();
  tk.MenuChoice = static_cast<std::int16_t>(start);
  std::string result = "none";
  try {
    for (;;) {
      RunMenu(tk, columns, entries);
      result = Result(tk);
      ShowResult(console, result);
      if (console.ReadKeyByte() == 'q') return {0, "Ended with " + result + "\n"};
    }
  } catch (const ph::ProgramExit& end) {
    return end;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: probe_menu COLUMNS ENTRIES [START]\n");
    return 2;
  }
  const int columns = std::atoi(argv[1]);
  const int entries = std::atoi(argv[2]);
  const int start = argc == 4 ? std::atoi(argv[3]) : 1;
  if (columns < 1 || columns > 3 || entries < 1 || entries > ph::kBoxLineSlots) {
    std::fprintf(stderr, "probe_menu: 1 to 3 columns, 1 to %d entries\n", ph::kBoxLineSlots);
    return 2;
  }
  std::string error;
  std::unique_ptr<ph::TerminalBackend> terminal = ph::TerminalBackend::Open(error);
  if (!terminal) {
    std::fprintf(stderr, "probe_menu: %s\n", error.c_str());
    return 1;
  }
  ph::Console console(*terminal);
  console.Mouse().SetPresent(terminal->HasMouse());
  const ph::ProgramExit end = Probe(console, columns, entries, start);
  terminal->Close();
  std::fputs(end.message.c_str(), stdout);
  std::fflush(stdout);
  return end.code;
}
