#include "shell/shell.h"

namespace ph {

ProgramExit Program::Run() {
  try {
    printer.Prepare();
    shell.Run();
  } catch (const ProgramExit& end) {
    return end;
  }
}

}  // namespace ph
