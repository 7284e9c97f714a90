// One run of the program: the printer channel is prepared, then the shell
// runs until ProgramExit carries the way it ended back to the entry point.
#include "shell/shell.h"

namespace ph {

ProgramExit Program::Run() {
  try {
    printer.Prepare();
    shell.Run();
  } catch (const ProgramExit& end) {
    shell.KeepPlacesAtEnd();
    return end;
  }
}

ProgramExit Program::RunText(const std::string& path) {
  try {
    printer.Prepare();
    shell.RunSingleText(path);
  } catch (const ProgramExit& end) {
    shell.KeepPlacesAtEnd();
    return end;
  }
}

}  // namespace ph
